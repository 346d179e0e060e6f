/*
 * Checks the keyboard translator against recording fakes. Each test sets the host's state
 * (connection, paste, announced transfer, select view), feeds key-down, character and key-up
 * events or Qt key events to one TKeyTranslation, and reads back what the host was sent or echoed,
 * what actions were logged, and what the shared TKeyState holds. Key-down returns whether the key
 * is consumed, which keeps its character event from arriving. Some keys act on key-down, typed
 * keys act on their character, and function and hot keys act on release. Host, State and Clock
 * persist across the rows of a table test, so each row first resets what it checks.
 */
#include "input/key_translation.h"

#include "input_fakes.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Initialiser order is shift, ctrl, alt, as the names of these constants pair them.
constexpr TShiftState None{};
constexpr TShiftState Shift{true, false, false};
constexpr TShiftState Ctrl{false, true, false};
constexpr TShiftState Alt{false, false, true};
constexpr TShiftState CtrlAlt{false, true, true};
constexpr TShiftState CtrlShift{true, true, false};
constexpr TShiftState AltShift{true, false, true};

// Down and Up are the key itself; Press is the character it types.
enum class TEv { Down, Press, Up };

struct TKeyEvent {
    TEv Ev;
    uint16_t Key; // key code, or the character for Press
    // Rows that leave Mods out get no modifiers.
    TShiftState Mods = None;
};

constexpr uint8_t kUnset = 0xAA; // LastKey before each case: "unchanged" keeps it

class KeyTranslation : public ::testing::Test {
protected:
    // Every test starts with LastKey at the marker, so a check can tell "left alone" from any
    // value a key sets.
    KeyTranslation() { State.LastKey = kUnset; }

    // Runs one event; for Down gives whether the key was consumed.
    bool Run(const TKeyEvent& E)
    {
        switch (E.Ev) {
        case TEv::Down: return Keys.FormKeyDown(E.Key, E.Mods);
        // FormKeyPress takes a byte, so Key is narrowed; every Press row stays within 0..255.
        case TEv::Press: Keys.FormKeyPress(static_cast<uint8_t>(E.Key)); return false;
        case TEv::Up: Keys.FormKeyUp(E.Key, E.Mods); return false;
        }
        // Reached only for an Ev outside the three enumerators.
        return false;
    }

    TRecordingHost Host;
    TRecordingActions Actions;
    TKeyState State;
    TFakeClock Clock;
    // Declared after the fakes, so they are already constructed when the translator is built from
    // them.
    TKeyTranslation Keys{Host, Actions, State, Clock};
};

// Prefixes byte 27, the start of every escape sequence below.
std::string Esc(const std::string& S) { return "\x1b" + S; }

