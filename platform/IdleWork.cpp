/*
 * Hands a step function to a peer made by the installed source; that source is read once, in the
 * constructor, so work built before SetIdleWorkSource keeps no peer and its Start returns false.
 */
#include "platform/IdleWork.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<TIdleWorkSource>& InstalledSource()
{
    // Initialised on first use, whichever caller comes first.
    static std::atomic<TIdleWorkSource> source{nullptr};
    return source;
}

} // namespace

void SetIdleWorkSource(TIdleWorkSource source)
{
    InstalledSource().store(source, std::memory_order_release);
}

TIdleWork::TIdleWork(std::function<void()> step)
{
    if (const TIdleWorkSource source = InstalledSource().load(std::memory_order_acquire)) {
        peer_ = source(std::move(step));
    }
}

TIdleWork::~TIdleWork() = default;

bool TIdleWork::Start()
{
    if (!peer_) {
        return false;
    }
    peer_->Start();
    return true;
}

void TIdleWork::Stop()
{
    if (peer_) {
        peer_->Stop();
    }
}

bool TIdleWork::Running() const
{
    return peer_ && peer_->Running();
}
