// Steps between events over a zero-interval Qt timer: Qt delivers it once the events that were
// waiting are handled, so input and paints go first.
#include "platform/qt/QtIdleWork.h"

#include <QTimer>

#include <utility>

namespace {

class TQtIdleWork final : public TIdleWorkPeer {
public:
    explicit TQtIdleWork(std::function<void()> step) : step_(std::move(step))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { step_(); });
    }
    void Start() override { timer_.start(); }
    void Stop() override { timer_.stop(); }
    bool Running() const override { return timer_.isActive(); }

private:
    std::function<void()> step_;
    QTimer timer_;
};

} // namespace

std::unique_ptr<TIdleWorkPeer> MakeQtIdleWork(std::function<void()> step)
{
    return std::make_unique<TQtIdleWork>(std::move(step));
}
