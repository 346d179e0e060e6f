#pragma once
// The main loop's decisions: whether anything is under way that needs the
// 15 ms tick; if not, when the resting loop must wake next, at the moments
// at which what the window shows would change by the clock alone; and
// when, streaming, it may repaint next. Plain arithmetic on ticks: the
// first two decide on one snapshot of the program's state, which the window
// takes in one place; the frame's on the tick of the last repaint.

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

// The tick keeps running this long after the last received bytes, so that a
// stream is taken tick by tick rather than each piece waking the loop, and
// this long after the last key, button or wheel event.
inline constexpr int64_t kRecentRxMs = 100;
inline constexpr int64_t kRecentInputMs = 1000;

// While the application has not been idle for this long, every second tick
// does nothing.
inline constexpr int64_t kBusyAppMs = 100;

// What the main loop decides on after a tick, read once by the window.
struct TLoopSnapshot {
    TTick Now = 0;

    // --- under way: the 15 ms tick runs while any of these holds
    bool RxWaiting = false;         // bytes wait in the receive ring
    TTick LastRxTick = 0;           // (kRecentRxMs)
    bool PasteRunning = false;
    bool TransferPending = false;   // announced, waiting for the transfer timer
    bool TransferAnnounced = false; // the pump waits for the transfer
    bool TransferRunning = false;
    bool FadeInActive = false;
    bool BellPopUpShown = false;    // counted down by the ticks
    bool Hold = false;              // the online lamp flashes
    bool WatchOpen = false;         // the announcement watch counts down
    bool ScrollUpActive = false;
    TTick LastKeyTick = 0;          // (kRecentInputMs)
    TTick LastInputTick = 0;        // key, button or wheel (kRecentInputMs)
    bool SerialBusy = false;        // the worker looks stuck
    bool CursorMoved = false;       // not yet shown
    bool PaintDeferred = false;     // a repaint waits for its frame
    // The logo shows while the application is inactive or a dialog is up.
    bool AppActive = false;
    bool DialogOpen = false;
    bool LogoShown = false;
    // The titles follow the port's state.
    int32_t ConnState = 0;
    int32_t ShownConnState = -1;

    // --- at rest: what changes by the clock alone
    bool CursorBlinks = false;      // the cursor is on and no paste hides it
    // The cursor block shows in a phase that hides it (it moved there): it
    // hides at the next phase.
    bool CursorShownOffPhase = false;
    bool AgesShown = false;         // Label2 and Label3 are visible
    TTick LastTxTick = 0;
    // The start of the worker's current pass while it is in one (it turns
    // busy 300 ms after); nullopt while it waits for work.
    std::optional<TTick> PassStart;
};

// Something the 15 ms tick is needed for.
bool MainLoopUnderWay(const TLoopSnapshot& Loop);

// Milliseconds from Loop.Now to the next wake at rest, at least 1; nullopt
// when nothing changes by the clock. The wake is never after a change is
// due (an age text: kRestShareMs after it) nor before the last change it
// shows, and shows every change due by then: changes close together share
// a wake. An open port's modem lines are read at every tick, so the loop
// wakes for them at least every kRestModemReadMs.
std::optional<int64_t> MsToNextVisibleChange(const TLoopSnapshot& Loop);

// After a tick: the loop goes on ticking, or rests until WakeMs (none: until
// bytes, input or activation wake it).
struct TLoopDecision {
    bool Tick = false;
    std::optional<int64_t> WakeMs;
};
TLoopDecision DecideMainLoop(const TLoopSnapshot& Loop);

// The shortest time between two repaints of the terminal area: one frame of
// a screen that refreshes RefreshHz times a second, in whole milliseconds
// rounded up, so that no two repaints fall within one frame. A screen that
// gives no rate counts as 60 Hz.
int64_t FrameMsFor(double RefreshHz);

// Milliseconds from Now until a repaint is due, one frame after the last
// one (LastPaint): 0 when it is due now, never more than a frame.
int64_t MsToFrameDue(TTick Now, TTick LastPaint, int64_t FrameMs);
