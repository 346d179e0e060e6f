#pragma once
// The X keyboard's modifier state, kept from the XKB extension's state
// events: on X11 they come for every change, also one made in another
// window (Caps Lock toggled there), with no key event to this program.

#include <cstdint>

struct TXkbState {
    int EventBase = 0;
    uint8_t Mods = 0;       // in effect now
    uint8_t LockedMods = 0; // locked, as Caps Lock locks Lock
};

// Asks the X server for state events and reads the state once; false where
// the platform is not xcb or the server has no XKB.
bool StartXkbWatch(TXkbState& State);
// Takes the state from an xcb event (the protocol's 32 bytes), if it is an
// XKB state event; true when that changed Shift or Caps Lock.
bool ReadXkbEvent(const void* Event, TXkbState& State);
bool ShiftIn(const TXkbState& State);
bool CapsLockIn(const TXkbState& State);
