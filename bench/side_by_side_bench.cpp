// Side by side with what a user would run instead: the built program on its
// own Xvfb, connected to a pseudo-terminal, against picocom inside xterm on
// another Xvfb and another pseudo-terminal, both running at once. Both are
// fed the same plain 80-column lines from the master side and measured the
// same way, over the same windows, by the processor time of their processes
// and of their X server:
// - at 46 KB/s (460,800 baud's byte rate) for several seconds, in 10 ms
//   slices;
// - as a USB serial adapter delivers a line: 64-byte pieces at the line's
//   byte rate, at 11,520 B/s (115,200 baud) and at 46,000 B/s;
// - connected and idle, the program's own process alone;
// - fed as fast as they take it, for the bytes per second that went through
//   (information: our serial worker's 16 ms cadence bounds it).
//
// Both answer the cursor position request (CSI 6n) only once every byte
// before it has been through their terminal, so the feeder sends one after
// each block and keeps at most a few blocks unanswered: nothing is dropped
// for want of room, and the last answer marks the end of the work. Not
// measured: the pixels on screen (the tests check those), any real serial
// line, a window manager or a compositor.
//
// KOLVANE_BENCH_EXE names another build of the program (to compare before
// and after a change); KOLVANE_BENCH_PERF=<prefix> records a profile of our
// side (perf record -g) while idle and while paced, in <prefix>-idle.data and
// <prefix>-paced.data (KOLVANE_BENCH_PERF_CALLGRAPH=dwarf for Qt's frames).

#include "plain_lines.h"
#include "terminal_sides.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace bench;

constexpr int64_t kRate = 460800 / 10;   // bytes per second of the paced feed
constexpr int64_t kPacedMs = 15000;
constexpr int64_t kIdleMs = 10000;
constexpr size_t kFlatOutBytes = 4u << 20;
constexpr size_t kProbeBlock = 48u << 10; // a cursor position request after each
constexpr int32_t kProbeWindow = 3;        // blocks unanswered at most: well below the receive ring
// What a USB serial adapter hands over: pieces of at most 64 bytes, each as
// soon as the line has carried it.
constexpr size_t kAdapterPiece = 64;

// Feeds Text, at Rate bytes per second (0: as fast as it is taken), with a
// probe after each block; returns the milliseconds until the last answer,
// or -1 when the terminal stopped answering. Piece 0 writes 10 ms slices;
// otherwise pieces of that size, each when the line would have delivered
// it.
int64_t Feed(TDevice& Device, const std::string& Text, int64_t Rate, size_t Piece = 0)
{
    const int64_t start = NowUs();
    size_t sinceProbe = 0;
    for (size_t at = 0; at < Text.size();) {
        size_t n = std::min<size_t>(Text.size() - at, 4096);
        if (Rate > 0) {
            n = std::min<size_t>(n, Piece > 0 ? Piece : static_cast<size_t>(Rate / 100));
            // On a fixed schedule: a piece is due once the line has carried
            // its last byte.
            const int64_t due = start + static_cast<int64_t>(Piece > 0 ? at + n : at) * 1000000 / Rate;
            for (int64_t left = due - NowUs(); left > 0; left = due - NowUs()) {
                Device.Drain(0);
                std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(left, 5000)));
            }
        }
        if (!Device.Write(Text.data() + at, n))
            return -1;
        at += n;
        sinceProbe += n;
        if (sinceProbe >= kProbeBlock || at == Text.size()) {
            sinceProbe = 0;
            Device.Write(kProbe, sizeof kProbe - 1);
            ++Device.Asked;
            if (!Device.AwaitAnswers(Device.Asked - kProbeWindow))
                return -1;
        }
    }
    if (!Device.AwaitAnswers(Device.Asked))
        return -1;
    return std::max<int64_t>((NowUs() - start) / 1000, 1);
}

