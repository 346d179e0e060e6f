// The one thing the end-to-end test asks of X itself, kept apart from the
// Qt and GoogleTest headers whose names X11's macros would clash with.

#include "window/e2e_x11.h"

#include <X11/Xlib.h>

bool SendWindowClose(const std::string& DisplayName, unsigned long Window)
{
    Display* display = XOpenDisplay(DisplayName.c_str());
    if (!display)
        return false;
    // What a window manager sends when the user clicks the close button.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, Window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return sent != 0;
}
