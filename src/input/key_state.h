#pragma once
// The key state the rest of the window reads, apart from the key
// translation so that the window's header needs no key codes (X11's own
// headers claim the name KeyCode).

#include "common/tick.h"

#include <cstdint>

// GUI thread only.
struct TKeyState {
    uint8_t LastKey = 0;      // shown on the status line
    TTick LastKeyTick = 0;    // the main loop scrolls off only while this is < 1000 ms old
};
