// Steps between events over a zero-interval Qt timer: Qt delivers it once the events that were
// waiting are handled, so input and paints go first.
#include <QTimer>

#include <utility>

#include "platform/IdleWork.h"

struct TIdleWork::TState {
    QTimer timer;
    std::function<void()> step;
};

TIdleWork::TIdleWork(std::function<void()> step) : state_(std::make_unique<TState>())
{
    state_->step = std::move(step);
    state_->timer.setInterval(0);
    QObject::connect(&state_->timer, &QTimer::timeout, [state = state_.get()] { state->step(); });
}

TIdleWork::~TIdleWork() = default;

void TIdleWork::Start()
{
    state_->timer.start();
}

void TIdleWork::Stop()
{
    state_->timer.stop();
}

bool TIdleWork::Running() const
{
    return state_->timer.isActive();
}
