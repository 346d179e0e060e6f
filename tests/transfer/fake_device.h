#pragma once
// A scripted device behind the XModem link: what the transfer sends is
// recorded and handed to a script, which queues the device's answers to
// arrive after the line time of what it just received.

#include "common/tick.h"
#include "support/fake_clock.h"
#include "transfer/xmodem.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

class TFakeDevice : public TXModemLink {
public:
    TFakeDevice(TFakeClock& Clock, int32_t BaudRate = 115200) : BaudRate(BaudRate), Clock(Clock) {}

    // The device's reaction to each string the transfer queues.
    std::function<void(std::string_view Bytes)> OnSend;
    // Runs at the start of every wait, as the GUI events do in the program.
    std::function<void()> OnWait;

    // Queues the device's bytes: the first after the line time of the last
    // string received plus LatencyMs, the rest one character time apart.
    void Reply(std::string_view Bytes, int64_t LatencyMs = 2);
    // Queues bytes that arrive at a given time, each GapUs apart.
    void ReplyAt(TTick AtMs, std::string_view Bytes, int64_t GapUs);

    std::string Sent;
    bool IsOnline = true;
    int32_t BaudRate;

    bool Send(std::string_view Bytes) override;
    bool GetRxByte(uint8_t& B, int64_t TimeoutMs) override;
    bool WaitForByte(uint8_t B, int64_t TimeoutMs) override;
    void DiscardRx() override;
    int32_t Baud() const override { return BaudRate; }
    bool Online() const override { return IsOnline; }

    // Bytes the device has sent, or is still to send, that no read or discard
    // took: all of them would reach the screen after the transfer.
    size_t Pending() const { return Rx.size(); }
    // Those of them that have arrived by now.
    size_t Arrived() const
    {
        return static_cast<size_t>(
            std::count_if(Rx.begin(), Rx.end(), [this](const TRx& R) { return R.AtUs <= NowUs(); }));
    }

    // Microseconds of one 10-bit character on the line.
    int64_t CharUs() const { return BaudRate > 0 ? 10'000'000 / BaudRate : 0; }

private:
    struct TRx {
        int64_t AtUs;
        uint8_t B;
    };
    bool Take(uint8_t& B, int64_t TimeoutMs);
    int64_t NowUs() const { return static_cast<int64_t>(Clock.T) * 1000; }

    TFakeClock& Clock;
    std::deque<TRx> Rx;
    int64_t LastSentDoneUs = 0;  // when the last string received is fully on the device's side
};

inline bool TFakeDevice::Send(std::string_view Bytes)
{
    Sent.append(Bytes);
    LastSentDoneUs = NowUs() + static_cast<int64_t>(Bytes.size()) * CharUs();
    if (OnSend)
        OnSend(Bytes);
    return true;
}

inline void TFakeDevice::Reply(std::string_view Bytes, int64_t LatencyMs)
{
    int64_t at = std::max(LastSentDoneUs, NowUs()) + LatencyMs * 1000;
    if (!Rx.empty())
        at = std::max(at, Rx.back().AtUs);
    for (char c : Bytes) {
        at += CharUs();
        Rx.push_back({at, static_cast<uint8_t>(c)});
    }
}

inline void TFakeDevice::ReplyAt(TTick AtMs, std::string_view Bytes, int64_t GapUs)
{
    int64_t at = static_cast<int64_t>(AtMs) * 1000;
    for (char c : Bytes) {
        Rx.push_back({at, static_cast<uint8_t>(c)});
        at += GapUs;
    }
}

inline bool TFakeDevice::Take(uint8_t& B, int64_t TimeoutMs)
{
    if (!Rx.empty() && Rx.front().AtUs <= NowUs() + TimeoutMs * 1000) {
        const int64_t atMs = (Rx.front().AtUs + 999) / 1000;
        if (atMs > static_cast<int64_t>(Clock.T))
            Clock.T = static_cast<TTick>(atMs);
        B = Rx.front().B;
        Rx.pop_front();
        return true;
    }
    return false;
}

inline bool TFakeDevice::GetRxByte(uint8_t& B, int64_t TimeoutMs)
{
    if (OnWait)
        OnWait();
    B = 0;
    if (Take(B, TimeoutMs))
        return true;
    if (TimeoutMs > 0)
        Clock.Advance(TimeoutMs + 1);
    return false;
}

inline bool TFakeDevice::WaitForByte(uint8_t B, int64_t TimeoutMs)
{
    if (OnWait)
        OnWait();
    const TTick start = Clock.T;
    uint8_t x = 0;
    while (Take(x, TimeoutMs - static_cast<int64_t>(Clock.T - start))) {
        if (x == B)
            return true;
    }
    Clock.T = start + static_cast<TTick>(TimeoutMs) + 1;
    return false;
}

inline void TFakeDevice::DiscardRx()
{
    while (!Rx.empty() && Rx.front().AtUs <= NowUs())
        Rx.pop_front();
}
