/*
 * Feeds key releases with chosen modifiers into TKeyTranslation and checks which hot-key actions
 * it records, what it sends or echoes through the host and what messages it shows. The fixture
 * wires one recording host, one recording action set, key state and a fake clock into the
 * translator, and tests change the fakes' public fields between releases. Alt keys drive modem
 * lines, scrolling, hold, logging, bell volume and the control string box, Ctrl keys drive
 * connecting, display toggles and the information box, and mixed modifiers do nothing.
 */
#include "input/hot_keys.h"

#include "common/port_state.h"
#include "input/key_translation.h"
#include "input_fakes.h"

#include <gtest/gtest.h>

namespace {

// Fields are Shift, Ctrl, Alt in that order.
constexpr TShiftState None{};
constexpr TShiftState Shift{true, false, false};
constexpr TShiftState Ctrl{false, true, false};
constexpr TShiftState Alt{false, false, true};

using TLog = std::vector<std::string>;

class HotKeys : public ::testing::Test {
protected:
    // Releases Key with Mods and gives the actions it caused.
    TLog Release(uint16_t Key, TShiftState Mods)
    {
        // Cleared first, so the returned log holds only this release's actions.
        Actions.Log.clear();
        Keys.FormKeyUp(Key, Mods);
        return Actions.Log;
    }

    TRecordingHost Host;
    TRecordingActions Actions;
    TKeyState State;
    TFakeClock Clock;
    TKeyTranslation Keys{Host, Actions, State, Clock};
};

// Digit codes are contiguous from Digit0, so Digit(6) is Digit0 + 6.
uint16_t Digit(int D) { return static_cast<uint16_t>(KeyCode::Digit0 + D); }

TEST_F(HotKeys, AltKeysDispatch)
{
    const std::string dtr = std::to_string(DtrBit);
    const std::string rts = std::to_string(RtsBit);
    struct TRow {
        uint16_t Key;
        TLog Want;
    };
    const TRow rows[] = {
        {KeyCode::Up, {"SetScrollUpActive"}},
        {Digit(6), {"SetScrollUpActive"}},
        {Digit(1), {"ModemLine " + dtr + " on"}},
        {Digit(2), {"ModemLine " + dtr + " off"}},
        {Digit(3), {"ModemLine " + rts + " on"}},
        {Digit(4), {"ModemLine " + rts + " off"}},
        {Digit(8), {"InvertHold"}},
        {'A', {"DiscardRx"}},
        {'B', {"SendBreak"}},
        {'C', {"ClearGraphicsLayer"}},
        {'D', {"ClearTextLayer"}},
        {'M', {"PopupMenuAtPointer"}},
        {'P', {"PasteClipboardCommand"}},
        {'R', {"ResetTerminal"}},
        {'U', {"InvertCursorOn"}},
        {'Z', {}}, // no paste running
        {Digit(0), {}},
        {Digit(5), {}},
        {Digit(9), {}},
        {'Q', {}},
        {KeyCode::Space, {}},
        {KeyCode::Down, {}},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "Alt+key " << r.Key);
        // Alt+8 flips HoldOn, and Alt+Up and Alt+6 act only while hold is off, so each row starts
        // with it off.
        Actions.HoldOn = false;
        EXPECT_EQ(Release(r.Key, Alt), r.Want);
    }
    // No Alt key queues bytes; the modem lines are addressed by bit values 2 (DTR) and 4 (RTS).
    EXPECT_EQ(Host.Sent, "");
    EXPECT_EQ(DtrBit, 2);
    EXPECT_EQ(RtsBit, 4);
}

TEST_F(HotKeys, DeviceControlsOnlyWhileOpen)
{
    // With the connection closed, modem-line keys and Alt+B do nothing.
    Host.Conn = kConnClosed;
    for (uint16_t key : {Digit(1), Digit(2), Digit(3), Digit(4), static_cast<uint16_t>('B')})
        EXPECT_EQ(Release(key, Alt), TLog{}) << key;
    EXPECT_EQ(Host.Echo, "");
}

TEST_F(HotKeys, AltWithShiftOrCtrlAndCtrlWithShiftOrAltDoNothing)
{
    // Shift+Alt, Ctrl+Alt, all three, and Shift+Ctrl.
    const TShiftState combos[] = {{true, false, true}, {false, true, true}, {true, true, true}, {true, true, false}};
    for (TShiftState m : combos) {
        for (uint16_t key : {Digit(1), Digit(8), static_cast<uint16_t>('R'), static_cast<uint16_t>('L'),
                             KeyCode::Space, KeyCode::FullStop}) {
            SCOPED_TRACE(testing::Message() << "key " << key << " shift " << m.Shift << " ctrl " << m.Ctrl);
            EXPECT_EQ(Release(key, m), TLog{});
        }
    }
    EXPECT_TRUE(Host.Messages.empty());
    // Comma and full stop under these combinations leave the bell volume at its starting 50.
    EXPECT_EQ(Actions.Volume, 50);
}

TEST_F(HotKeys, ScrollOffOnlyWhileNotHeld)
{
    Actions.HoldOn = true;
    EXPECT_EQ(Release(KeyCode::Up, Alt), TLog{});
    EXPECT_EQ(Release(Digit(6), Alt), TLog{});
    Actions.HoldOn = false;
    EXPECT_EQ(Release(KeyCode::Up, Alt), TLog{"SetScrollUpActive"});
}

TEST_F(HotKeys, CancelPasteOnlyWhileOneRuns)
{
    Host.Paste = true;
    EXPECT_EQ(Release('Z', Alt), TLog{"CancelPaste"});
}

