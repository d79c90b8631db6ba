// Work that the user-interface thread does a step at a time between its events, so that the
// window keeps painting and answering input while it runs.
#pragma once

#include <functional>
#include <memory>

class TIdleWork {
public:
    // `step` runs once per turn of the event loop while the work is started, after the events
    // that were waiting, until Stop.
    explicit TIdleWork(std::function<void()> step);
    ~TIdleWork();
    TIdleWork(const TIdleWork&) = delete;
    TIdleWork& operator=(const TIdleWork&) = delete;

    void Start();
    // No step runs after Stop returns, also when called from inside a step.
    void Stop();
    bool Running() const;

private:
    struct TState;
    std::unique_ptr<TState> state_;
};
