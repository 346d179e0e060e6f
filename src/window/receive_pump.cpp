#include "window/receive_pump.h"

#include "serial/serial_link.h"
#include "terminal/terminal.h"

int32_t PumpReceived(TSerialLink& Link, TTerminal& Term, TTick TickStart,
                     int64_t BudgetMs, const std::function<bool(uint8_t)>& AfterByte, const TClock& Clock)
{
    TRxRing& ring = Link.RxRing;
    int32_t taken = 0;
    // Line feeds at the bottom of the screen scroll once per pump, not once
    // per line.
    TTerminalBatch batch(Term);
    // One reading of the clock per run the engine takes: the budget's, and
    // the time of the run's bytes.
    for (;;) {
        // Tail is read afresh each time: handling a byte may discard the ring.
        const int32_t tail = ring.Tail.load(std::memory_order_relaxed);
        const int32_t head = ring.Head.load(std::memory_order_acquire);
        if (head == tail)
            break;
        const TTick now = Clock.Now();
        if (static_cast<int64_t>(now - TickStart) >= BudgetMs)
            break;
        // The bytes in one piece from Tail (up to Head or the ring's end);
        // a watch sees each byte before the next is taken.
        const int32_t count = AfterByte ? 1 : (head > tail ? head : TRxRing::Size) - tail;
        const uint8_t first = ring.Data[tail];
        // The first byte is taken before it is handled, and the rest after:
        // only the first can make the engine call out, and whatever that
        // runs may pump or discard the ring itself.
        ring.Tail.store(TRxRing::Next(tail), std::memory_order_release);
        const int32_t fed = Term.FeedRun(&ring.Data[tail], count, now);
        if (fed > 1)
            ring.Tail.store(tail + fed == TRxRing::Size ? 0 : tail + fed, std::memory_order_release);
        taken += fed;
        if (AfterByte && AfterByte(first))
            break;
    }
    return taken;
}
