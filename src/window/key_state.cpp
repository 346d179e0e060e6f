/*
 * Answers whether Shift is held and whether Caps Lock is on, asking Qt or the X server at most
 * once every 250 ms for each. TModifierKeys keeps its answers in a TCache. The cache's
 * application-wide event filter forgets both answers on key, focus, activation and
 * application-state events, so the next read asks again.
 */
#include "window/main_window.h"

#include <QEvent>
#include <QGuiApplication>

namespace {

constexpr int64_t kModifiersMaxAgeMs = 250;

bool QueryCapsLock(); // at the end, after X11's headers and their macros

bool QueryShift()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

} // namespace

class TModifierKeys::TCache : public QObject {
public:
    TCache()
    {
        // Without an application object no filter is installed, and answers then expire only by
        // age.
        if (qApp)
            qApp->installEventFilter(this);
    }

    struct TAnswer {
        bool Value = false;
        bool Known = false;
        TTick At = 0;
    };

    // An answer younger than the maximum age is reused. For an answer read at tick T, a call at
    // T+100 ms returns it, and a call at T+250 ms queries again.
    bool Get(TAnswer& Answer, bool (*Query)())
    {
        if (!Answer.Known || ElapsedMs(Answer.At) >= kModifiersMaxAgeMs) {
            Answer.Value = Query();
            Answer.Known = true;
            Answer.At = NowTick();
        }
        return Answer.Value;
    }

    TAnswer Shift;
    TAnswer Caps;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ApplicationStateChange:
            Shift.Known = false;
            Caps.Known = false;
            break;
        default:
            break;
        }
        // The filter only marks answers stale; it never stops an event.
        return QObject::eventFilter(Watched, Event);
    }
};

TModifierKeys::TModifierKeys() : Cache(std::make_unique<TCache>()) {}

TModifierKeys::~TModifierKeys() = default;

bool TModifierKeys::ShiftHeld() const
{
    return Cache->Get(Cache->Shift, QueryShift);
}

bool TModifierKeys::CapsLockOn() const
{
    return Cache->Get(Cache->Caps, QueryCapsLock);
}

#include <X11/XKBlib.h>

namespace {

// Caps Lock is read from the X keyboard indicators where the platform is
// xcb; elsewhere (offscreen, Wayland) it counts as off.
bool QueryCapsLock()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return false;
    unsigned int state = 0;
    // A nonzero status from XkbGetIndicatorState counts as Caps Lock off.
    if (XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &state) != 0)
        return false;
    return (state & 1u) != 0; // indicator 0 is Caps Lock
}

} // namespace