// What every key sends online with no paste and no transfer announced.
TEST_F(KeyTranslation, CompleteListOfWhatAKeySendsOnline)
{
    // Sent is the exact byte string expected. LastKey -1 means the marker must survive. Consumed
    // is checked only for Down rows.
    struct TRow {
        const char* Name;
        TKeyEvent E;
        std::string Sent;
        int LastKey;   // -1: unchanged
        bool Consumed; // key-down only
    };
    // Typed characters pass through as they are and become LastKey. Tab goes on key-down, also
    // with Shift or Ctrl. Cursor and editing keys ignore Shift and Ctrl but send nothing with Alt.
    // Enter and Escape downs are not consumed, so their characters carry them. Function keys send
    // only on release.
    const TRow rows[] = {
        {"typed a", {TEv::Press, 'a'}, "a", 'a', false},
        {"typed CR from Enter", {TEv::Press, 13}, "\r", 13, false},
        {"typed Ctrl+C", {TEv::Press, 3}, "\x03", 3, false},
        {"typed 255", {TEv::Press, 255}, "\xff", 255, false},
        {"Tab", {TEv::Down, KeyCode::Tab}, "\t", 9, true},
        {"Shift+Tab", {TEv::Down, KeyCode::Tab, Shift}, "\t", 9, true},
        {"Ctrl+Tab", {TEv::Down, KeyCode::Tab, Ctrl}, "\t", 9, true},
        {"Alt+Tab", {TEv::Down, KeyCode::Tab, Alt}, "", -1, false},
        {"Page Up", {TEv::Down, KeyCode::PageUp}, Esc("[5~"), -1, true},
        {"Page Down", {TEv::Down, KeyCode::PageDown}, Esc("[6~"), -1, true},
        {"End", {TEv::Down, KeyCode::End}, Esc("[4~"), -1, true},
        {"Home", {TEv::Down, KeyCode::Home}, Esc("[1~"), -1, true},
        {"Left", {TEv::Down, KeyCode::Left}, Esc("[D"), -1, true},
        {"Up", {TEv::Down, KeyCode::Up}, Esc("[A"), -1, true},
        {"Right", {TEv::Down, KeyCode::Right}, Esc("[C"), -1, true},
        {"Down", {TEv::Down, KeyCode::Down}, Esc("[B"), -1, true},
        {"Ctrl+Up as Up", {TEv::Down, KeyCode::Up, Ctrl}, Esc("[A"), -1, true},
        {"Shift+Home as Home", {TEv::Down, KeyCode::Home, Shift}, Esc("[1~"), -1, true},
        {"Alt+Up sends nothing", {TEv::Down, KeyCode::Up, Alt}, "", -1, false},
        {"Insert", {TEv::Down, KeyCode::Insert}, Esc("[2~"), -1, true},
        {"Delete", {TEv::Down, KeyCode::Delete}, "\x7f", 127, true},
        {"Ctrl+Enter", {TEv::Down, KeyCode::Enter, Ctrl}, "\n", 10, true},
        {"Alt+Enter", {TEv::Down, KeyCode::Enter, Alt}, "\r\n", 255, true},
        {"Ctrl+Alt+Enter", {TEv::Down, KeyCode::Enter, CtrlAlt}, "\r\n", 255, true},
        {"Enter goes by its character", {TEv::Down, KeyCode::Enter}, "", -1, false},
        {"Escape goes by its character", {TEv::Down, KeyCode::Escape}, "", -1, false},
        {"Ctrl+0", {TEv::Down, KeyCode::Digit0, Ctrl}, std::string(1, '\0'), 0, true},
        {"Alt+0", {TEv::Down, KeyCode::Digit0, Alt}, std::string(1, '\0'), 0, true},
        {"F1", {TEv::Up, KeyCode::F1}, Esc("[11~"), -1, false},
        {"F10", {TEv::Up, KeyCode::F10}, Esc("[21~"), -1, false},
        {"Shift+F3", {TEv::Up, KeyCode::F1 + 2, Shift}, Esc("[25~"), -1, false},
        {"F5 press sends nothing", {TEv::Down, KeyCode::F1 + 4}, "", -1, false},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        Host.Sent.clear();
        // Resetting per row keeps an earlier row's LastKey from satisfying a later row's
        // expectation.
        State.LastKey = kUnset;
        const bool consumed = Run(r.E);
        EXPECT_EQ(Host.Sent, r.Sent);
        // For example, Page Up expects the marker 0xAA kept, while Alt+Enter expects 255.
        EXPECT_EQ(State.LastKey, r.LastKey < 0 ? kUnset : r.LastKey);
        if (r.E.Ev == TEv::Down) {
            EXPECT_EQ(consumed, r.Consumed);
        }
        // Online, no key echoes locally.
        EXPECT_EQ(Host.Echo, "");
    }
}

TEST_F(KeyTranslation, AltSevenSendsTheControlString)
{
    // The reply's "/27" comes out as byte 27, so the host receives ESC[2J.
    Actions.ControlReply = "/27[2J";
    Keys.FormKeyUp(KeyCode::Digit0 + 7, Alt);
    EXPECT_EQ(Host.Sent, Esc("[2J"));
    // A control string sent on Alt+7 release leaves LastKey untouched.
    EXPECT_EQ(State.LastKey, kUnset);
}

