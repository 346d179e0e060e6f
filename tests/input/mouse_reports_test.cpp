/*
 * Checks mouse reporting in three parts. MouseReport builds the bytes for a mode bit set, a press
 * or release, a modifier value and a 1-based cell. TMouseInput turns panel events into cells via a
 * TMouseScreen and sends reports through a recording host. Wheel turns become cursor-key
 * sequences, with partial notches carried by TWheelAccumulator. Tests read the host's Sent,
 * Pieces, Calls and Messages, and the tracked MouseCol and MouseRow.
 */
#include "input/mouse_reports.h"

#include "input_fakes.h"

#include <gtest/gtest.h>

namespace {

constexpr TShiftState None{};
constexpr TShiftState Shift{true, false, false};
constexpr TShiftState Ctrl{false, true, false};
constexpr TShiftState Alt{false, false, true};
constexpr TShiftState CtrlShift{true, true, false};

// Builds a string from byte values so the raw-byte reports can be written out.
std::string Bytes(std::initializer_list<int> B)
{
    std::string s;
    for (int b : B)
        s += static_cast<char>(b);
    return s;
}

TEST(MouseReport, EveryModeAndEncoding)
{
    struct TRow {
        const char* Name;
        int32_t Mode;
        bool Press;
        TShiftState Mods;
        int32_t Col, Row;
        std::string Want;
    };
    // Mode combines bits as the names pair them: 16 with 1000, 256 with 1006, 4096 with 1015, 1
    // with 9 (272 = 16 + 256). In the plain encoding, column and row are offset by 32, so 10 and 5
    // become 42 and 37. The button byte is 32, plus 3 on release, plus Shift 4, Alt 8, Ctrl 16:
    // Ctrl+Shift press is 52 and its release 55. 1006 keeps button 0 and marks release with 'm'.
    // 1015 writes the button byte in decimal. Mode 9 drops modifiers and releases. 1006 or 1015
    // alone sends nothing.
    const TRow rows[] = {
        {"1000 Ctrl+Shift press", 16, true, CtrlShift, 10, 5, Bytes({27, '[', 'M', 52, 42, 37})},
        {"1000 Ctrl+Shift release", 16, false, CtrlShift, 10, 5, Bytes({27, '[', 'M', 55, 42, 37})},
        {"1000 corner, all modifiers", 16, false, {true, true, true}, 80, 24, Bytes({27, '[', 'M', 63, 112, 56})},
        {"1000+1006 press", 272, true, None, 80, 24, "\x1b[<0;80;24M"},
        {"1000+1006 release", 272, false, None, 80, 24, "\x1b[<0;80;24m"},
        {"1000+1006 Ctrl", 272, true, Ctrl, 3, 4, "\x1b[<16;3;4M"},
        {"1000+1015 Alt press", 4112, true, Alt, 1, 1, "\x1b[40;1;1M"},
        {"1000+1015 Alt release", 4112, false, Alt, 1, 1, "\x1b[43;1;1M"},
        {"9 Shift press, no modifier", 1, true, Shift, 10, 5, Bytes({27, '[', 'M', 32, 42, 37})},
        {"9 release", 1, false, Shift, 10, 5, ""},
        {"9+1006 press", 257, true, Shift, 12, 7, "\x1b[<0;12;7M"},
        {"9+1006 release", 257, false, None, 12, 7, ""},
        {"9+1015 press", 4097, true, Ctrl, 12, 7, "\x1b[32;12;7M"},
        {"9+1015 release", 4097, false, None, 12, 7, ""},
        {"1006 alone", 256, true, None, 1, 1, ""},
        {"1015 alone", 4096, true, None, 1, 1, ""},
        {"off", 0, true, None, 1, 1, ""},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(MouseReport(r.Mode, r.Press, MouseModifierValue(r.Mods), r.Col, r.Row), r.Want);
    }
}

class MouseInput : public ::testing::Test {
protected:
    // Builds a left-button event from Panel1 at pixel X, Y.
    TMouseEvent At(int32_t X, int32_t Y, TShiftState Mods = None, TMouseButton B = TMouseButton::Left)
    {
        TMouseEvent e;
        e.Sender = TMouseSender::Panel1;
        e.SenderName = "Panel1";
        e.Button = B;
        e.Shift = Mods;
        e.X = X;
        e.Y = Y;
        return e;
    }

