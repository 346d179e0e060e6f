#include "bell/bell.h"

#include "common/worker_thread.h"

TCheckThread::TCheckThread(std::atomic<int32_t>& BellCount, std::atomic<int32_t>& BellVolume)
    : TCheckThread(BellCount, BellVolume, DefaultPlayer)
{
}

TCheckThread::TCheckThread(std::atomic<int32_t>& BellCount, std::atomic<int32_t>& BellVolume, TTonePlayer& Player)
    : BellCount(BellCount), BellVolume(BellVolume), Player(Player)
{
}

TCheckThread::~TCheckThread()
{
    Stop();
}

bool TCheckThread::Start()
{
    if (Running)
        return true;
    Stopping.store(false);
    Running = StartWorkerThread<TCheckThread, &TCheckThread::Execute>(Thread, kStackBytes, this);
    return Running;
}

void TCheckThread::Stop()
{
    if (!Running)
        return;
    {
        // Under the lock, so the worker cannot miss the wake between its
        // check of Stopping and its wait.
        std::lock_guard lock(SleepLock);
        Stopping.store(true);
    }
    SleepWake.notify_all();
    pthread_join(Thread, nullptr);
    Running = false;
}

void TCheckThread::Wake()
{
    // Under the lock, so a raise made just before cannot fall between the
    // worker's look at BellCount and its wait.
    {
        std::lock_guard lock(SleepLock);
    }
    SleepWake.notify_one();
}

// Both changes of BellCount are compare-and-exchange steps, so a bell the GUI
// thread raises meanwhile is neither lost nor counted twice, and the count
// never drops below 0 whatever the GUI thread stores.
bool TCheckThread::CapPendingBells()
{
    int32_t count = BellCount.load();
    while (count > kMaxBellsInRow && !BellCount.compare_exchange_weak(count, kMaxBellsInRow)) {
    }
    return count > 0;
}

void TCheckThread::LowerBellCount()
{
    int32_t count = BellCount.load();
    while (count > 0 && !BellCount.compare_exchange_weak(count, count - 1)) {
    }
}

void TCheckThread::Execute()
{
    while (!Stopping.load()) {
        if (CapPendingBells()) {
            const int32_t volume = BellVolume.load();
            if (volume != 0)
                Player.PlayTone(kBellFreq, kBellMs, volume, true); // a bell without sound is still done
            LowerBellCount();
            continue;
        }
        std::unique_lock lock(SleepLock);
        SleepWake.wait(lock, [this] { return Stopping.load() || BellCount.load() > 0; });
    }
}