// The presses whose work is done on release are consumed, so no control and
// no character event sees them; the keys that type are not.
TEST_F(KeyTranslation, PressesConsumedForTheirRelease)
{
    struct TRow {
        TKeyEvent E;
        bool Consumed;
    };
    // F10, ScrollLock, Ctrl or Alt with Space, Alt with a digit, and Alt with a letter (even with
    // Shift) are consumed. Alt+F10, Alt+comma, plain Space and letters, Ctrl+C and Ctrl+8 are not,
    // since they type or go elsewhere.
    const TRow rows[] = {
        {{TEv::Down, KeyCode::F10}, true},
        {{TEv::Down, KeyCode::ScrollLock}, true},
        {{TEv::Down, KeyCode::F10, Alt}, false},
        {{TEv::Down, KeyCode::Space, Ctrl}, true},
        {{TEv::Down, KeyCode::Space, Alt}, true},
        {{TEv::Down, KeyCode::Digit0 + 5, Alt}, true},
        {{TEv::Down, 'Q', Alt}, true},
        {{TEv::Down, 'Q', AltShift}, true},
        {{TEv::Down, KeyCode::Comma, Alt}, false},
        {{TEv::Down, KeyCode::Space}, false},
        {{TEv::Down, 'Q'}, false},
        {{TEv::Down, 'C', Ctrl}, false},
        {{TEv::Down, KeyCode::Digit0 + 8, Ctrl}, false},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "key " << r.E.Key);
        EXPECT_EQ(Run(r.E), r.Consumed);
    }
    // No key-down in the table sends anything.
    EXPECT_EQ(Host.Sent, "");
}

TEST_F(KeyTranslation, FunctionKeysWithShiftCtrlAndAlt)
{
    // The plain numbers skip 16 and 22, so F5 is 15, F6 is 17 and F11 is 23.
    const char* plain[12] = {"11", "12", "13", "14", "15", "17", "18", "19", "20", "21", "23", "24"};
    // Only F3 to F10 have Shift codes; a null means Shift with F1, F2, F11 or F12 sends nothing.
    const char* shifted[12] = {nullptr, nullptr, "25", "26", "28", "29", "31", "32", "33", "34", nullptr, nullptr};
    const TShiftState mods[] = {None, Shift, Ctrl, Alt, CtrlShift, AltShift, CtrlAlt};
    for (int f = 0; f < 12; ++f) {
        for (TShiftState m : mods) {
            SCOPED_TRACE(testing::Message() << "F" << f + 1 << " shift " << m.Shift << " ctrl " << m.Ctrl << " alt "
                                            << m.Alt);
            Host.Sent.clear();
            // Reset each pass, so only this release can count as a watch opening.
            Host.WatchOpened = 0;
            const uint16_t key = KeyCode::F1 + f;
            Keys.FormKeyDown(key, m);
            EXPECT_EQ(Host.Sent, "") << "function keys act on release";
            Keys.FormKeyUp(key, m);
            std::string want;
            // Ctrl or Alt with any function key sends nothing.
            if (!m.Ctrl && !m.Alt) {
                const char* n = m.Shift ? shifted[f] : plain[f];
                if (n)
                    want = Esc(std::string("[") + n + "~");
            }
            EXPECT_EQ(Host.Sent, want);
            // Only a plain F11 or F12 opens the watch, once per release.
            const bool watch = m == None && (key == KeyCode::F11 || key == KeyCode::F12);
            EXPECT_EQ(Host.WatchOpened, watch ? 1 : 0);
        }
    }
}

