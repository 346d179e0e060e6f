// Megabytes through both rings with the real worker on one side and a
// consumer or producer on the other, over many wrap-arounds of each ring.
// Run under ThreadSanitizer as well, where the orderings are checked.

#include "serial/serial_link.h"
#include "serial/serial_worker.h"
#include "serial/pty_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(RingStress, ReceivedMegabytesArriveWholeAndInOrder)
{
    TPtyDevice device;
    ASSERT_TRUE(device.Ok());
    TErrorMailbox errors;
    TSerialLink link(errors);
    TSerialThread worker(link);
    link.OpenPort(device.SlavePath, 460800, 8, 0, 1);
    ASSERT_EQ(link.ConnState.load(), kConnOpen);

    constexpr size_t kTotal = 4u << 20;  // 16 trips round the receive ring
    // The device keeps at most this much ahead of the consumer: a pty can
    // hand the worker more in one pass than the ring holds, and a full ring
    // drops bytes by design. Loss here would be the rings' fault alone.
    constexpr size_t kLead = 96u << 10;
    constexpr size_t kBlock = 8u << 10;
    const std::string sent = Pattern(kTotal, 3);
    std::atomic<size_t> consumed{0};
    bool fed = true;
    std::thread feeder([&] {
        for (size_t at = 0; at < kTotal && fed; at += kBlock) {
            if (!WaitUntil([&] { return at - consumed.load() < kLead; }, 10000))
                fed = false;
            fed = fed && device.Send(sent.substr(at, kBlock));
        }
    });

    // Drains as the receive pump does: everything that waits, then a nap.
    std::string got;
    got.reserve(kTotal);
    TRxRing& ring = link.RxRing;
    const TTick start = NowTick();
    while (got.size() < kTotal && ElapsedMs(start) < 30000) {
        const int32_t head = ring.Head.load(std::memory_order_acquire);
        int32_t tail = ring.Tail.load(std::memory_order_relaxed);
        while (tail != head) {
            got += static_cast<char>(ring.Data[tail]);
            tail = TRxRing::Next(tail);
        }
        ring.Tail.store(tail, std::memory_order_release);
        consumed.store(got.size());
        SleepMs(2);
    }
    feeder.join();
    EXPECT_TRUE(fed);
    EXPECT_EQ(link.ConnState.load(), kConnOpen);
    link.ClosePort();

    ASSERT_EQ(got.size(), kTotal);
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(errors.PendingCode(), 0);
}

TEST(RingStress, QueuedMegabyteLeavesWholeAndInOrder)
{
    TPtyDevice device;
    ASSERT_TRUE(device.Ok());
    TErrorMailbox errors;
    TSerialLink link(errors);
    TSerialThread worker(link);
    link.OpenPort(device.SlavePath, 460800, 8, 0, 1);
    ASSERT_EQ(link.ConnState.load(), kConnOpen);

    constexpr size_t kTotal = 1u << 20;  // 64 trips round the transmit ring
    const std::string sent = Pattern(kTotal, 5);
    std::string got;
    std::thread reader([&] { got = device.Receive(kTotal, 5000); });

    // A producer that fills every free slot, far beyond what the queueing
    // rule would let wait, to keep the worker's copy busy at the ring's end.
    TTxRing& ring = link.TxRing;
    size_t at = 0;
    const TTick start = NowTick();
    while (at < kTotal && ElapsedMs(start) < 60000) {
        int32_t head = ring.Head.load(std::memory_order_relaxed);
        const int32_t tail = ring.Tail.load(std::memory_order_acquire);
        while (at < kTotal && TTxRing::Next(head) != tail) {
            ring.Data[head] = static_cast<uint8_t>(sent[at++]);
            head = TTxRing::Next(head);
        }
        ring.Head.store(head, std::memory_order_release);
        link.WakeWorker(); // as TxQueueStr does
        SleepMs(1);
    }
    reader.join();
    link.ClosePort();

    ASSERT_EQ(got.size(), kTotal);
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(errors.PendingCode(), 0);
}

} // namespace