// The paced feeds, one after the other.
struct TPacing {
    const char* Name;
    int64_t Rate;
    size_t Piece;
};
constexpr TPacing kPacings[] = {
    {"46k", kRate, 0},
    {"11k_64b", 11520, kAdapterPiece},
    {"46k_64b", 46000, kAdapterPiece},
};
constexpr size_t kPacingCount = sizeof kPacings / sizeof kPacings[0];

struct TFigures {
    double PacedCpu[kPacingCount] = {}; // % of a core, the terminal and its X server
    double PacedXCpu[kPacingCount] = {}; // of which the X server
    double IdleCpu = 0;  // % of a core, the terminal's own processes
    double FlatOutKBs = 0;
    bool Ok = false;
};

// perf record -g on Pids while it lives, when asked for.
class TProfile {
public:
    TProfile(const std::vector<pid_t>& Pids, const char* Phase)
    {
        const char* prefix = std::getenv("KOLVANE_BENCH_PERF");
        if (!prefix || !*prefix)
            return;
        std::string list;
        for (pid_t p : Pids) {
            if (!list.empty())
                list += ',';
            list += std::to_string(p);
        }
        const char* graph = std::getenv("KOLVANE_BENCH_PERF_CALLGRAPH"); // e.g. dwarf
        Perf.Start({"perf", "record", "--call-graph=" + std::string(graph && *graph ? graph : "fp"), "-o", std::string(prefix) + "-" + Phase + ".data", "-p", list},
                   {}, std::string(prefix) + "-" + Phase + ".log");
        Sleep(500);
    }
    ~TProfile()
    {
        if (Perf.Pid > 0) {
            kill(Perf.Pid, SIGINT);
            waitpid(Perf.Pid, nullptr, 0);
            Perf.Pid = -1;
        }
    }

private:
    TChild Perf;
};

// Both sides run at the same time, each on its own X server and device, and
// are measured over the same windows: this machine's speed drifts from one
// minute to the next (by a third on a busy host), and a drift then moves both
// sides alike instead of the ratio. The feeds are flat out one side after the
// other, as they would compete for the processor.
struct TSides {
    TOurs Ours;
    TTheirs Theirs;
    TFigures OursFigures, TheirsFigures;
};

bool MeasureBoth(TSides& S, const fs::path& Dir)
{
    if (!S.Ours.Start(Dir / "ours") || !S.Theirs.Start(Dir / "theirs")) {
        std::fprintf(stderr, "side-by-side: a side could not start (files in %s)\n", Dir.c_str());
        return false;
    }
    struct TRun {
        TSide& Side;
        TFigures& Figures;
        std::vector<pid_t> All;      // [1] is the X server
        std::vector<pid_t> Terminal; // without the X server
        int64_t T0 = 0, X0 = 0, Ms = 0;
    };
    TRun runs[] = {{S.Ours, S.OursFigures, S.Ours.Measured(), {}}, {S.Theirs, S.TheirsFigures, S.Theirs.Measured(), {}}};
    for (TRun& r : runs) {
        r.Terminal = r.All;
        r.Terminal.erase(r.Terminal.begin() + 1);
    }
    // Idle: the terminals' own processes (the X servers are not counted).
    {
        TProfile profile(runs[0].Terminal, "idle");
        for (TRun& r : runs)
            r.T0 = CpuNs(r.Terminal);
        const int64_t m0 = NowMs();
        Sleep(kIdleMs);
        const int64_t ms = NowMs() - m0;
        for (TRun& r : runs)
            r.Figures.IdleCpu = PercentCore(CpuNs(r.Terminal) - r.T0, ms);
    }
    // Paced, both fed at once.
    for (size_t i = 0; i < kPacingCount; ++i) {
        const TPacing& pacing = kPacings[i];
        TProfile profile(runs[0].All, i == 0 ? "paced" : pacing.Name);
        const std::string paced = PlainLines(static_cast<size_t>(pacing.Rate * kPacedMs / 1000));
        for (TRun& r : runs) {
            r.T0 = CpuNs(r.All);
            r.X0 = CpuNs(r.All[1]);
        }
        std::thread theirs([&] { runs[1].Ms = Feed(runs[1].Side.Device, paced, pacing.Rate, pacing.Piece); });
        runs[0].Ms = Feed(runs[0].Side.Device, paced, pacing.Rate, pacing.Piece);
        theirs.join();
        for (TRun& r : runs) {
            if (r.Ms < 0)
                return false;
            r.Figures.PacedCpu[i] = PercentCore(CpuNs(r.All) - r.T0, r.Ms);
            r.Figures.PacedXCpu[i] = PercentCore(CpuNs(r.All[1]) - r.X0, r.Ms);
        }
        Sleep(500);
    }
    for (TRun& r : runs) {
        Sleep(500);
        const int64_t flatMs = Feed(r.Side.Device, PlainLines(kFlatOutBytes), 0);
        if (flatMs < 0)
            return false;
        r.Figures.FlatOutKBs = static_cast<double>(kFlatOutBytes) / 1024.0 / (static_cast<double>(flatMs) / 1000.0);
        r.Figures.Ok = true;
    }
    return true;
}

