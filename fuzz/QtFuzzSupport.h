// What the targets that drive the box over the real Qt adapters share.
#pragma once

#include <QApplication>

#include <cstdlib>

#include "platform/qt/QtApplication.h"

// Called from LLVMFuzzerInitialize. The box is a scroll box over Qt widgets, so a widget
// application must exist, offscreen: no window is shown. It stays to the end of the process:
// destroyed from an exit handler it would outlive the objects it tears down.
inline void StartOffscreenQt(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* const application = new QApplication(*argc, *argv);
    static_cast<void>(application);
    InstallQtPlatform();
}
