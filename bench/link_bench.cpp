// Receive throughput of the serial link: a pseudo-terminal master plays a
// device that sends as fast as the link takes bytes, the real worker moves
// them into RxRing, and a consumer drains the ring the way the receive pump
// does. The device stays a bounded lead ahead of the consumer, since a full
// ring drops bytes by design; every byte is checked, and any loss is
// reported. Not measured: drawing, or any real line's baud rate (the
// fastest the program offers, 460,800 baud, is 0.046 MB/s).

#include "serial/serial_link.h"
#include "serial/serial_worker.h"
#include "serial/pty_device.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr size_t kBytesPerRun = 4u << 20;
constexpr size_t kLead = 128u << 10;
constexpr size_t kBlock = 8u << 10;

size_t TotalBytes = 0;
int64_t TotalMs = 0;
int64_t TotalLost = 0;

void BM_LinkReceive(benchmark::State& State)
{
    TPtyDevice device;
    TErrorMailbox errors;
    TSerialLink link(errors);
    TSerialThread worker(link);
    link.OpenPort(device.SlavePath, 460800, 8, 0, 1);
    if (!device.Ok() || link.ConnState.load() != kConnOpen) {
        State.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::string sent = Pattern(kBytesPerRun, 11);
    TRxRing& ring = link.RxRing;

    for (auto _ : State) {
        std::atomic<size_t> consumed{0};
        std::thread feeder([&] {
            for (size_t at = 0; at < kBytesPerRun; at += kBlock) {
                if (!WaitUntil([&] { return at - consumed.load() < kLead; }, 5000))
                    return;
                if (!device.Send(sent.substr(at, kBlock)))
                    return;
            }
        });
        const TTick start = NowTick();
        size_t got = 0;
        int64_t lost = 0;
        while (got < kBytesPerRun && ElapsedMs(start) < 20000) {
            const int32_t head = ring.Head.load(std::memory_order_acquire);
            int32_t tail = ring.Tail.load(std::memory_order_relaxed);
            while (tail != head) {
                if (ring.Data[tail] != static_cast<uint8_t>(sent[got]))
                    ++lost;
                ++got;
                tail = TRxRing::Next(tail);
            }
            ring.Tail.store(tail, std::memory_order_release);
            consumed.store(got);
            SleepMs(1);
        }
        const int64_t ms = std::max<int64_t>(ElapsedMs(start), 1);
        feeder.join();
        lost += static_cast<int64_t>(kBytesPerRun - got);
        TotalLost += lost;
        State.SetIterationTime(static_cast<double>(ms) / 1000.0);
        TotalBytes += got;
        TotalMs += ms;
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * kBytesPerRun));
    State.counters["lost"] = static_cast<double>(TotalLost);
    link.ClosePort();
}

BENCHMARK(BM_LinkReceive)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    IgnoreSigpipe();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (TotalLost > 0)
        std::printf("link_rx lost %lld bytes\n", static_cast<long long>(TotalLost));
    const double mbps = TotalMs > 0 ? static_cast<double>(TotalBytes) / 1e3 / static_cast<double>(TotalMs) : 0.0;
    std::printf("FIGURE link_rx_throughput %.2f MB/s\n", mbps);
    return TotalLost > 0 ? 1 : 0;
}
