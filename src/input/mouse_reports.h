#pragma once
// Mouse and wheel input: left-button presses and releases over the screen
// go out as mouse reports in the encoding the device chose (MouseMode),
// the wheel as cursor-key sequences. Movement is tracked, never reported,
// and nothing is echoed offline.

#include "input/input_host.h"
#include "input/key_codes.h"

#include <cstdint>
#include <string>

// MouseMode bits, set by the VT interpreter.
constexpr int32_t kMouseX10 = 0x0001;     // mode 9: presses only, no modifiers
constexpr int32_t kMouseNormal = 0x0010;  // mode 1000: presses and releases
constexpr int32_t kMouseSgr = 0x0100;     // encoding 1006
constexpr int32_t kMouseUrxvt = 0x1000;   // encoding 1015

// 0, plus 4 for Shift, 8 for Alt, 16 for Ctrl.
int32_t MouseModifierValue(TShiftState Shift);

// The report of a left press or release in a cell (1..80, 1..24); empty for
// a MouseMode without a report (no report mode, or a release in mode 9).
std::string MouseReport(int32_t MouseMode, bool Press, int32_t Modifiers, int32_t Col, int32_t Row);

// One wheel notch: ESC "[A" up, "[B" down; with Shift "[D" for up, "[C"
// for down. Empty for a delta of 0.
std::string WheelSequence(TShiftState Shift, int32_t WheelDelta);

// Turns the wheel's angle deltas into notches of 120 units, so that
// high-resolution wheels and touchpads act like notched wheels.
class TWheelAccumulator {
public:
    static constexpr int32_t kNotch = 120;
    // Adds Delta and gives the whole notches it completes (signed).
    int32_t Add(int32_t Delta);
    void Reset() { Rest = 0; }

private:
    int32_t Rest = 0; // |Rest| < kNotch
};

enum class TMouseSender { Panel1, VTcursor, Other };
enum class TMouseButton { Left, Right, Middle, Other };

struct TMouseEvent {
    TMouseSender Sender = TMouseSender::Panel1;
    std::string SenderName; // named in the warning about an unexpected sender
    TMouseButton Button = TMouseButton::Left;
    TShiftState Shift;
    int32_t X = 0; // pixels relative to Sender
    int32_t Y = 0;
};

// The terminal's state the mouse handlers read, taken at each event.
struct TMouseScreen {
    int32_t MouseMode = 0;
    int32_t CurCol = 1; // 81 = a wrap is pending
    int32_t CurRow = 1;
    int32_t CellW = 8;
    int32_t CellH = 16;
};

class TMouseInput {
public:
    explicit TMouseInput(TInputHost& Host) : Host(Host) {}

    void Panel1MouseMove(const TMouseEvent& E, const TMouseScreen& S);
    void Panel1MouseDown(const TMouseEvent& E, const TMouseScreen& S);
    void Panel1MouseUp(const TMouseEvent& E, const TMouseScreen& S);

    // One wheel event with the delta's sign; one sequence whatever its size.
    // False while the select-and-copy view is up (the event is not handled).
    bool FormMouseWheel(TShiftState Shift, int32_t WheelDelta);
    // A Qt wheel event: accumulates AngleX when Alt is held (Qt turns Alt+wheel
    // sideways), else AngleY, and sends one sequence per whole notch.
    bool WheelTurned(TShiftState Shift, int32_t AngleX, int32_t AngleY);

    // The cell under the mouse as last determined; -1 before any event.
    int32_t MouseCol = -1;
    int32_t MouseRow = -1;

private:
    // False for an unexpected sender (after the warning); the cell is kept.
    bool DetermineCell(const TMouseEvent& E, const TMouseScreen& S, const char* What);
    void PressOrRelease(const TMouseEvent& E, const TMouseScreen& S, bool Press);
    void Send(const std::string& Bytes);

    TInputHost& Host;
    TWheelAccumulator Wheel;
};
