// The core's steps between events (platform/IdleWork.h) over Qt's event loop.
#pragma once

#include <functional>
#include <memory>

#include "platform/IdleWork.h"

std::unique_ptr<TIdleWorkPeer> MakeQtIdleWork(std::function<void()> step);