TEST_F(KeyTranslation, OfflineEchoForms)
{
    struct TRow {
        const char* Name;
        TKeyEvent E;
        std::string Echo;
        bool TicksStamped;
    };
    // Escape sequences echo as ` esc"…" `. Control bytes echo as <NN> in two decimal digits,
    // except BEL, backspace, CR and Tab, which echo raw. Only character events stamp EchoTick.
    const TRow rows[] = {
        {"Up", {TEv::Down, KeyCode::Up}, " esc\"\x1b[A\" ", false},
        {"F5", {TEv::Up, KeyCode::F1 + 4}, " esc\"\x1b[15~\" ", false},
        {"Ctrl+0", {TEv::Down, KeyCode::Digit0, Ctrl}, "<00>", false},
        {"Tab", {TEv::Down, KeyCode::Tab}, "\t", false},
        {"Alt+Enter", {TEv::Down, KeyCode::Enter, Alt}, "\r\n", false},
        {"Escape", {TEv::Press, 27}, "<27>", true},
        {"NUL", {TEv::Press, 0}, "<00>", true},
        {"6", {TEv::Press, 6}, "<06>", true},
        {"BEL", {TEv::Press, 7}, "\x07", true},
        {"Backspace", {TEv::Press, 8}, "\b", true},
        {"CR", {TEv::Press, 13}, "\r", true},
        {"SO", {TEv::Press, 14}, "<14>", true},
        {"US", {TEv::Press, 31}, "<31>", true},
        {"space", {TEv::Press, 32}, " ", true},
        {"a", {TEv::Press, 'a'}, "a", true},
        {"255", {TEv::Press, 255}, "\xff", true},
    };
    Host.Conn = kConnClosed;
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        Host.Echo.clear();
        Host.EchoTick.reset();
        // Advancing the clock by 7 per row makes a stamp left from an earlier row differ from
        // Clock.T.
        Clock.T += 7;
        Run(r.E);
        EXPECT_EQ(Host.Echo, r.Echo);
        if (r.TicksStamped) {
            EXPECT_EQ(Host.EchoTick, Clock.T);
        } else {
            EXPECT_FALSE(Host.EchoTick.has_value());
        }
    }
    EXPECT_EQ(Host.Sent, "");
}

TEST_F(KeyTranslation, OfflineControlStringWithNulIsEchoedAsIs)
{
    Host.Conn = kConnClosed;
    // "/0/65" yields a NUL followed by 'A'; on release the NUL is echoed raw.
    Actions.ControlReply = "/0/65";
    Keys.FormKeyUp(KeyCode::Digit0 + 7, Alt);
    EXPECT_EQ(Host.Echo, std::string("\0A", 2)) << "the <00> form belongs to key-down only";
    Host.Echo.clear();
    Actions.ControlReply = "/27[2J";
    Keys.FormKeyUp(KeyCode::Digit0 + 7, Alt);
    // An escape inside a control string still echoes in the esc form.
    EXPECT_EQ(Host.Echo, " esc\"\x1b[2J\" ");
}

// During a paste nothing is sent or echoed, but the key's other effects stay.
TEST_F(KeyTranslation, PasteDropsBytesButKeepsTheOtherEffects)
{
    // The same expectations must hold online and offline.
    for (int32_t conn : {kConnOpen, kConnClosed}) {
        SCOPED_TRACE(conn);
        Host.Conn = conn;
        Host.Paste = true;
        // A fresh State each pass keeps the first pass's LastKey from satisfying the second.
        State = TKeyState{};
        Host.CancelRequested = false;
        Host.WatchOpened = 0;
        Actions.HoldOn = false;
        Keys.FormKeyPress('x');
        EXPECT_EQ(State.LastKey, 'x');
        // Byte 3, as Ctrl+C types it, still asks to cancel during a paste.
        Keys.FormKeyPress(3);
        EXPECT_TRUE(Host.CancelRequested);
        Keys.FormKeyDown(KeyCode::Delete, None);
        EXPECT_EQ(State.LastKey, 127);
        Keys.FormKeyUp(KeyCode::F11, None);
        EXPECT_EQ(Host.WatchOpened, 1);
        Keys.FormKeyUp(KeyCode::ScrollLock, None);
        EXPECT_TRUE(Actions.HoldOn);
        // A cursor key during a paste neither sends nor echoes.
        Keys.FormKeyDown(KeyCode::Up, None);
        EXPECT_EQ(Host.Sent, "");
        EXPECT_EQ(Host.Echo, "");
        EXPECT_FALSE(Host.EchoTick.has_value());
    }
}

TEST_F(KeyTranslation, AnnouncedTransferDropsKeysOnline)
{
    // Host.Conn keeps its default, the online state of the first test.
    Host.Announced = true;
    Keys.FormKeyPress('x');
    Keys.FormKeyPress(3);
    Keys.FormKeyDown(KeyCode::Up, None);
    Keys.FormKeyUp(KeyCode::F1 + 4, None);
    EXPECT_EQ(Host.Sent, "");
    EXPECT_EQ(Host.Echo, "");
    // Keys are dropped, yet byte 3 still asks to cancel.
    EXPECT_TRUE(Host.CancelRequested);
}

