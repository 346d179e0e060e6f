#pragma once
// A single-producer, single-consumer byte ring without locks. Each index has
// one writing thread; an element is written before the index that publishes
// it (release) and read after that index is loaded (acquire). One slot always
// stays free, so Head = Tail means empty.

#include <array>
#include <atomic>
#include <cstdint>

template <int32_t N>
struct TByteRing {
    static constexpr int32_t Size = N;

    std::array<uint8_t, N> Data{};
    std::atomic<int32_t> Head{0}; // next slot to write; producer only
    std::atomic<int32_t> Tail{0}; // next byte to read; consumer only

    static constexpr int32_t Next(int32_t I) { return I + 1 == N ? 0 : I + 1; }

    // Bytes waiting, as seen from any thread (a snapshot).
    int32_t Waiting() const
    {
        int32_t d = Head.load(std::memory_order_acquire) - Tail.load(std::memory_order_acquire);
        return d < 0 ? d + N : d;
    }
    bool IsEmpty() const
    {
        return Head.load(std::memory_order_acquire) == Tail.load(std::memory_order_acquire);
    }
};

// Several seconds of the fastest line: the GUI thread may fall behind for
// that long without loss (262,143 bytes last 5.7 s at 460,800 baud).
constexpr int32_t kRxRingSize = 262144;
// Far more than the at most 525 bytes the queueing rule lets wait.
constexpr int32_t kTxRingSize = 16384;

using TRxRing = TByteRing<kRxRingSize>;
using TTxRing = TByteRing<kTxRingSize>;
