#include "bell/bell.h"

#include "support/recording_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Waits (generously) for the worker to take every pending bell, then a
// little longer so that a tone played too many would be seen.
void WaitUntilIdle(const std::atomic<int32_t>& BellCount)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (BellCount.load() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A worker over a bell count and volume of its own, playing into a
// recorder; destroying the rig stops the worker first.
struct TBellRig {
    explicit TBellRig(int32_t Pending = 0, int32_t Volume = 50) : BellCount(Pending), BellVolume(Volume) {}
    // A bell raised while the worker runs, as the GUI thread raises it.
    void Ring(int32_t Count = 1)
    {
        BellCount.fetch_add(Count);
        Worker.Wake();
    }
    std::atomic<int32_t> BellCount;
    std::atomic<int32_t> BellVolume;
    TRecordingPlayer Recorder;
    TCheckThread Worker{BellCount, BellVolume, Recorder};
};

TEST(TCheckThread, PlaysAtMostFourBellsInARow)
{
    const struct {
        int32_t Pending;
        size_t Tones;
    } cases[] = {{1, 1}, {4, 4}, {5, 4}, {16, 4}, {17, 4}};
    for (const auto& c : cases) {
        TBellRig rig(c.Pending);
        ASSERT_TRUE(rig.Worker.Start());
        WaitUntilIdle(rig.BellCount);
        rig.Worker.Stop();
        EXPECT_EQ(rig.BellCount.load(), 0) << "pending " << c.Pending;
        EXPECT_EQ(rig.Recorder.Played(), std::vector<TTone>(c.Tones, TTone{420, 102, 50, true}))
            << "pending " << c.Pending;
    }
}

TEST(TCheckThread, SilentBellsAreStillTaken)
{
    TBellRig rig(3, 0);
    ASSERT_TRUE(rig.Worker.Start());
    WaitUntilIdle(rig.BellCount);
    rig.Worker.Stop();
    EXPECT_EQ(rig.BellCount.load(), 0);
    EXPECT_TRUE(rig.Recorder.Played().empty());
}

TEST(TCheckThread, BellRaisedDuringAToneIsKept)
{
    TBellRig rig(0, 100);
    rig.Recorder.DuringNextTone = [&] {
        rig.BellCount.fetch_add(1);
        rig.BellVolume.store(30);
    };
    ASSERT_TRUE(rig.Worker.Start());
    rig.Ring();
    WaitUntilIdle(rig.BellCount);
    rig.Worker.Stop();
    EXPECT_EQ(rig.BellCount.load(), 0);
    EXPECT_EQ(rig.Recorder.Played(), (std::vector<TTone>{{420, 102, 100, true}, {420, 102, 30, true}}));
}

TEST(TCheckThread, StopsWhileIdleAndOnDestruction)
{
    TBellRig rig;
    // Stop must end the wait for a bell, not hang.
    ASSERT_TRUE(rig.Worker.Start());
    rig.Worker.Stop();
    ASSERT_TRUE(rig.Worker.Start());
    rig.Ring(2);
    WaitUntilIdle(rig.BellCount);
    EXPECT_EQ(rig.BellCount.load(), 0);
    EXPECT_EQ(rig.Recorder.Played().size(), 2u);
    // The rig goes with its worker running: destruction stops it.
}

// The worker sleeps until told: a bell raised long after it went idle is
// still played, because the raiser wakes it, and only once.
TEST(TCheckThread, SleepsUntilWokenForABell)
{
    TBellRig rig;
    ASSERT_TRUE(rig.Worker.Start());
    for (int round = 1; round <= 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // well into its wait
        rig.Ring();
        WaitUntilIdle(rig.BellCount);
        EXPECT_EQ(rig.BellCount.load(), 0) << "round " << round;
        EXPECT_EQ(rig.Recorder.Played().size(), static_cast<size_t>(round));
    }
    // A wake with no bell pending plays nothing.
    rig.Worker.Wake();
    WaitUntilIdle(rig.BellCount);
    EXPECT_EQ(rig.Recorder.Played().size(), 3u);
}

} // namespace
