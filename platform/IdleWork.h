// Work that the user-interface thread does a step at a time between its events, so that the
// window keeps painting and answering input while it runs.
#pragma once

#include <functional>
#include <memory>

// The toolkit's side: one step source over the toolkit's event loop.
class TIdleWorkPeer {
public:
    virtual ~TIdleWorkPeer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
};
// Makes a peer that runs `step` once per turn of the event loop while started, after the
// events that were waiting. Installed once at start-up by the toolkit's adapters
// (InstallQtPlatform); until one is installed there is no event loop to run steps in.
using TIdleWorkSource = std::unique_ptr<TIdleWorkPeer> (*)(std::function<void()> step);
void SetIdleWorkSource(TIdleWorkSource source);

class TIdleWork {
public:
    // `step` runs once per turn of the event loop while the work is started, until Stop.
    explicit TIdleWork(std::function<void()> step);
    ~TIdleWork();
    TIdleWork(const TIdleWork&) = delete;
    TIdleWork& operator=(const TIdleWork&) = delete;

    // False when no event loop can run the steps: the caller does the work at once.
    bool Start();
    // No step runs after Stop returns, also when called from inside a step.
    void Stop();
    bool Running() const;

private:
    std::unique_ptr<TIdleWorkPeer> peer_;
};
