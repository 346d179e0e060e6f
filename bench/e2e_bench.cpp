// End to end: a pseudo-terminal master plays a device sending plain text,
// the real serial worker fills the receive ring, and the real main window
// (offscreen platform, shown, so every update is painted) takes the bytes
// with its own 15 ms tick: a 30 ms budget per tick, every second tick
// skipped while the application is not idle. Measured: the bytes per second
// that reach the screen, the time to drain a full receive ring (drawing
// skipped while it is nearly full, as the program does), and the time to
// drain one just below that level with every cell drawn.
//
// The device keeps a bounded lead ahead of the screen, below the level at
// which drawing would be skipped, so every byte counted was drawn; bytes
// the worker had to drop for want of room are counted and reported. Not
// measured: any real line's speed (460,800 baud is 46 KB/s).

#include "plain_lines.h"
#include "serial/pty_device.h"
#include "serial/serial_worker.h"
#include "window/main_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr size_t kBytesPerRun = 8u << 20;
constexpr size_t kLead = 192u << 10; // 75 % of the ring: drawing is never skipped
constexpr size_t kBlock = 4u << 10;

std::unique_ptr<QTemporaryDir> Folder;
std::unique_ptr<TForm1> Form;
std::unique_ptr<TSerialThread> Worker;

double ThroughputKBs = 0.0;
int64_t Dropped = 0;
double FullDrainMs = 0.0;
double DrawnDrainMs = 0.0;

// Counts the bytes that pass an index of the receive ring, sampled often
// enough that the index never laps between two samples.
class TRingCounter {
public:
    explicit TRingCounter(const std::atomic<int32_t>& Index) : Index(Index), Last(Index.load()) {}
    size_t Sample()
    {
        const int32_t now = Index.load(std::memory_order_acquire);
        int32_t d = now - Last;
        if (d < 0)
            d += kRxRingSize;
        Total += static_cast<size_t>(d);
        Last = now;
        return Total;
    }

private:
    const std::atomic<int32_t>& Index;
    int32_t Last;
    size_t Total = 0;
};

// Runs the event loop until Done() holds or TimeoutMs passes; Sample runs
// every millisecond.
void RunLoop(const std::function<void()>& Sample, const std::function<bool()>& Done, int TimeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        Sample();
        if (Done())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_ScreenThroughput(benchmark::State& State)
{
    TPtyDevice device;
    TSerialLink& link = Form->Link;
    link.OpenPort(device.SlavePath, 460800, 8, 0, 1);
    if (!device.Ok() || link.ConnState.load() != kConnOpen) {
        State.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::string text = PlainLines(kBytesPerRun);
    size_t bytes = 0;
    int64_t ms = 0;
    for (auto _ : State) {
        TRingCounter taken(link.RxRing.Tail);
        TRingCounter stored(link.RxRing.Head);
        std::atomic<size_t> shown{0};
        std::atomic<bool> stop{false};
        std::thread feeder([&] {
            for (size_t at = 0; at < kBytesPerRun && !stop.load(); at += kBlock) {
                while (at - shown.load() >= kLead && !stop.load())
                    SleepMs(1);
                if (!device.Send(text.substr(at, kBlock)))
                    return;
            }
        });
        const TTick start = NowTick();
        RunLoop(
            [&] {
                shown.store(taken.Sample());
                stored.Sample();
            },
            [&] { return shown.load() >= kBytesPerRun; }, 60000);
        const int64_t elapsed = std::max<int64_t>(ElapsedMs(start), 1);
        stop.store(true);
        feeder.join();
        Dropped += static_cast<int64_t>(kBytesPerRun - std::min(kBytesPerRun, stored.Sample()));
        bytes += shown.load();
        ms += elapsed;
        State.SetIterationTime(static_cast<double>(elapsed) / 1000.0);
    }
    link.ClosePort();
    ThroughputKBs = static_cast<double>(bytes) / 1024.0 / (static_cast<double>(ms) / 1000.0);
    State.SetBytesProcessed(static_cast<int64_t>(bytes));
    State.counters["dropped"] = static_cast<double>(Dropped);
}

// Fills the ring with Count bytes of text and runs the window until the
// pump has taken them all; the average milliseconds.
double DrainMs(benchmark::State& State, int32_t Count)
{
    TRxRing& ring = Form->Link.RxRing;
    const std::string text = PlainLines(static_cast<size_t>(Count));
    double totalMs = 0.0;
    for (auto _ : State) {
        // The port is closed, so the worker leaves the ring alone.
        int32_t head = ring.Tail.load();
        for (char c : text) {
            ring.Data[head] = static_cast<uint8_t>(c);
            head = TRxRing::Next(head);
        }
        ring.Head.store(head, std::memory_order_release);
        const TTick start = NowTick();
        RunLoop([] {}, [&] { return ring.IsEmpty(); }, 60000);
        const double ms = static_cast<double>(std::max<int64_t>(ElapsedMs(start), 1));
        totalMs += ms;
        State.SetIterationTime(ms / 1000.0);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Count);
    return totalMs / static_cast<double>(State.iterations());
}

// A full ring, as the worker leaves it after a burst the screen could not
// follow: at 99 % the status line stops the drawing of cells (the text copy
// is kept) until the ring is below 95 %, so the pump catches up.
void BM_RingDrain(benchmark::State& State)
{
    FullDrainMs = DrainMs(State, kRxRingSize - 1);
}

// Just below the level at which drawing is skipped: every cell is drawn.
void BM_RingDrainDrawn(benchmark::State& State)
{
    DrawnDrainMs = DrainMs(State, kRxRingSize / 100 * 94);
}

BENCHMARK(BM_ScreenThroughput)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingDrain)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingDrainDrawn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    IgnoreSigpipe();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Folder = std::make_unique<QTemporaryDir>();
    TForm1Options options;
    options.StartWorkers = false;
    options.ConfigPath = Folder->path().toStdString() + "/Kolvane64.cfg";
    options.ExecutablePath = Folder->path().toStdString() + "/kolvane";
    Form = std::make_unique<TForm1>(options);
    Worker = std::make_unique<TSerialThread>(Form->Link);
    Form->show();
    RunLoop([] {}, [] { return !Form->Lifecycle->FirstActivationDue() && !Form->Lifecycle->FadingIn(); }, 5000);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Worker.reset();
    Form.reset();
    if (Dropped > 0)
        std::printf("e2e dropped %lld bytes while the ring had room\n", static_cast<long long>(Dropped));
    std::printf("FIGURE e2e_screen_throughput %.0f KB/s\n", ThroughputKBs);
    std::printf("FIGURE ring_drain_ms %.0f ms\n", FullDrainMs);
    std::printf("FIGURE ring_drain_drawn_ms %.0f ms\n", DrawnDrainMs);
    return Dropped > 0 ? 1 : 0;
}
