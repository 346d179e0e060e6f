#pragma once
// The receive pump: moves what the serial worker left in the receive ring
// into the terminal engine, within a time budget per main loop tick. The
// window's tick and the replay tool's device mode both run it.

#include "common/tick.h"

#include <cstdint>
#include <functional>

class TSerialLink;
class TTerminal;

// Milliseconds of one tick the pump may use, counted from the tick's start,
// so the earlier steps of the tick are part of it.
inline constexpr int64_t kPumpBudgetMs = 30;

// Takes bytes from Link.RxRing while ElapsedMs(TickStart) < BudgetMs and the
// ring holds any, in the runs Term.FeedRun takes on one reading of Clock (a
// byte once taken is always finished), so a budget used up on arrival takes
// nothing. AfterByte, when given, sees every taken byte once it was handled
// and ends the pump by returning true; bytes then go one at a time. Returns
// the number of bytes taken.
int32_t PumpReceived(TSerialLink& Link, TTerminal& Term, TTick TickStart,
                     int64_t BudgetMs = kPumpBudgetMs, const std::function<bool(uint8_t)>& AfterByte = {},
                     const TClock& Clock = TClock::Real());
