#pragma once
// When the main loop, resting, must wake next: the moments at which what the
// window shows would change by the clock alone; and when, streaming, it may
// repaint next. Plain arithmetic on ticks; the window gathers the inputs.

#include "common/tick.h"

#include <cstdint>
#include <optional>

// The blink phase changes every 250 ms of the clock; the cursor shows in
// phases 0 and 1 and hides in 2 and 3.
inline constexpr int64_t kBlinkPhaseMs = 250;
// At rest the modem lines of an open port are read at least this often:
// every tick reads them, and the loop wakes for a read this long after its
// last tick at the latest.
inline constexpr int64_t kRestModemReadMs = 250;
// An age text may change this much after its moment, as it did under the
// 15 ms tick, so that it shares a wake with a change due a little later.
// The blink and the worker's turn to busy are shown at their moment.
inline constexpr int64_t kRestShareMs = 15;

// Milliseconds until AgeTextStep(AgeMs) changes; nullopt once the text no
// longer changes (one hour and more).
std::optional<int64_t> MsToNextAgeStep(int64_t AgeMs);

struct TRestView {
    TTick Now = 0;
    bool CursorBlinks = false;  // the cursor is on and no paste hides it
    bool PortOpen = false;      // the modem lines are shown and read each tick
    bool AgesShown = false;     // Label2 and Label3 are visible
    TTick LastRxTick = 0;
    TTick LastTxTick = 0;
    // The start of the worker's current pass while it is in one (it turns
    // busy 300 ms after); nullopt while it waits for work.
    std::optional<TTick> PassStart;
};

// Milliseconds from View.Now to the next wake, at least 1; nullopt when
// nothing changes by the clock. The wake is never after a change is due
// (an age text: kRestShareMs after it) nor before the last change it shows,
// and shows every change due by then: changes close together share a
// wake.
std::optional<int64_t> MsToNextVisibleChange(const TRestView& View);

// The shortest time between two repaints of the terminal area: one frame of
// a screen that refreshes RefreshHz times a second, in whole milliseconds
// rounded up, so that no two repaints fall within one frame. A screen that
// gives no rate counts as 60 Hz.
int64_t FrameMsFor(double RefreshHz);

// Milliseconds from Now until a repaint is due, one frame after the last
// one (LastPaint): 0 when it is due now, never more than a frame.
int64_t MsToFrameDue(TTick Now, TTick LastPaint, int64_t FrameMs);
