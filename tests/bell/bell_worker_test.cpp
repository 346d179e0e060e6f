#include "bell/bell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

struct TTone {
    int32_t Freq, DurationMs, Volume;
    bool Chopped;
    bool operator==(const TTone&) const = default;
};

// Records the tones the worker asks for instead of sounding them.
class TRecordingPlayer {
public:
    TCheckThread::TPlayer Player()
    {
        return [this](int32_t Freq, int32_t DurationMs, int32_t Volume, bool Chopped) {
            std::function<void()> during;
            {
                std::lock_guard lock(Lock);
                Tones.push_back({Freq, DurationMs, Volume, Chopped});
                during = std::move(DuringNextTone);
                DuringNextTone = {};
            }
            if (during)
                during();
            return true;
        };
    }

    std::vector<TTone> Played()
    {
        std::lock_guard lock(Lock);
        return Tones;
    }

    std::mutex Lock;
    std::vector<TTone> Tones;
    std::function<void()> DuringNextTone;
};

// Waits (generously) for the worker to take every pending bell, then a
// little longer so that a tone played too many would be seen.
void WaitUntilIdle(const std::atomic<int32_t>& BellCount)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (BellCount.load() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(TCheckThread, PlaysAtMostFourBellsInARow)
{
    const struct {
        int32_t Pending;
        size_t Tones;
    } cases[] = {{1, 1}, {4, 4}, {5, 4}, {16, 4}, {17, 4}};
    for (const auto& c : cases) {
        std::atomic<int32_t> bellCount{c.Pending};
        std::atomic<int32_t> bellVolume{50};
        TRecordingPlayer recorder;
        TCheckThread worker(bellCount, bellVolume, recorder.Player());
        ASSERT_TRUE(worker.Start());
        WaitUntilIdle(bellCount);
        worker.Stop();
        EXPECT_EQ(bellCount.load(), 0) << "pending " << c.Pending;
        EXPECT_EQ(recorder.Played(), std::vector<TTone>(c.Tones, TTone{420, 102, 50, true})) << "pending " << c.Pending;
    }
}

TEST(TCheckThread, SilentBellsAreStillTaken)
{
    std::atomic<int32_t> bellCount{3};
    std::atomic<int32_t> bellVolume{0};
    TRecordingPlayer recorder;
    TCheckThread worker(bellCount, bellVolume, recorder.Player());
    ASSERT_TRUE(worker.Start());
    WaitUntilIdle(bellCount);
    worker.Stop();
    EXPECT_EQ(bellCount.load(), 0);
    EXPECT_TRUE(recorder.Played().empty());
}

TEST(TCheckThread, BellRaisedDuringAToneIsKept)
{
    std::atomic<int32_t> bellCount{0};
    std::atomic<int32_t> bellVolume{100};
    TRecordingPlayer recorder;
    recorder.DuringNextTone = [&] {
        bellCount.fetch_add(1);
        bellVolume.store(30);
    };
    TCheckThread worker(bellCount, bellVolume, recorder.Player());
    ASSERT_TRUE(worker.Start());
    bellCount.fetch_add(1); // raised while the worker runs, as the GUI thread does
    worker.Wake();
    WaitUntilIdle(bellCount);
    worker.Stop();
    EXPECT_EQ(bellCount.load(), 0);
    EXPECT_EQ(recorder.Played(), (std::vector<TTone>{{420, 102, 100, true}, {420, 102, 30, true}}));
}

TEST(TCheckThread, StopsWhileIdleAndOnDestruction)
{
    std::atomic<int32_t> bellCount{0};
    std::atomic<int32_t> bellVolume{50};
    TRecordingPlayer recorder;
    {
        // Stop must end the wait for a bell, not hang.
        TCheckThread worker(bellCount, bellVolume, recorder.Player());
        ASSERT_TRUE(worker.Start());
        worker.Stop();
        ASSERT_TRUE(worker.Start());
        bellCount.store(2);
        worker.Wake();
        WaitUntilIdle(bellCount);
    }
    EXPECT_EQ(bellCount.load(), 0);
    EXPECT_EQ(recorder.Played().size(), 2u);
}

// The worker sleeps until told: a bell raised long after it went idle is
// still played, because the raiser wakes it, and only once.
TEST(TCheckThread, SleepsUntilWokenForABell)
{
    std::atomic<int32_t> bellCount{0};
    std::atomic<int32_t> bellVolume{50};
    TRecordingPlayer recorder;
    TCheckThread worker(bellCount, bellVolume, recorder.Player());
    ASSERT_TRUE(worker.Start());
    for (int round = 1; round <= 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // well into its wait
        bellCount.fetch_add(1);
        worker.Wake();
        WaitUntilIdle(bellCount);
        EXPECT_EQ(bellCount.load(), 0) << "round " << round;
        EXPECT_EQ(recorder.Played().size(), static_cast<size_t>(round));
    }
    // A wake with no bell pending plays nothing.
    worker.Wake();
    WaitUntilIdle(bellCount);
    EXPECT_EQ(recorder.Played().size(), 3u);
}

} // namespace