    TRecordingHost Host;
    // Cells here measure 8 by 16 pixels, which the pixel arithmetic in these tests relies on.
    TMouseScreen Screen{16, 1, 1, 8, 16};
    TMouseInput Mouse{Host};
};

TEST_F(MouseInput, PanelPixelsGiveTheCell)
{
    // X 79 and Y 64 give column 79/8 + 1 = 10 and row 64/16 + 1 = 5.
    Mouse.Panel1MouseDown(At(9 * 8 + 7, 4 * 16), Screen);
    EXPECT_EQ(Host.Sent, Bytes({27, '[', 'M', 32, 42, 37}));
    EXPECT_EQ(Mouse.MouseCol, 10);
    EXPECT_EQ(Mouse.MouseRow, 5);
    // Y 79 is still row 5; a Ctrl+Shift release gives button byte 55.
    Mouse.Panel1MouseUp(At(9 * 8, 4 * 16 + 15, CtrlShift), Screen);
    EXPECT_EQ(Host.Pieces.back(), Bytes({27, '[', 'M', 55, 42, 37}));
    // Less than a cell above or left of the area still counts as cell 1.
    Mouse.Panel1MouseDown(At(-3, -7), Screen);
    EXPECT_EQ(Host.Pieces.back(), Bytes({27, '[', 'M', 32, 33, 33}));
}

TEST_F(MouseInput, OutsideTheCellsSendsNothing)
{
    // 640 and 384 are one past the 80 by 24 area; -9 and -17 are more than a cell out.
    for (auto [x, y] : {std::pair{80 * 8, 0}, {0, 24 * 16}, {-9, 0}, {0, -17}}) {
        Mouse.Panel1MouseUp(At(x, y), Screen);
        EXPECT_EQ(Host.Calls, 0) << x << "," << y;
    }
}

TEST_F(MouseInput, CursorWidgetReportsTheCursorCell)
{
    TMouseEvent e = At(3, 3);
    e.Sender = TMouseSender::VTcursor;
    Screen.MouseMode = 272;
    Screen.CurCol = 81; // a pending wrap counts as column 80
    Screen.CurRow = 24;
    // The cursor widget reports the cursor's cell, not the pixel.
    Mouse.Panel1MouseDown(e, Screen);
    EXPECT_EQ(Host.Sent, "\x1b[<0;80;24M");
}

TEST_F(MouseInput, NothingWithoutTheConditions)
{
    struct TRow {
        const char* Name;
        TMouseButton Button;
        bool Paste;
        int32_t Conn;
        bool Announced;
        int32_t Mode;
        bool CellUpdated;
    };
    // Reports need the left button, no paste, an online port and reports on. An announced transfer
    // still tracks the cell (x 20 gives column 3) but sends nothing.
    const TRow rows[] = {
        {"right button", TMouseButton::Right, false, kConnOpen, false, 16, false},
        {"middle button", TMouseButton::Middle, false, kConnOpen, false, 16, false},
        {"paste running", TMouseButton::Left, true, kConnOpen, false, 16, false},
        {"offline", TMouseButton::Left, false, kConnClosed, false, 16, false},
        {"reports off", TMouseButton::Left, false, kConnOpen, false, 0, false},
        {"transfer announced", TMouseButton::Left, false, kConnOpen, true, 16, true},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        TRecordingHost host;
        TMouseInput mouse{host};
        host.Paste = r.Paste;
        host.Conn = r.Conn;
        host.Announced = r.Announced;
        Screen.MouseMode = r.Mode;
        mouse.Panel1MouseDown(At(20, 20, None, r.Button), Screen);
        mouse.Panel1MouseUp(At(20, 20, None, r.Button), Screen);
        EXPECT_EQ(host.Calls, 0);
        EXPECT_EQ(host.Echo, "");
        EXPECT_EQ(mouse.MouseCol, r.CellUpdated ? 3 : -1);
    }
}

TEST_F(MouseInput, MoveOnlyTracksTheCell)
{
    Host.Conn = kConnClosed;
    // 17/8 + 1 and 33/16 + 1 give cell 3, 3 even offline.
    Mouse.Panel1MouseMove(At(17, 33), Screen);
    EXPECT_EQ(Mouse.MouseCol, 3);
    EXPECT_EQ(Mouse.MouseRow, 3);
    EXPECT_EQ(Host.Calls, 0);
}

TEST_F(MouseInput, UnexpectedSenderWarnsAndKeepsTheCell)
{
    TMouseEvent e = At(0, 0);
    e.Sender = TMouseSender::Other;
    e.SenderName = "Image2";
    Mouse.Panel1MouseDown(e, Screen);
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0], "\r      WARNING: unexpected mouse down event from Image2      \r");
    // With no cell tracked yet, nothing is reported.
    EXPECT_EQ(Host.Calls, 0) << "no cell yet";

    Mouse.Panel1MouseMove(At(8, 16), Screen); // cell 2, 2
    Mouse.Panel1MouseUp(e, Screen);
    EXPECT_EQ(Host.Messages.back(), "\r      WARNING: unexpected mouse up event from Image2      \r");
    // The release byte is 35 = 32 + 3, and cell 2, 2 is sent as 34, 34.
    EXPECT_EQ(Host.Sent, Bytes({27, '[', 'M', 35, 34, 34})) << "the kept cell is reported";
    Mouse.Panel1MouseMove(e, Screen);
    EXPECT_EQ(Host.Messages.back(), "\r      WARNING: unexpected mouse move event from Image2      \r");
}

