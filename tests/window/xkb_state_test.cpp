// The X keyboard's state from the XKB extension's state events: which events
// are taken, and which of them change what the cursor's colour shows.

#include "window/xkb_state.h"

#include <gtest/gtest.h>

#include <cstring>

// Last: X11's headers define macros that would meet names above.
#include <X11/X.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XKBproto.h>

namespace {

constexpr int kEventBase = 85;

xkbStateNotify Event(int Type, int XkbType, uint8_t Mods, uint8_t LockedMods)
{
    xkbStateNotify e;
    std::memset(&e, 0, sizeof e);
    e.type = static_cast<uint8_t>(Type);
    e.xkbType = static_cast<uint8_t>(XkbType);
    e.mods = Mods;
    e.lockedMods = LockedMods;
    return e;
}

TEST(ReadXkbEvent, TakesStateEventsAndTellsAChangeOfShiftOrCapsLock)
{
    const struct {
        const char* Name;
        xkbStateNotify Event;
        bool Changed;
        bool Shift;
        bool CapsLock;
    } steps[] = {
        {"caps_lock_on", Event(kEventBase, XkbStateNotify, LockMask, LockMask), true, false, true},
        {"the_same_again", Event(kEventBase, XkbStateNotify, LockMask, LockMask), false, false, true},
        {"shift_down", Event(kEventBase, XkbStateNotify, LockMask | ShiftMask, LockMask), true, true, true},
        {"control_too", Event(kEventBase, XkbStateNotify, LockMask | ShiftMask | ControlMask, LockMask), false,
         true, true},
        // Sent by another client rather than the server: the same event.
        {"sent_event", Event(kEventBase | 0x80, XkbStateNotify, ControlMask, LockMask), true, false, true},
        {"another_xkb_event", Event(kEventBase, XkbMapNotify, ShiftMask, 0), false, false, true},
        {"another_extension", Event(kEventBase + 1, XkbStateNotify, ShiftMask, 0), false, false, true},
        {"caps_lock_off", Event(kEventBase, XkbStateNotify, 0, 0), true, false, false},
    };
    TXkbState state;
    state.EventBase = kEventBase;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(ReadXkbEvent(&s.Event, state), s.Changed);
        EXPECT_EQ(ShiftIn(state), s.Shift);
        EXPECT_EQ(CapsLockIn(state), s.CapsLock);
    }
}

} // namespace
