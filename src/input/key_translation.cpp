#include "input/key_translation.h"

#include "common/port_state.h"

#include <string_view>

namespace {

constexpr char kEsc = '\x1b';

// The key string of a cursor or editing key pressed without Alt; Shift and
// Ctrl make no difference.
std::string_view EditingKeyString(uint16_t Key)
{
    switch (Key) {
    case KeyCode::Tab: return "\t";
    case KeyCode::PageUp: return "\x1b[5~";
    case KeyCode::PageDown: return "\x1b[6~";
    case KeyCode::End: return "\x1b[4~";
    case KeyCode::Home: return "\x1b[1~";
    case KeyCode::Left: return "\x1b[D";
    case KeyCode::Up: return "\x1b[A";
    case KeyCode::Right: return "\x1b[C";
    case KeyCode::Down: return "\x1b[B";
    case KeyCode::Insert: return "\x1b[2~";
    case KeyCode::Delete: return "\x7f";
    default: return {};
    }
}

// The key string of a released function key with neither Alt nor Ctrl;
// Shift gives the upper bank, which has no F1, F2, F11 or F12.
std::string_view FunctionKeyString(uint16_t Key, bool Shift)
{
    static constexpr std::string_view plain[12] = {"\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~",
                                                   "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
                                                   "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
    static constexpr std::string_view shifted[12] = {"",        "",        "\x1b[25~", "\x1b[26~",
                                                     "\x1b[28~", "\x1b[29~", "\x1b[31~", "\x1b[32~",
                                                     "\x1b[33~", "\x1b[34~", "",        ""};
    if (Key < KeyCode::F1 || Key > KeyCode::F12)
        return {};
    return (Shift ? shifted : plain)[Key - KeyCode::F1];
}

// Alt+M, the pop-up menu's hot key: Alt alone.
bool IsMenuKey(uint16_t Key, TShiftState Shift)
{
    return Key == 'M' && Shift.Alt && !Shift.Ctrl && !Shift.Shift;
}

} // namespace

TKeyTranslation::TKeyTranslation(TInputHost& Host, THotKeyActions& Actions, TKeyState& State, const TClock& Clock)
    : Host(Host), HotKeys(Host, Actions), Actions(Actions), State(State), Clock(Clock)
{
}

bool TKeyTranslation::FormKeyDown(uint16_t Key, TShiftState Shift)
{
    State.LastKeyTick = Clock.Now();
    if (Host.MemoVisible()) {
        if (Key == KeyCode::Enter)
            SelectViewEnterDown = true;
        if (Key == KeyCode::Escape)
            SelectViewEscapeDown = true;
        return false;
    }
    SelectViewEnterDown = false;
    SelectViewEscapeDown = false;

    std::string keyString;
    bool consumed = false;
    if (!Shift.Alt) {
        keyString = EditingKeyString(Key);
        if (Key == KeyCode::Tab)
            State.LastKey = 9;
        else if (Key == KeyCode::Delete)
            State.LastKey = 127;
        else if (Key == KeyCode::F10 || Key == KeyCode::ScrollLock)
            consumed = true; // they act on release
    }
    // Each on its own, in this order: Ctrl+Alt+Enter ends as Alt+Enter.
    if (Shift.Ctrl && Key == KeyCode::Enter) {
        keyString = "\n";
        State.LastKey = 10;
    }
    if (Shift.Alt && Key == KeyCode::Enter) {
        keyString = "\r\n";
        State.LastKey = 255;
    }
    if ((Shift.Ctrl || Shift.Alt) && Key == KeyCode::Digit0) {
        keyString = std::string(1, '\0');
        State.LastKey = 0;
    }
    if (!keyString.empty())
        consumed = true;
    // The hot keys do their work on release; their presses reach nothing.
    if (Shift.Ctrl && Key == KeyCode::Space)
        consumed = true;
    if (Shift.Alt && (Key == KeyCode::Space || KeyCode::IsDigit(Key) || KeyCode::IsLetter(Key)))
        consumed = true;
    if (MenuOnPress && IsMenuKey(Key, Shift))
        Actions.PopupMenuAtPointer();

    SendKeyString(keyString, true);
    return consumed;
}

void TKeyTranslation::FormKeyPress(uint8_t Key)
{
    if (Host.MemoVisible())
        return;
    State.LastKey = Key;
    if (Key == 3)
        Host.RequestTransferCancel();
    if (Host.PasteRunning())
        return;
    const int32_t conn = Host.ConnState();
    if (conn == kConnClosed) {
        // Controls other than BEL..CR would draw nothing useful: shown as <nn>.
        if (Key <= 6 || (Key >= 14 && Key <= 31)) {
            Host.PutChar('<');
            Host.PutChar(static_cast<uint8_t>('0' + Key / 10));
            Host.PutChar(static_cast<uint8_t>('0' + Key % 10));
            Host.PutChar('>');
        } else {
            Host.PutChar(Key);
        }
        Host.SetEchoTicks(Clock.Now());
    } else if (conn == kConnOpen && !Host.TransferAnnounced()) {
        const char c = static_cast<char>(Key);
        Host.TxQueueStr(TShortBytes(std::string_view(&c, 1)));
    }
}

void TKeyTranslation::FormKeyUp(uint16_t Key, TShiftState Shift, bool IsAutoRepeat)
{
    if (IsAutoRepeat)
        return;
    State.LastKeyTick = Clock.Now();
    if (Host.MemoVisible()) {
        // Only a key pressed while the view is up closes it: the press of
        // the Return that chose the view in the menu went to the menu, and
        // its release must leave the view open.
        const bool pressedHere = (Key == KeyCode::Enter && SelectViewEnterDown) ||
                                 (Key == KeyCode::Escape && SelectViewEscapeDown);
        if (Key == KeyCode::Enter)
            SelectViewEnterDown = false;
        if (Key == KeyCode::Escape)
            SelectViewEscapeDown = false;
        if (pressedHere) {
            SelectViewEnterDown = false;
            SelectViewEscapeDown = false;
            Actions.CloseSelectView();
        }
        return;
    }

    std::string keyString;
    if (Key == KeyCode::ScrollLock)
        Actions.InvertHold();
    if (!Shift.Alt && !Shift.Ctrl) {
        keyString = FunctionKeyString(Key, Shift.Shift);
        // The watch opens whether or not the key string is then sent.
        if (!Shift.Shift && (Key == KeyCode::F11 || Key == KeyCode::F12))
            Host.OpenTransferWatch();
    }
    if (Shift.Alt && !Shift.Ctrl && !Shift.Shift && !(MenuOnPress && IsMenuKey(Key, Shift)))
        keyString = HotKeys.AltHotKey(Key);
    if (Shift.Ctrl && !Shift.Alt && !Shift.Shift)
        HotKeys.CtrlHotKey(Key);

    SendKeyString(keyString, false);
}

bool TKeyTranslation::QtKeyPress(int QtKey, Qt::KeyboardModifiers Modifiers, const QString& Text)
{
    if (FormKeyDown(KeyCodeOf(QtKey), ShiftStateOf(Modifiers)))
        return true;
    if (Host.MemoVisible())
        return false;
    const int ch = KeyCharOf(QtKey, Modifiers, Text);
    if (ch < 0)
        return false;
    FormKeyPress(static_cast<uint8_t>(ch));
    return true;
}

void TKeyTranslation::QtKeyRelease(int QtKey, Qt::KeyboardModifiers Modifiers, bool IsAutoRepeat)
{
    FormKeyUp(KeyCodeOf(QtKey), ShiftStateOf(Modifiers), IsAutoRepeat);
}

void TKeyTranslation::SendKeyString(const std::string& KeyString, bool KeyDown)
{
    if (Host.PasteRunning() || KeyString.empty())
        return;
    const int32_t conn = Host.ConnState();
    if (conn == kConnClosed) {
        std::string echo;
        if (KeyString[0] == kEsc)
            echo = " esc\"" + KeyString + "\" "; // PutChar shows nothing for the ESC itself
        else if (KeyDown && KeyString[0] == '\0')
            echo = "<00>";
        else
            echo = KeyString;
        for (char c : echo)
            Host.PutChar(static_cast<uint8_t>(c));
    } else if (conn == kConnOpen && !Host.TransferAnnounced()) {
        // A long control string goes out whole, in order, in pieces the
        // queue takes; a refused piece ends it so nothing arrives out of order.
        for (size_t pos = 0; pos < KeyString.size(); pos += TShortBytes::kMaxLength) {
            const std::string_view piece = std::string_view(KeyString).substr(pos, TShortBytes::kMaxLength);
            if (!Host.TxQueueStr(TShortBytes(piece)))
                break;
        }
    }
}
