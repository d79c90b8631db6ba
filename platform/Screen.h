// The screen's logical resolution, as the platform's graphics system reports it.
#pragma once

#include "platform/DeviceCaps.h"

// LOGPIXELSX or LOGPIXELSY of the screen (of a small screen-compatible bitmap's surface):
// the primary screen's logical dots per inch, 96 when no screen is known.
int ScreenDeviceCaps(TDeviceCap capability);