TEST_F(HotKeys, LogOnOff)
{
    // No log file ever chosen: nothing.
    EXPECT_EQ(Release('L', Alt), TLog{});
    // Chosen: alternately reopens for appending and closes.
    Actions.LogChosen = true;
    EXPECT_EQ(Release('L', Alt), TLog{"OpenLogForAppend"});
    EXPECT_TRUE(Actions.LoggingOn);
    EXPECT_EQ(Release('L', Alt), TLog{"StopLogging"});
    EXPECT_FALSE(Actions.LoggingOn);
    EXPECT_EQ(Release('L', Alt), TLog{"OpenLogForAppend"});
    EXPECT_EQ(Release('L', Alt), TLog{"StopLogging"});
    // A failed open leaves logging off and posts 12.
    Actions.LogOpenFails = true;
    // Even on failure the open is attempted, then logging is stopped and the error is posted, in
    // that order.
    EXPECT_EQ(Release('L', Alt), (TLog{"OpenLogForAppend", "StopLogging", "PostError 12"}));
    EXPECT_FALSE(Actions.LoggingOn);
}

TEST_F(HotKeys, BellVolumeKeys)
{
    const std::string bars20(20, '|');
    const std::string dashes20(20, '-');
    struct TRow {
        int32_t Before;
        uint16_t Key;
        int32_t After;
        std::string Bar;
    };
    // Volume moves in steps of 5 clamped to 0..100, and the 20-character bar has one bar per 5
    // points, rounded down: 12 gives 2 bars and 18 dashes, 45 gives 9 and 11.
    const TRow rows[] = {
        {100, KeyCode::FullStop, 100, bars20},
        {0, KeyCode::Comma, 0, dashes20},
        {3, KeyCode::Comma, 0, dashes20}, // 3 - 5 stays at 0
        {98, KeyCode::FullStop, 100, bars20},
        {45, KeyCode::FullStop, 50, std::string(10, '|') + std::string(10, '-')},
        {50, KeyCode::Comma, 45, std::string(9, '|') + std::string(11, '-')},
        {7, KeyCode::FullStop, 12, "||------------------"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.Before << " key " << r.Key);
        Actions.Volume = r.Before;
        // Starts at 3 so that the expected 1 afterwards proves the count is assigned.
        Actions.BellCount = 3;
        EXPECT_EQ(Release(r.Key, Alt), TLog{"ShowVolumeBar BELL volume:\r" + r.Bar});
        EXPECT_EQ(Actions.Volume, r.After);
        EXPECT_EQ(Actions.BellCount, 1) << "set, not added";
    }
}

TEST(BellVolume, StepAndCaptionStayInRange)
{
    EXPECT_EQ(StepBellVolume(0, -5), 0);
    EXPECT_EQ(StepBellVolume(100, 5), 100);
    EXPECT_EQ(StepBellVolume(250, -5), 100) << "a stored volume out of range comes back inside";
    // Captions clamp too: below 0 shows all dashes, above 100 all bars.
    EXPECT_EQ(VolumeBarCaption(-20), "BELL volume:\r" + std::string(20, '-'));
    EXPECT_EQ(VolumeBarCaption(500), "BELL volume:\r" + std::string(20, '|'));
}

TEST_F(HotKeys, CtrlKeysDispatch)
{
    // Ctrl+Space closes an open port and, once closed, runs the connect command instead.
    EXPECT_EQ(Release(KeyCode::Space, Ctrl), TLog{"ClosePort"});
    Host.Conn = kConnClosed;
    EXPECT_EQ(Release(KeyCode::Space, Ctrl), TLog{"ConnectCommand"});
    EXPECT_EQ(Release(Digit(8), Ctrl), TLog{"ShowInformationBox"});
    for (uint16_t key : {Digit(0), Digit(3), static_cast<uint16_t>('A'), static_cast<uint16_t>('L'), KeyCode::Up})
        EXPECT_EQ(Release(key, Ctrl), TLog{}) << key;
    EXPECT_EQ(Host.Echo, "");
    EXPECT_TRUE(Host.Messages.empty());
}

TEST_F(HotKeys, CtrlOneAndTwoToggleAndSay)
{
    // Double buffering starts on and lamp test off in the fake, so the messages read OFF, ON, then
    // ON, OFF; these toggles report through ShowMessage, not the action log.
    Release(Digit(1), Ctrl);
    Release(Digit(1), Ctrl);
    Release(Digit(2), Ctrl);
    Release(Digit(2), Ctrl);
    const std::vector<std::string> want = {
        "\r      Double Buffering is OFF      \r",
        "\r      Double Buffering is ON      \r",
        "\r      lamp test is ON      \r",
        "\r      lamp test is OFF      \r",
    };
    EXPECT_EQ(Host.Messages, want);
}

TEST_F(HotKeys, ControlStringInput)
{
    // Cancelled, and an empty confirmed line: nothing sent, nothing posted.
    EXPECT_EQ(Release(Digit(7), Alt), TLog{"AskControlString"});
    Actions.ControlReply = "";
    EXPECT_EQ(Release(Digit(7), Alt), TLog{"AskControlString"});
    // Host.Calls counts every TxQueueStr call, so 0 means nothing was queued.
    EXPECT_EQ(Host.Calls, 0);
    // Malformed: the whole line is rejected with error 16.
    Actions.ControlReply = "abc/";
    EXPECT_EQ(Release(Digit(7), Alt), (TLog{"AskControlString", "PostError 16"}));
    EXPECT_EQ(Host.Calls, 0);
    // During a paste the parsed line is dropped without an error.
    Host.Paste = true;
    Actions.ControlReply = "/13/10";
    EXPECT_EQ(Release(Digit(7), Alt), TLog{"AskControlString"});
    EXPECT_EQ(Host.Calls, 0);
}

} // namespace