TEST_F(KeyTranslation, AnUnknownPortStateSendsAndEchoesNothing)
{
    // 1 is used here as a port state that is neither the open nor the closed constant.
    Host.Conn = 1;
    Keys.FormKeyPress('x');
    Keys.FormKeyDown(KeyCode::Up, None);
    EXPECT_EQ(Host.Sent, "");
    EXPECT_EQ(Host.Echo, "");
}

TEST_F(KeyTranslation, ScrollLockInvertsHoldWhateverTheModifiers)
{
    // Each release flips HoldOn whatever the modifiers, so the five releases alternate it.
    for (TShiftState m : {None, Shift, Ctrl, Alt, CtrlAlt}) {
        const bool before = Actions.HoldOn;
        Keys.FormKeyUp(KeyCode::ScrollLock, m);
        EXPECT_NE(Actions.HoldOn, before);
    }
    EXPECT_EQ(Host.Sent, "");
}

// While the select-and-copy view is up it gets the keys: nothing is
// translated, only Enter and Escape released close it.
TEST_F(KeyTranslation, SelectViewTakesTheKeys)
{
    Host.Memo = true;
    Clock.T = 5000;
    // In the select view, key-down is not consumed yet still stamps LastKeyTick with the clock.
    EXPECT_FALSE(Keys.FormKeyDown(KeyCode::Tab, None));
    EXPECT_EQ(State.LastKeyTick, 5000u);
    Keys.FormKeyPress('a');
    Keys.FormKeyPress(3);
    // Typed characters don't reach LastKey, and byte 3 asks no cancel.
    EXPECT_EQ(State.LastKey, kUnset);
    EXPECT_FALSE(Host.CancelRequested);
    Clock.T = 6000;
    Keys.FormKeyUp(KeyCode::F1, None);
    Keys.FormKeyUp(KeyCode::Digit0 + 8, Alt);
    Keys.FormKeyUp(KeyCode::ScrollLock, None);
    // Releases also stamp the tick: 6000 after the three releases.
    EXPECT_EQ(State.LastKeyTick, 6000u);
    // F1, Alt+8 and ScrollLock released in the view log no action and leave hold off.
    EXPECT_TRUE(Actions.Log.empty());
    EXPECT_FALSE(Actions.HoldOn);
    Keys.FormKeyDown(KeyCode::Enter, None);
    Keys.FormKeyUp(KeyCode::Enter, None);
    Keys.FormKeyDown(KeyCode::Escape, Shift);
    Keys.FormKeyUp(KeyCode::Escape, Shift);
    // Enter and Shift+Escape each close the view once, on release.
    EXPECT_EQ(Actions.Log, (std::vector<std::string>{"CloseSelectView", "CloseSelectView"}));
    EXPECT_EQ(Host.Sent, "");
}

// The view chosen from the menu with Return comes up while that Return is
// still down: the menu took its press, and its release must not close the
// view. Only a key pressed while the view is up closes it.
TEST_F(KeyTranslation, SelectViewIgnoresTheReleaseOfTheKeyThatOpenedIt)
{
    struct Case {
        const char* Name;
        std::vector<std::pair<bool, uint16_t>> Keys; // {down, key}, the view up throughout
        int Closes;
    };
    const Case cases[] = {
        {"the Return that chose it", {{false, KeyCode::Enter}}, 0},
        {"an Escape pressed before it came up", {{false, KeyCode::Escape}}, 0},
        {"then Return pressed and released", {{false, KeyCode::Enter}, {true, KeyCode::Enter}, {false, KeyCode::Enter}}, 1},
        {"Escape pressed, Return released", {{true, KeyCode::Escape}, {false, KeyCode::Enter}}, 0},
        {"Escape pressed and released", {{true, KeyCode::Escape}, {false, KeyCode::Escape}}, 1},
    };
    for (const Case& c : cases) {
        // A fresh translator and action log per case keep one case's pressed keys and closes out
        // of the next; Host, State and Clock are shared.
        TRecordingActions actions;
        TKeyTranslation keys(Host, actions, State, Clock);
        // The menu was opened and its Return pressed while the view was down.
        Host.Memo = false;
        keys.FormKeyDown(KeyCode::Digit0 + 5, None);
        Host.Memo = true;
        // Each pair is replayed as down or up while Memo stays true.
        for (const auto& [down, key] : c.Keys) {
            if (down)
                keys.FormKeyDown(key, None);
            else
                keys.FormKeyUp(key, None);
        }
        // A release closes the view only if its own key was pressed while the view was up: Escape
        // down then Return up closes nothing.
        EXPECT_EQ(static_cast<int>(actions.Log.size()), c.Closes) << c.Name;
    }
    Host.Memo = false;
}

