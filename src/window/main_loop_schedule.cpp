#include "window/main_loop_schedule.h"

#include "common/port_state.h"
#include "window/status_line.h"

#include <algorithm>
#include <array>
#include <cmath>

std::optional<int64_t> MsToNextAgeStep(int64_t AgeMs)
{
    // A tick in the future reads as age 0 until it is 100 ms old.
    if (AgeMs < 0)
        return 100 - AgeMs;
    if (AgeMs < 60000)
        return 100 - AgeMs % 100;
    if (AgeMs < 3600000)
        return 1000 - AgeMs % 1000;
    return std::nullopt;
}

bool MainLoopUnderWay(const TLoopSnapshot& L)
{
    auto recent = [&](TTick Stamp, int64_t WithinMs) { return static_cast<int64_t>(L.Now - Stamp) < WithinMs; };
    const bool logoWrong = (L.AppActive && !L.DialogOpen) == L.LogoShown;
    return L.RxWaiting || recent(L.LastRxTick, kRecentRxMs) || L.PasteRunning || L.TransferPending ||
           L.TransferAnnounced || L.TransferRunning || L.FadeInActive || L.BellPopUpShown || L.Hold ||
           L.WatchOpen || L.ScrollUpActive || recent(L.LastKeyTick, kRecentInputMs) ||
           recent(L.LastInputTick, kRecentInputMs) || L.SerialBusy || L.CursorMoved || L.PaintDeferred ||
           logoWrong || L.ShownConnState != L.ConnState;
}

TLoopDecision DecideMainLoop(const TLoopSnapshot& Loop)
{
    if (MainLoopUnderWay(Loop))
        return {true, std::nullopt};
    return {false, MsToNextVisibleChange(Loop)};
}

std::optional<int64_t> MsToNextVisibleChange(const TLoopSnapshot& View)
{
    // Each change is due at some moment and must be shown by its latest;
    // the wake comes at the earliest of the latest moments, then as late
    // as the changes due by then allow, so that none is shown early.
    constexpr int64_t kAnyTime = -1;
    struct TChange {
        int64_t Due; // kAnyTime: whenever the loop wakes before Latest
        int64_t Latest;
    };
    std::array<TChange, 5> changes{};
    size_t count = 0;
    auto at = [&](std::optional<int64_t> Ms, int64_t Slack) {
        if (Ms)
            changes[count++] = {*Ms, *Ms + Slack};
    };
    const int64_t now = static_cast<int64_t>(View.Now);
    // The cursor shows or hides where the phase passes 0 or 2, that is on
    // the clock's half seconds; one shown for a move in a hiding phase
    // hides where that phase ends.
    if (View.CursorBlinks) {
        const int64_t period = View.CursorShownOffPhase ? kBlinkPhaseMs : 2 * kBlinkPhaseMs;
        at(period - now % period, 0);
    }
    // The modem lines, read by every tick, may be read at any wake before
    // the next read is due.
    if (View.ConnState == kConnOpen)
        changes[count++] = {kAnyTime, kRestModemReadMs};
    if (View.AgesShown) {
        at(MsToNextAgeStep(static_cast<int64_t>(View.Now - View.LastRxTick)), kRestShareMs);
        at(MsToNextAgeStep(static_cast<int64_t>(View.Now - View.LastTxTick)), kRestShareMs);
    }
    if (View.PassStart) {
        const int64_t age = static_cast<int64_t>(View.Now - *View.PassStart);
        at(std::max<int64_t>(kSerialBusyMs + 1 - age, 1), 0);
    }
    if (count == 0)
        return std::nullopt;
    int64_t latest = changes[0].Latest;
    for (size_t i = 1; i < count; ++i)
        latest = std::min(latest, changes[i].Latest);
    int64_t wake = kAnyTime;
    for (size_t i = 0; i < count; ++i)
        if (changes[i].Due <= latest)
            wake = std::max(wake, changes[i].Due);
    return std::max<int64_t>(wake == kAnyTime ? latest : wake, 1);
}

int64_t FrameMsFor(double RefreshHz)
{
    const double hz = RefreshHz > 1.0 ? RefreshHz : 60.0;
    return static_cast<int64_t>(std::ceil(1000.0 / hz));
}

int64_t MsToFrameDue(TTick Now, TTick LastPaint, int64_t FrameMs)
{
    const int64_t since = static_cast<int64_t>(Now - LastPaint);
    return std::clamp<int64_t>(FrameMs - since, 0, FrameMs);
}
