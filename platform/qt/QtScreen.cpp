/*
 * Answers pixels-per-inch queries from Qt's primary screen, or with a fixed default when there is
 * none to ask.
 */
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "platform/Font.h"
#include "platform/qt/QtBridge.h"

int QtScreenDeviceCaps(TDeviceCap capability)
{
    // A plain QCoreApplication (or none) has no screens.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return kDefaultScreenPixelsPerInch;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return kDefaultScreenPixelsPerInch;
    }
    switch (capability) {
    case LOGPIXELSX:
        // Qt's figure can be fractional: 95.6 rounds to 96, where a bare cast would give 95.
        return static_cast<int>(std::lround(screen->logicalDotsPerInchX()));
    case LOGPIXELSY:
        return static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    default:
        return 0;
    }
}
