/*
 * Turns left-button events over the screen into device mouse reports, and wheel turns into
 * cursor-key sequences. A press or release first maps the event to a 1-based cell, from pixels and
 * the cell size or from the VT cursor; movement only updates that cell. The event is dropped
 * offline, during a paste, with mouse mode off, or outside the screen. MouseReport then picks the
 * encoding from the mode bits. Wheel angles pass through TWheelAccumulator, and each whole notch
 * goes out as one sequence. Every string leaves through Send.
 */
#include "input/mouse_reports.h"

#include "common/message_text.h"
#include "common/port_state.h"
#include "common/screen_size.h"

#include <cstdlib>

int32_t MouseModifierValue(TShiftState Shift)
{
    // Example: Shift+Ctrl gives 4 + 16 = 20; in normal mode a press adds this to 32 for a button
    // byte of 52.
    return (Shift.Shift ? 4 : 0) + (Shift.Alt ? 8 : 0) + (Shift.Ctrl ? 16 : 0);
}

std::string MouseReport(int32_t MouseMode, bool Press, int32_t Modifiers, int32_t Col, int32_t Row)
{
    const std::string esc = "\x1b";
    const std::string col = std::to_string(Col);
    const std::string row = std::to_string(Row);
    // The byte forms stay below 128: column 80 + 32, row 24 + 32, 35 + 28.
    auto byte = [](int32_t V) { return std::string(1, static_cast<char>(V)); };
    switch (MouseMode) {
    case kMouseX10:
        return Press ? esc + "[M" + byte(32) + byte(32 + Col) + byte(32 + Row) : "";
    case kMouseNormal:
        // A release is button code 3, sent as 35. A Ctrl press in cell 1,1 gives ESC [M, then byte
        // 48, then 33 twice.
        return esc + "[M" + byte((Press ? 32 : 35) + Modifiers) + byte(32 + Col) + byte(32 + Row);
    case kMouseX10 | kMouseSgr:
        return Press ? esc + "[<0;" + col + ";" + row + "M" : "";
    case kMouseNormal | kMouseSgr:
        // SGR keeps the button value 0 plus modifiers for both edges and marks a release by the
        // final m instead.
        return esc + "[<" + std::to_string(Modifiers) + ";" + col + ";" + row + (Press ? "M" : "m");
    case kMouseX10 | kMouseUrxvt:
        return Press ? esc + "[32;" + col + ";" + row + "M" : "";
    case kMouseNormal | kMouseUrxvt:
        return esc + "[" + std::to_string((Press ? 32 : 35) + Modifiers) + ";" + col + ";" + row + "M";
    default:
        return "";
    }
}

std::string WheelSequence(TShiftState Shift, int32_t WheelDelta)
{
    if (WheelDelta == 0)
        return "";
    if (Shift.Shift)
        return WheelDelta > 0 ? "\x1b[D" : "\x1b[C";
    return WheelDelta > 0 ? "\x1b[A" : "\x1b[B";
}

int32_t TWheelAccumulator::Add(int32_t Delta)
{
    // A turn against the direction of a partial notch starts afresh, so a
    // touchpad that wavers does not fire a notch the other way.
    if ((Rest > 0 && Delta < 0) || (Rest < 0 && Delta > 0))
        Rest = 0;
    // Summed in 64 bits so a large delta cannot overflow. Division truncates toward zero, so Rest
    // keeps the turn's sign. With Rest 100 and Delta 50, total 150 gives one notch and Rest 30.
    // With Rest 0 and Delta -130, it gives -1 and Rest -10.
    const int64_t total = static_cast<int64_t>(Rest) + Delta;
    const int64_t notches = total / kNotch;
    Rest = static_cast<int32_t>(total % kNotch);
    return static_cast<int32_t>(notches);
}

bool TMouseInput::DetermineCell(const TMouseEvent& E, const TMouseScreen& S, const char* What)
{
    switch (E.Sender) {
    case TMouseSender::VTcursor:
        // A pending wrap leaves the cursor column at 81; clamping keeps the report inside the
        // screen.
        MouseCol = S.CurCol > kScreenCols ? kScreenCols : S.CurCol;
        MouseRow = S.CurRow;
        return true;
    case TMouseSender::Panel1:
        // A zero cell size never comes from a measured font; it would only
        // mean "no cell", never a division fault.
        if (S.CellW <= 0 || S.CellH <= 0) {
            MouseCol = MouseRow = -1;
            return true;
        }
        // Pixel to cell: with 8-pixel cells, x 0 to 7 is column 1 and x 8 is column 2.
        MouseCol = E.X / S.CellW + 1;
        MouseRow = E.Y / S.CellH + 1;
        return true;
    default:
        Host.ShowMessage(MessageText({std::string("WARNING: unexpected mouse ") + What + " event from " + E.SenderName}));
        return false;
    }
}

void TMouseInput::Panel1MouseMove(const TMouseEvent& E, const TMouseScreen& S)
{
    DetermineCell(E, S, "move");
}

void TMouseInput::Panel1MouseDown(const TMouseEvent& E, const TMouseScreen& S)
{
    PressOrRelease(E, S, true);
}

void TMouseInput::Panel1MouseUp(const TMouseEvent& E, const TMouseScreen& S)
{
    PressOrRelease(E, S, false);
}

void TMouseInput::PressOrRelease(const TMouseEvent& E, const TMouseScreen& S, bool Press)
{
    if (Host.ConnState() != kConnOpen || S.MouseMode <= 0 || E.Button != TMouseButton::Left || Host.PasteRunning())
        return;
    DetermineCell(E, S, Press ? "down" : "up");
    // The -1 cell of a zero cell size fails this test, so it sends nothing.
    if (MouseCol < 1 || MouseCol > kScreenCols || MouseRow < 1 || MouseRow > kScreenRows)
        return;
    Send(MouseReport(S.MouseMode, Press, MouseModifierValue(E.Shift), MouseCol, MouseRow));
}

bool TMouseInput::FormMouseWheel(TShiftState Shift, int32_t WheelDelta)
{
    if (Host.MemoVisible())
        return false;
    Send(WheelSequence(Shift, WheelDelta));
    return true;
}

bool TMouseInput::WheelTurned(TShiftState Shift, int32_t AngleX, int32_t AngleY)
{
    if (Host.MemoVisible())
        return false;
    const int32_t notches = Wheel.Add(Shift.Alt ? AngleX : AngleY);
    // Each notch passes a full-notch delta, since WheelSequence looks only at the sign. Three
    // notches thus give three sequences.
    for (int32_t i = 0; i < std::abs(notches); ++i)
        FormMouseWheel(Shift, notches > 0 ? TWheelAccumulator::kNotch : -TWheelAccumulator::kNotch);
    return true;
}

void TMouseInput::Send(const std::string& Bytes)
{
    // The empty string of a mode-9 release, a zero delta or an unknown mode stops here.
    if (Host.PasteRunning() || Bytes.empty() || Host.ConnState() != kConnOpen || Host.TransferAnnounced())
        return;
    Host.TxQueueStr(TShortBytes(Bytes));
}
