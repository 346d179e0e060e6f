// The worker's wake-up: WakeWorker signals the descriptor once per wake-up
// the worker has not taken, TakeWorkerWake takes it. A wake-up that falls
// into the worker's taking must never be swallowed, or the worker sleeps in
// its poll for good and cannot even be stopped. Each test wakes again the
// moment the previous wake-up is taken, which is when one can be lost.

#include "serial/serial_link.h"
#include "serial/serial_worker.h"
#include "serial/pty_device.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/eventfd.h>

#include <atomic>
#include <thread>

namespace {

// Enough rounds that the old order of TakeWorkerWake lost a wake-up within
// them on two cores, natively and under emulation, in well under a second.
constexpr int kRounds = 20000;
// A waker gives up waiting for its wake-up to be taken after this many
// yields; that only ends the test early, and what it checks still holds.
constexpr int kTakeSpins = 100000;

bool Readable(int Fd)
{
    pollfd fd{Fd, POLLIN, 0};
    return poll(&fd, 1, 0) == 1;
}

// Wakes, then wakes again as soon as the flag is seen taken.
void WakeAsSoonAsTaken(TSerialLink& Link, int Rounds)
{
    for (int i = 0; i < Rounds; ++i) {
        Link.WakeWorker();
        for (int spin = 0; Link.WorkerWakePending.load() && spin < kTakeSpins; ++spin)
            std::this_thread::yield();
        if (Link.WorkerWakePending.load())
            return;
    }
}

// The test thread stands for the worker, so the state left behind can be
// checked once the waker is done: a pending wake-up is one the worker's poll
// sees, and taking what the descriptor holds leaves nothing behind.
TEST(WorkerWake, AWakeUpDuringTheTakeStaysVisible)
{
    TErrorMailbox errors;
    TSerialLink link(errors);
    ASSERT_GE(link.WorkerWakeFd(), 0);

    std::atomic<bool> done{false};
    std::thread waker([&] {
        WakeAsSoonAsTaken(link, kRounds);
        done.store(true);
    });
    while (!done.load()) {
        if (Readable(link.WorkerWakeFd()))
            link.TakeWorkerWake();
        else
            std::this_thread::yield();
    }
    waker.join();

    const bool pending = link.WorkerWakePending.load();
    const bool readable = Readable(link.WorkerWakeFd());
    EXPECT_TRUE(!pending || readable) << "a wake-up is pending but the worker's poll would never see it";
    if (readable)
        link.TakeWorkerWake();
    EXPECT_FALSE(Readable(link.WorkerWakeFd())) << "the descriptor stays readable after the take: the worker spins";
    EXPECT_FALSE(link.WorkerWakePending.load());
}

// The real worker, its port closed so that only a wake-up ends its wait:
// after a storm of wake-ups it still takes the last one and can be stopped.
TEST(WorkerWake, TheWorkerTakesTheLastOfManyWakeUps)
{
    TErrorMailbox errors;
    TSerialLink link(errors);
    ASSERT_GE(link.WorkerWakeFd(), 0);
    TSerialThread worker(link);
    ASSERT_TRUE(worker.Started());

    WakeAsSoonAsTaken(link, kRounds / 4);
    const bool taken = WaitUntil([&] { return link.SerialWaiting.load() && !link.WorkerWakePending.load(); },
                                 20000);
    EXPECT_TRUE(taken) << "the worker sleeps with a wake-up pending";
    if (!taken)
        eventfd_write(link.WorkerWakeFd(), 1);  // so that it can be joined
    worker.Stop();
}

} // namespace
