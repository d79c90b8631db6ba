// The screen's logical resolution, as the toolkit's graphics system reports it.
#pragma once

#include "platform/DeviceCaps.h"

// LOGPIXELSX or LOGPIXELSY of the screen (of a small screen-compatible bitmap's surface):
// the primary screen's logical dots per inch, 96 (kDefaultScreenPixelsPerInch) when no screen
// is known; 0 for any other capability.
int ScreenDeviceCaps(TDeviceCap capability);

// The toolkit's side: the function that knows the screen, installed once at start-up by the
// toolkit's adapters (InstallQtPlatform). Until one is installed there is no screen.
using TScreenDeviceCapsSource = int (*)(TDeviceCap capability);
void SetScreenDeviceCapsSource(TScreenDeviceCapsSource source);