TEST_F(KeyTranslation, AutoRepeatedReleasesAreIgnored)
{
    // A held cursor key repeats on every press.
    for (int i = 0; i < 3; ++i) {
        Keys.FormKeyDown(KeyCode::Up, None);
        // The third argument marks the release as an auto-repeat; cursor keys still send on every
        // down.
        Keys.FormKeyUp(KeyCode::Up, None, true);
    }
    EXPECT_EQ(Host.Sent, Esc("[A") + Esc("[A") + Esc("[A"));
    // A held F5 or Alt+8 acts once, on the real release.
    Host.Sent.clear();
    for (int i = 0; i < 3; ++i) {
        Keys.FormKeyDown(KeyCode::F1 + 4, None);
        // Repeated releases of F5 and Alt+8 do nothing, and neither does the F5 down.
        Keys.FormKeyUp(KeyCode::F1 + 4, None, true);
        Keys.FormKeyUp(KeyCode::Digit0 + 8, Alt, true);
    }
    EXPECT_EQ(Host.Sent, "");
    EXPECT_TRUE(Actions.Log.empty());
    // The real releases act once: F5 sends ESC[15~ and Alt+8 logs InvertHold.
    Keys.FormKeyUp(KeyCode::F1 + 4, None, false);
    Keys.FormKeyUp(KeyCode::Digit0 + 8, Alt, false);
    EXPECT_EQ(Host.Sent, Esc("[15~"));
    EXPECT_EQ(Actions.Log, std::vector<std::string>{"InvertHold"});
}

// A control string longer than a queued string goes out whole, in order.
TEST_F(KeyTranslation, LongControlStringIsQueuedInPiecesInOrder)
{
    std::string text;
    std::string want;
    // 600 letters cycling a to z, so any reordering of pieces would show in Sent.
    for (int i = 0; i < 600; ++i) {
        text += static_cast<char>('a' + i % 26);
        want += static_cast<char>('a' + i % 26);
    }
    Actions.ControlReply = text;
    Keys.FormKeyUp(KeyCode::Digit0 + 7, Alt);
    EXPECT_EQ(Host.Sent, want);
    // Pieces are capped at 255 bytes: 255 + 255 + 90 = 600.
    ASSERT_EQ(Host.Pieces.size(), 3u);
    EXPECT_EQ(Host.Pieces[0].size(), 255u);
    EXPECT_EQ(Host.Pieces[1].size(), 255u);
    EXPECT_EQ(Host.Pieces[2].size(), 90u);

    // Exactly 255 bytes is one piece.
    Host.Pieces.clear();
    // Exactly 255 bytes gives no empty trailing piece.
    Actions.ControlReply = text.substr(0, 255);
    Keys.FormKeyUp(KeyCode::Digit0 + 7, Alt);
    EXPECT_EQ(Host.Pieces.size(), 1u);
}

TEST_F(KeyTranslation, RefusedPieceEndsTheControlString)
{
    Actions.ControlReply = std::string(600, 'z');
    // The host accepts the first call and refuses the second.
    Host.RefuseFrom = 2;
    Keys.FormKeyUp(KeyCode::Digit0 + 7, Alt);
    EXPECT_EQ(Host.Pieces.size(), 1u);
    // One piece accepted, the second refused, and no third attempted.
    EXPECT_EQ(Host.Calls, 2) << "nothing after the refused piece, so nothing arrives out of order";
}

