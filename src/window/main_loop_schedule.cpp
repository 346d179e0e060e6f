#include "window/main_loop_schedule.h"

#include "window/status_line.h"

#include <algorithm>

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

std::optional<int64_t> MsToNextVisibleChange(const TRestView& View)
{
    std::optional<int64_t> next;
    auto consider = [&next](std::optional<int64_t> Ms) {
        if (Ms)
            next = next ? std::min(*next, *Ms) : *Ms;
    };
    const int64_t now = static_cast<int64_t>(View.Now);
    // The cursor shows or hides where the phase passes 0 or 2, that is on
    // the clock's half seconds; the modem lines are read on the quarters.
    if (View.CursorBlinks)
        consider(2 * kBlinkPhaseMs - now % (2 * kBlinkPhaseMs));
    if (View.PortOpen)
        consider(kRestModemReadMs - now % kRestModemReadMs);
    if (View.AgesShown) {
        consider(MsToNextAgeStep(static_cast<int64_t>(View.Now - View.LastRxTick)));
        consider(MsToNextAgeStep(static_cast<int64_t>(View.Now - View.LastTxTick)));
    }
    if (View.PassStart) {
        const int64_t age = static_cast<int64_t>(View.Now - *View.PassStart);
        consider(std::max<int64_t>(kSerialBusyMs + 1 - age, 1));
    }
    if (next)
        next = std::max<int64_t>(*next, 1);
    return next;
}
