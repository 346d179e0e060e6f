/*
 * Tracks Shift and Caps Lock on X11 through the XKB extension. StartXkbWatch must run first: it
 * records the extension's event base and the starting modifiers. ReadXkbEvent then matches each
 * incoming event against that base and updates the kept masks, which ShiftIn and CapsLockIn read.
 */
#include "window/xkb_state.h"

#include <QGuiApplication>

#include <cstring>

// After Qt's headers: X11's define macros that Qt's names would meet.
#include <X11/XKBlib.h>
#include <X11/extensions/XKBproto.h>

bool StartXkbWatch(TXkbState& State)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    int opcode = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    // The event base stored here is what ReadXkbEvent compares event types against; major and
    // minor go in as the version the headers were built for.
    if (!XkbQueryExtension(display, &opcode, &State.EventBase, &errorBase, &major, &minor))
        return false;
    constexpr unsigned long kDetails = XkbModifierStateMask | XkbModifierLockMask;
    if (!XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, kDetails, kDetails))
        return false;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    State.Mods = state.mods;
    State.LockedMods = state.locked_mods;
    return true;
}

bool ReadXkbEvent(const void* Event, TXkbState& State)
{
    // An xcb event starts with the 32 bytes of the protocol's event.
    static_assert(sizeof(xkbStateNotify) == sz_xkbStateNotify);
    xkbStateNotify e;
    std::memcpy(&e, Event, sizeof e);
    // The top bit of an X event's type marks an event sent by another client, so it is masked off
    // before comparing with the base.
    if ((e.type & 0x7F) != State.EventBase || e.xkbType != XkbStateNotify)
        return false;
    const bool shift = ShiftIn(State);
    const bool capsLock = CapsLockIn(State);
    State.Mods = e.mods;
    State.LockedMods = e.lockedMods;
    return ShiftIn(State) != shift || CapsLockIn(State) != capsLock;
}

bool ShiftIn(const TXkbState& State)
{
    return (State.Mods & ShiftMask) != 0;
}

bool CapsLockIn(const TXkbState& State)
{
    return (State.LockedMods & LockMask) != 0;
}