TFigures Ours, Theirs;
fs::path Folder;

void BM_SideBySide(benchmark::State& State)
{
    for (auto _ : State) {
        TSides sides;
        if (MeasureBoth(sides, Folder)) {
            Ours = sides.OursFigures;
            Theirs = sides.TheirsFigures;
        }
    }
    if (!Ours.Ok || !Theirs.Ok)
        State.SkipWithError("a side did not run to the end");
    for (size_t i = 0; i < kPacingCount; ++i) {
        const std::string name = kPacings[i].Name;
        State.counters["ours_" + name + "_cpu_pct"] = Ours.PacedCpu[i];
        State.counters["theirs_" + name + "_cpu_pct"] = Theirs.PacedCpu[i];
    }
    State.counters["ours_idle_cpu_pct"] = Ours.IdleCpu;
    State.counters["theirs_idle_cpu_pct"] = Theirs.IdleCpu;
}

BENCHMARK(BM_SideBySide)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    Folder = MakeRunFolder("side");
    if (Folder.empty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!Ours.Ok || !Theirs.Ok) {
        std::printf("side-by-side: a side failed; files kept in %s\n", Folder.c_str());
        return 1;
    }
    std::error_code ec;
    fs::remove_all(Folder, ec);
    for (size_t i = 0; i < kPacingCount; ++i) {
        const TPacing& p = kPacings[i];
        std::printf("processor at %lld B/s in %s with the X server: ours %.1f %% (X %.1f), picocom in xterm %.1f %% "
                    "(X %.1f)\n",
                    static_cast<long long>(p.Rate), p.Piece > 0 ? "64-byte pieces" : "10 ms slices", Ours.PacedCpu[i],
                    Ours.PacedXCpu[i], Theirs.PacedCpu[i], Theirs.PacedXCpu[i]);
    }
    std::printf("idle: ours %.2f %%, picocom in xterm %.2f %%; fed flat out: ours %.0f KB/s, theirs %.0f KB/s\n",
                Ours.IdleCpu, Theirs.IdleCpu, Ours.FlatOutKBs, Theirs.FlatOutKBs);
    std::printf("FIGURE e2e_cpu_46k_vs_picocom_xterm %.2f x\n", Ours.PacedCpu[0] / std::max(Theirs.PacedCpu[0], 0.01));
    for (size_t i = 1; i < kPacingCount; ++i) {
        std::printf("FIGURE e2e_cpu_%s %.2f %%core\n", kPacings[i].Name, Ours.PacedCpu[i]);
        std::printf("FIGURE e2e_cpu_%s_picocom_xterm %.2f %%core\n", kPacings[i].Name, Theirs.PacedCpu[i]);
    }
    std::printf("FIGURE idle_cpu %.2f %%core\n", Ours.IdleCpu);
    std::printf("FIGURE e2e_throughput_vs_picocom_xterm %.2f x\n", Ours.FlatOutKBs / std::max(Theirs.FlatOutKBs, 0.01));
    return 0;
}
