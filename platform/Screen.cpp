#include "platform/Screen.h"

#include <atomic>

#include "platform/Font.h"

namespace {

// Installed once at start-up and read from any thread that lays out text.
std::atomic<TScreenDeviceCapsSource>& InstalledSource()
{
    static std::atomic<TScreenDeviceCapsSource> source{nullptr};
    return source;
}

} // namespace

int ScreenDeviceCaps(TDeviceCap capability)
{
    if (const TScreenDeviceCapsSource source = InstalledSource().load(std::memory_order_acquire)) {
        return source(capability);
    }
    return capability == LOGPIXELSX || capability == LOGPIXELSY ? kDefaultScreenPixelsPerInch : 0;
}

void SetScreenDeviceCapsSource(TScreenDeviceCapsSource source)
{
    InstalledSource().store(source, std::memory_order_release);
}
