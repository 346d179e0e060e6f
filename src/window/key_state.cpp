#include "window/main_window.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

// Caps Lock is read from the X keyboard indicators where the platform is
// xcb; elsewhere (offscreen, Wayland) it counts as off.
bool TModifierKeys::CapsLockOn() const
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return false;
    unsigned int state = 0;
    if (XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &state) != 0)
        return false;
    return (state & 1u) != 0; // indicator 0 is Caps Lock
}
