// The controls' widgets over Qt: a QScrollArea for the scroll box, a widget painting the
// recorded picture for the image.
#pragma once

#include <memory>

#include "platform/Controls.h"

class QWidget;

// The Qt widget behind a control, for hosts that lay it out; null when the control has none
// (no toolkit was installed, or Qt deleted the widget with its parent).
QWidget* NativeWidget(const TControl& control);
// The widget a scroll box's children are placed into (the scrolled client area), or null.
QWidget* ClientWidget(const TScrollBox& box);

// The control toolkit InstallQtPlatform installs.
std::unique_ptr<TControlToolkit> MakeQtControlToolkit();