TEST_F(MouseInput, WheelInFourDirections)
{
    struct TRow {
        TShiftState Mods;
        int32_t Delta;
        std::string Want;
    };
    // One notch is 120. Shift turns it sideways: positive is left, negative is right. Zero sends
    // nothing, and a Ctrl turn of 360 through FormMouseWheel still gives a single Up.
    const TRow rows[] = {
        {None, 120, "\x1b[A"},  {None, -120, "\x1b[B"}, {Shift, 120, "\x1b[D"},
        {Shift, -120, "\x1b[C"}, {None, 0, ""},         {Ctrl, 360, "\x1b[A"},
    };
    for (const TRow& r : rows) {
        Host.Sent.clear();
        EXPECT_TRUE(Mouse.FormMouseWheel(r.Mods, r.Delta));
        EXPECT_EQ(Host.Sent, r.Want) << r.Delta;
    }
}

TEST_F(MouseInput, WheelRespectsTheSendingRuleAndTheSelectView)
{
    Host.Conn = kConnClosed;
    EXPECT_TRUE(Mouse.FormMouseWheel(None, 120));
    EXPECT_EQ(Host.Echo, "") << "no echo offline";
    Host.Conn = kConnOpen;
    Host.Paste = true;
    Mouse.FormMouseWheel(None, 120);
    Host.Paste = false;
    Host.Memo = true;
    // With the select view up, both wheel entries return false and nothing reaches the host.
    EXPECT_FALSE(Mouse.FormMouseWheel(None, 120));
    EXPECT_FALSE(Mouse.WheelTurned(None, 0, 120));
    EXPECT_EQ(Host.Calls, 0);
}

TEST_F(MouseInput, WheelAccumulatesNotches)
{
    // A high-resolution wheel: three eighths of a notch, then the rest.
    EXPECT_TRUE(Mouse.WheelTurned(None, 0, 45));
    Mouse.WheelTurned(None, 0, 45);
    EXPECT_EQ(Host.Calls, 0);
    Mouse.WheelTurned(None, 0, 30);
    EXPECT_EQ(Host.Sent, "\x1b[A");
    // Two notches at once give two sequences.
    Host.Sent.clear();
    Mouse.WheelTurned(None, 0, -240);
    EXPECT_EQ(Host.Sent, "\x1b[B\x1b[B");
    // With Alt the wheel comes sideways and counts the same.
    Host.Sent.clear();
    // With Alt, the horizontal delta counts as the wheel: -120 is Down. With Shift as well, +120
    // is Left.
    Mouse.WheelTurned(Alt, -120, 0);
    Mouse.WheelTurned(TShiftState{true, false, true}, 120, 0);
    EXPECT_EQ(Host.Sent, "\x1b[B\x1b[D");
}

TEST(WheelAccumulator, KeepsTheRestAndRestartsOnReversal)
{
    TWheelAccumulator acc;
    // 100 is kept. -30 reverses and drops it, keeping -30. -90 then reaches -120 for -1. 250 gives
    // 2 and leaves 10.
    EXPECT_EQ(acc.Add(100), 0);
    EXPECT_EQ(acc.Add(-30), 0) << "a reversal drops the partial notch";
    EXPECT_EQ(acc.Add(-90), -1);
    EXPECT_EQ(acc.Add(250), 2);
    EXPECT_EQ(acc.Add(110), 1) << "10 left over from 250";
    EXPECT_EQ(acc.Add(0), 0);
}

} // namespace
