// The hourglass over a box while one of its rebuilds runs. The default cursor comes back
// however the rebuild ends, so a failure that passes out of it does not leave the box busy.
#pragma once

#include "platform/Controls.h"

class TBusyCursor {
public:
    explicit TBusyCursor(TScrollBox& box) : box_(box) { box_.SetCursor(crHourGlass); }
    ~TBusyCursor() { box_.SetCursor(crDefault); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TScrollBox& box_;
};