// The Qt entry points: key codes, the character and the consumed rule together.
TEST_F(KeyTranslation, QtEventsReachTheHandlers)
{
    struct TRow {
        const char* Name;
        int QtKey;
        Qt::KeyboardModifiers Mods;
        QString Text;
        std::string Sent;
        bool Taken;
    };
    // Control characters come from the key and Ctrl even without platform text: Ctrl+[ gives ESC,
    // Ctrl with keypad Enter gives LF, and Backtab gives Tab. Alt+x is taken but sends nothing.
    // Ctrl+8, F5 and é are left untaken.
    const TRow rows[] = {
        {"a", Qt::Key_A, Qt::NoModifier, "a", "a", true},
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, "A", "A", true},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03", "\x03", true},
        {"Ctrl+C without platform text", Qt::Key_C, Qt::ControlModifier, "", "\x03", true},
        {"Ctrl+[", Qt::Key_BracketLeft, Qt::ControlModifier, "", "\x1b", true},
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r", "\r", true},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", "\r", true},
        {"Ctrl+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "", "\n", true},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b", true},
        {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, "", "\t", true},
        {"Up", Qt::Key_Up, Qt::NoModifier, "", "\x1b[A", true},
        {"Alt+x", Qt::Key_X, Qt::AltModifier, "x", "", true},
        {"Ctrl+8", Qt::Key_8, Qt::ControlModifier, "\x7f", "", false},
        {"F5", Qt::Key_F5, Qt::NoModifier, "", "", false},
        {"e acute", Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), "", false},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        Host.Sent.clear();
        EXPECT_EQ(Keys.QtKeyPress(r.QtKey, r.Mods, r.Text), r.Taken);
        EXPECT_EQ(Host.Sent, r.Sent);
        // Each key is released so no press stays outstanding for the next row.
        Keys.QtKeyRelease(r.QtKey, r.Mods, false);
    }
    Host.Sent.clear();
    // F12 acts on release, sending ESC[24~.
    Keys.QtKeyRelease(Qt::Key_F12, Qt::NoModifier, false);
    EXPECT_EQ(Host.Sent, "\x1b[24~");
    Host.Memo = true;
    // With the select view up, the Qt press is not taken.
    EXPECT_FALSE(Keys.QtKeyPress(Qt::Key_A, Qt::NoModifier, "a"));
}

// Where a pop-up may open only right after a press (Wayland), Alt+M opens
// the menu when pressed and does nothing more when released; elsewhere it
// acts on release like every hot key. Alt with Shift or Ctrl does nothing
// either way, and neither does Alt+M while the select-and-copy view is up.
TEST_F(KeyTranslation, MenuKeyActsOnPressWhereAskedAndOnceOnly)
{
    struct TRow {
        const char* Name;
        bool OnPress;
        TShiftState Mods;
        bool Memo;
        std::vector<std::string> AfterDown;
        std::vector<std::string> AfterUp;
    };
    // The single action Alt+M is expected to log.
    const std::vector<std::string> menu{"PopupMenuAtPointer"};
    const TRow rows[] = {
        {"on release", false, Alt, false, {}, menu},
        {"on press", true, Alt, false, menu, menu},
        {"Alt+Shift, on press", true, AltShift, false, {}, {}},
        {"Ctrl+Alt, on press", true, CtrlAlt, false, {}, {}},
        {"select view, on press", true, Alt, true, {}, {}},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        Actions.Log.clear();
        Host.Memo = r.Memo;
        // MenuOnPress is set on the translator per row, before the key goes down.
        Keys.MenuOnPress = r.OnPress;
        Keys.FormKeyDown('M', r.Mods);
        EXPECT_EQ(Actions.Log, r.AfterDown);
        Keys.FormKeyUp('M', r.Mods);
        // The log is not cleared between down and up, so the "on press" row expecting one entry
        // shows that the release adds nothing.
        EXPECT_EQ(Actions.Log, r.AfterUp);
    }
}

} // namespace
