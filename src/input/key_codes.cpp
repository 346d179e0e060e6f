#include "input/key_codes.h"

TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers)
{
    return {Modifiers.testFlag(Qt::ShiftModifier), Modifiers.testFlag(Qt::ControlModifier),
            Modifiers.testFlag(Qt::AltModifier)};
}

uint16_t KeyCodeOf(int QtKey)
{
    // Qt's values for digits and capital letters are their ASCII codes, which
    // are also ours.
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return static_cast<uint16_t>(QtKey);
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return static_cast<uint16_t>(QtKey);
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F12)
        return static_cast<uint16_t>(KeyCode::F1 + (QtKey - Qt::Key_F1));
    switch (QtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return KeyCode::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyCode::Enter;
    case Qt::Key_Escape: return KeyCode::Escape;
    case Qt::Key_Space: return KeyCode::Space;
    case Qt::Key_PageUp: return KeyCode::PageUp;
    case Qt::Key_PageDown: return KeyCode::PageDown;
    case Qt::Key_End: return KeyCode::End;
    case Qt::Key_Home: return KeyCode::Home;
    case Qt::Key_Left: return KeyCode::Left;
    case Qt::Key_Up: return KeyCode::Up;
    case Qt::Key_Right: return KeyCode::Right;
    case Qt::Key_Down: return KeyCode::Down;
    case Qt::Key_Insert: return KeyCode::Insert;
    case Qt::Key_Delete: return KeyCode::Delete;
    case Qt::Key_ScrollLock: return KeyCode::ScrollLock;
    case Qt::Key_Comma: return KeyCode::Comma;
    case Qt::Key_Period: return KeyCode::FullStop;
    default: return 0;
    }
}

// Qt has no character event, so the character comes from the key, the
// modifiers and the event's text, in this order:
//  - Alt held: none, so Alt combinations stay hot keys and type nothing;
//  - Ctrl with A..Z or @ [ \ ] ^ _: the control code 0..31, from the key and
//    not from the text, which differs between platforms for Ctrl keys;
//  - Ctrl with a digit: none, so that the Ctrl hot keys on digits send
//    nothing (platforms type "1", NUL or DEL for them);
//  - otherwise the text when it is one character below 128;
//  - otherwise, for keys that came with no usable text: Backspace 8,
//    Return/Enter 13, Escape 27.
int KeyCharOf(int QtKey, Qt::KeyboardModifiers Modifiers, const QString& Text)
{
    const TShiftState shift = ShiftStateOf(Modifiers);
    if (shift.Alt)
        return -1;
    if (shift.Ctrl) {
        if (QtKey >= Qt::Key_At && QtKey <= Qt::Key_Underscore) // @ A..Z [ \ ] ^ _
            return QtKey & 0x1F;
        if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
            return -1;
    }
    if (Text.size() == 1 && Text.at(0).unicode() < 128)
        return Text.at(0).unicode();
    switch (QtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: return -1;
    }
}
