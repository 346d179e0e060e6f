#include "transfer/paste_feeder.h"

#include "common/text_convert.h"
#include "serial/serial_link.h"
#include "transfer/send_text.h"

#include <limits>

namespace {

constexpr uint8_t CR = 13;
// Character mode lasts this long after an executed escape sequence: the
// device is drawing a full-screen editor and takes keys one at a time.
constexpr int64_t kEscHoldMs = 1000;
// After a CR in character mode: the CR's age and the line's quiet time.
constexpr int64_t kAfterCRMs = 300;
// In line mode, a device quiet this long will not echo any more.
constexpr int64_t kQuietMs = 180;
constexpr int32_t kBurst = 80;
// Above this speed a burst is halved so that the device's input buffer keeps
// up with a line arriving at full speed.
constexpr int32_t kFastBaud = 120001;
constexpr int32_t kFastBurst = 40;

} // namespace

bool StartPaste(TPasteState& State, std::string Text)
{
    if (State.Pos != 0)
        return false;
    PrepareSendText(Text, true, false);
    if (Text.empty() || Text.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    State.Len = static_cast<int32_t>(Text.size());
    State.Buf = std::move(Text);
    State.Pos = 1;
    return true;
}

bool StartPasteFile(TPasteState& State, const std::string& Path)
{
    if (State.Pos != 0)
        return false;
    std::string raw;
    if (!ReadWholeFile(Path, raw))
        return false;
    return StartPaste(State, TextAsLines(raw));
}

bool TSerialPasteLink::TxQueueStr(const TShortBytes& S) { return Link.TxQueueStr(S); }

int32_t TSerialPasteLink::ConnState() const { return Link.ConnState.load(std::memory_order_acquire); }

int32_t TSerialPasteLink::ConnBaud() const { return Link.ConnBaud; }

std::atomic<int32_t>& TSerialPasteLink::PasteLines() { return Link.PasteLines; }

TTick TSerialPasteLink::LastRxTick() const { return Link.LastRxTick.load(); }

TPasteFeeder::TPasteFeeder(TPasteState& State, TPasteLink& Link, const TClock& Clock)
    : State(State), Link(Link), Clock(Clock)
{
}

int32_t TPasteFeeder::Tick(int32_t Interval)
{
    if (State.Pos == 0 && Interval != kIdleInterval)
        Interval = kIdleInterval;
    // Repeated while the first byte has not been accepted, so the pacing
    // counts from the first byte that actually goes out.
    if (State.Pos == 1) {
        Interval = kPasteInterval;
        PasteStartTick = Clock.Now();
        PasteLastSendTick = PasteStartTick;
        Link.LastEscTick() = PasteStartTick;
        PasteAfterCR = false;
        Link.PasteLines().store(0);
    }
    const int32_t conn = Link.ConnState();
    if ((State.Pos != 0 && conn == kConnClosed) || State.Pos > State.Len ||
        static_cast<size_t>(State.Len) > State.Buf.size())
        State.Cancel();
    if (State.Pos == 0 || conn != kConnOpen)
        return Interval;

    if (Clock.ElapsedMs(Link.LastEscTick()) <= kEscHoldMs)
        CharacterMode();
    else
        LineMode();
    return Interval;
}

void TPasteFeeder::CharacterMode()
{
    if (PasteAfterCR && (Clock.ElapsedMs(PasteCRTick) < kAfterCRMs ||
                         Clock.ElapsedMs(Link.LastRxTick()) < kAfterCRMs))
        return;
    const uint8_t ch = static_cast<uint8_t>(State.Buf[State.Pos - 1]);
    PasteAfterCR = (ch == CR);
    if (PasteAfterCR)
        PasteCRTick = Clock.Now();
    TShortBytes one;
    one.Append(ch);
    if (Link.TxQueueStr(one))
        ++State.Pos;
    PasteLastSendTick = Clock.Now();
}

void TPasteFeeder::LineMode()
{
    if (Clock.ElapsedMs(Link.LastRxTick()) > kQuietMs)
        Link.PasteLines().store(0);
    if (Link.PasteLines().load() >= 1)
        return;
    const int32_t limit = Link.ConnBaud() >= kFastBaud ? kFastBurst : kBurst;
    TShortBytes burst;
    int32_t i = State.Pos;
    uint8_t ch = 0;
    do {
        ch = static_cast<uint8_t>(State.Buf[i - 1]);
        if (ch == CR)
            Link.PasteLines().fetch_add(1);
        burst.Append(ch);
        ++i;
    } while (i <= State.Len && ch >= 32 && burst.Length() < limit);
    if (Link.TxQueueStr(burst))
        State.Pos = i;
    PasteLastSendTick = Clock.Now();
}
