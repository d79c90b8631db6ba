#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

int ScreenDeviceCaps(TDeviceCap capability)
{
    if (QGuiApplication::instance() == nullptr) {
        return kDefaultScreenPixelsPerInch;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return kDefaultScreenPixelsPerInch;
    }
    switch (capability) {
    case LOGPIXELSX:
        return static_cast<int>(std::lround(screen->logicalDotsPerInchX()));
    case LOGPIXELSY:
        return static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    default:
        return 0;
    }
}
