#include "window/main_window.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

constexpr int64_t kModifiersMaxAgeMs = 250;
// On Wayland a key event's native modifiers are the keyboard's xkb state,
// whose real modifiers come first in their fixed order: Shift, Lock, ...
constexpr quint32 kXkbLockBit = 1u << 1;

// The X keyboard's modifier state, kept from the XKB extension's state
// events (after X11's headers and their macros, at the end of the file).
struct TXkbState {
    int EventBase = 0;
    uint8_t Mods = 0;       // in effect now
    uint8_t LockedMods = 0; // locked, as Caps Lock locks Lock
};
// Asks the X server for state events and reads the state once; false where
// the platform is not xcb or the server has no XKB.
bool StartXkbWatch(TXkbState& State);
// Takes the state from an xcb event, if it is an XKB state event.
void ReadXkbEvent(const void* Event, TXkbState& State);
bool ShiftIn(const TXkbState& State);
bool CapsLockIn(const TXkbState& State);

} // namespace

// On X the state comes with the server's events, so a look at it costs
// nothing and follows keys pressed in other windows at once. Elsewhere Shift
// is asked of the platform (a round trip on some), again only after a key or
// focus event or once the last answer is a blink phase old. Wayland tells a
// client the locked modifiers only with its own key events, so there Caps
// Lock is the state the last key event to the program carried; on other
// platforms it counts as off.
class TModifierKeys::TCache : public QObject, public QAbstractNativeEventFilter {
public:
    TCache()
    {
        Watching = StartXkbWatch(Xkb);
        if (!qApp)
            return;
        LockFromKeyEvents = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        if (Watching)
            qApp->installNativeEventFilter(this);
        else
            qApp->installEventFilter(this);
    }

    ~TCache() override
    {
        if (Watching && qApp)
            qApp->removeNativeEventFilter(this);
    }

    bool Shift()
    {
        if (Watching)
            return ShiftIn(Xkb);
        if (!ShiftKnown || ElapsedMs(ShiftAt) >= kModifiersMaxAgeMs) {
            ShiftValue = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
            ShiftKnown = true;
            ShiftAt = NowTick();
        }
        return ShiftValue;
    }

    bool CapsLock() const { return Watching ? CapsLockIn(Xkb) : CapsLockValue; }

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (Type == "xcb_generic_event_t")
            ReadXkbEvent(Message, Xkb);
        return false;
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (LockFromKeyEvents)
                ReadCapsLock(*static_cast<QKeyEvent*>(Event));
            ShiftKnown = false;
            break;
        case QEvent::ShortcutOverride:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ApplicationStateChange:
            ShiftKnown = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    // A key event carries the state from before the key: the Caps Lock key
    // itself turns the lock over (when it is released, which its own
    // release event does not show yet); any other key shows it as it is.
    void ReadCapsLock(const QKeyEvent& Event)
    {
        const bool locked = (Event.nativeModifiers() & kXkbLockBit) != 0;
        if (Event.key() != Qt::Key_CapsLock)
            CapsLockValue = locked;
        else if (Event.type() == QEvent::KeyPress && !Event.isAutoRepeat())
            CapsLockValue = !locked;
    }

    bool Watching = false;
    TXkbState Xkb;
    bool LockFromKeyEvents = false;
    bool CapsLockValue = false;
    bool ShiftValue = false;
    bool ShiftKnown = false;
    TTick ShiftAt = 0;
};

TModifierKeys::TModifierKeys() : Cache(std::make_unique<TCache>()) {}

TModifierKeys::~TModifierKeys() = default;

bool TModifierKeys::ShiftHeld() const
{
    return Cache->Shift();
}

bool TModifierKeys::CapsLockOn() const
{
    return Cache->CapsLock();
}

#include <X11/XKBlib.h>
#include <X11/extensions/XKBproto.h>

#include <cstring>

namespace {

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

void ReadXkbEvent(const void* Event, TXkbState& State)
{
    // An xcb event starts with the 32 bytes of the protocol's event.
    static_assert(sizeof(xkbStateNotify) == sz_xkbStateNotify);
    xkbStateNotify e;
    std::memcpy(&e, Event, sizeof e);
    if ((e.type & 0x7F) != State.EventBase || e.xkbType != XkbStateNotify)
        return;
    State.Mods = e.mods;
    State.LockedMods = e.lockedMods;
}

bool ShiftIn(const TXkbState& State)
{
    return (State.Mods & ShiftMask) != 0;
}

bool CapsLockIn(const TXkbState& State)
{
    return (State.LockedMods & LockMask) != 0;
}

} // namespace
