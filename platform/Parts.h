// One piece of work cut into parts that run side by side.
#pragma once

#include <functional>

// Runs `work(part)` for every part from 0 to `parts` - 1: part 0 on the caller's thread, each
// other on a thread of its own, and returns once all have ended. A part that throws does not
// stop the others; the first failure is thrown again once all have ended, as is a failure to
// start a thread (after the parts already started have ended). `work` must be safe to call from
// several threads at once.
void RunParts(int parts, const std::function<void(int part)>& work);
