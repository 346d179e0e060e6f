#include "window/modifier_keys.h"

#include "common/tick.h"
#include "window/xkb_state.h"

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
        if (Type == "xcb_generic_event_t" && ReadXkbEvent(Message, Xkb) && OnChange)
            OnChange();
        return false;
    }

    std::function<void()> OnChange;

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

void TModifierKeys::SetOnChange(std::function<void()> OnChange)
{
    Cache->OnChange = std::move(OnChange);
}

void TModifierKeys::NotifyChange() const
{
    if (Cache->OnChange)
        Cache->OnChange();
}

bool TModifierKeys::ShiftHeld() const
{
    return Cache->Shift();
}

bool TModifierKeys::CapsLockOn() const
{
    return Cache->CapsLock();
}
