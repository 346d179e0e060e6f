#include "window/receive_pump.h"

#include "serial/serial_link.h"
#include "terminal/terminal.h"

#include <string_view>

namespace {

constexpr uint8_t kEnq = 5;
constexpr char kAck[] = "\x06";
constexpr size_t kWatchKeep = 31;
// Printable bytes shown between two readings of the clock at most.
constexpr int32_t kPlainRun = 32;

} // namespace

int32_t PumpReceived(TSerialLink& Link, TTerminal& Term, TTick TickStart,
                     int64_t BudgetMs, const std::function<bool(uint8_t)>& AfterByte, const TClock& Clock)
{
    TRxRing& ring = Link.RxRing;
    int32_t taken = 0;
    // Line feeds at the bottom of the screen scroll once per pump, not once
    // per line.
    TTerminalBatch batch(Term);
    // The budget's reading of the clock is also the time of the byte fed
    // after it, so an escape sequence that byte completes is stamped
    // without reading the clock again. Only the real clock's reading will
    // do: the stamp's readers (the status line, the paste feeder) compare
    // it with the real clock.
    const bool realClock = &Clock == &TClock::Real();
    struct TFedTickClear {
        TTerminal& Term;
        ~TFedTickClear() { Term.FedTick = 0; }
    } fedTickClear{Term};
    // Reading the clock costs more than showing a printable byte, so a run
    // of them shares one reading: at most kPlainRun of them, a few dozen
    // nanoseconds each, go by on a reading. Every other byte gets a reading
    // of its own, and with it the byte that completes an escape sequence.
    TTick now = 0;
    int32_t plainRun = kPlainRun; // the first byte reads the clock
    for (;;) {
        // Tail is read afresh each time: handling a byte may discard the ring.
        const int32_t tail = ring.Tail.load(std::memory_order_relaxed);
        if (ring.Head.load(std::memory_order_acquire) == tail)
            break;
        const uint8_t b = ring.Data[tail];
        const bool plain = b >= 32 && b < 127 && !Term.Vt.InEscape && !Term.Gfx.Collecting();
        if (!plain || plainRun >= kPlainRun) {
            now = Clock.Now();
            plainRun = 0;
        }
        ++plainRun;
        if (static_cast<int64_t>(now - TickStart) >= BudgetMs)
            break;
        ring.Tail.store(TRxRing::Next(tail), std::memory_order_release);
        ++taken;
        if (b == kEnq) {
            Term.Host.SendReply(std::string_view(kAck, 1));
        } else {
            if (realClock)
                Term.FedTick = now;
            Term.Feed(b);
        }
        if (AfterByte && AfterByte(b))
            break;
    }
    return taken;
}

bool XModemWatchByte(uint8_t B, std::string& Text, bool& ReceiveSeen, bool& SendSeen)
{
    if (B == 10 || B == 13 || (B >= 32 && B <= 126)) {
        if (Text.size() >= kWatchKeep)
            Text.erase(0, Text.size() - kWatchKeep + 1);
        Text.push_back(static_cast<char>(B));
    }
    if (Text.find("XMODEM RECEIVE\r\n") != std::string::npos)
        ReceiveSeen = true;
    if (Text.find("XMODEM SEND\r\n") != std::string::npos)
        SendSeen = true;
    const bool pending = ReceiveSeen || SendSeen;
    if (pending)
        Text.clear();
    return pending;
}
