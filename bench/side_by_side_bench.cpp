// Side by side with what a user would run instead: the built program on its
// own Xvfb, connected to a pseudo-terminal, against picocom inside xterm on
// another Xvfb and another pseudo-terminal, both running at once. Both are
// fed the same plain 80-column lines from the master side and measured the
// same way, over the same windows, by the processor time of their processes
// and of their X server:
// - at 46 KB/s (460,800 baud's byte rate) for several seconds;
// - connected and idle, the program's own process alone;
// - fed as fast as they take it, for the bytes per second that went through
//   (information: our serial worker's 20 ms cadence bounds it).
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
#include "serial/pty_device.h"
#include "window/child_process.h"
#include "window/config_file.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef KOLVANE_EXE
#error "KOLVANE_EXE names the built program"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int64_t kRate = 460800 / 10;   // bytes per second of the paced feed
constexpr int64_t kPacedMs = 15000;
constexpr int64_t kIdleMs = 10000;
constexpr size_t kFlatOutBytes = 4u << 20;
constexpr size_t kProbeBlock = 48u << 10; // a cursor position request after each
constexpr int32_t kProbeWindow = 3;        // blocks unanswered at most: well below the receive ring
constexpr int64_t kWaitMs = 15000;

using TSteady = std::chrono::steady_clock;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TSteady::now().time_since_epoch()).count();
}

void Sleep(int64_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// Polls every 50 ms, which leaves the processor to the terminals at work.
bool PollUntil(const std::function<bool()>& Condition, int64_t TimeoutMs = kWaitMs)
{
    return WaitUntil(Condition, TimeoutMs, 50);
}

// Processor time of a process, all its threads (also those that ended), in
// nanoseconds. The kernel keeps it exact; /proc's stat rounds it to clock
// ticks, 10 ms, which is 0.2 % of a core over the idle phase.
int64_t CpuNs(pid_t Pid)
{
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(Pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

std::vector<pid_t> Children(pid_t Pid)
{
    std::ifstream f("/proc/" + std::to_string(Pid) + "/task/" + std::to_string(Pid) + "/children");
    std::vector<pid_t> pids;
    for (pid_t p; f >> p;)
        pids.push_back(p);
    return pids;
}

int64_t CpuNs(const std::vector<pid_t>& Pids)
{
    int64_t sum = 0;
    for (pid_t p : Pids)
        sum += CpuNs(p);
    return sum;
}

double PercentCore(int64_t Ns, int64_t Ms)
{
    return 100.0 * static_cast<double>(Ns) / 1e9 / (static_cast<double>(Ms) / 1000.0);
}

// The master side of a pseudo-terminal: the device.
class TDevice : public TPtyDevice {
public:
    // Non-blocking, so that a write never stalls while answers wait to be
    // read.
    TDevice()
    {
        if (Ok())
            fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    }

    bool Write(const char* Data, size_t Size)
    {
        while (Size > 0) {
            pollfd p{Master, POLLOUT, 0};
            poll(&p, 1, 100);
            const ssize_t n = write(Master, Data, Size);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return false;
            Data += n;
            Size -= static_cast<size_t>(n);
            Drain(0);
        }
        return true;
    }

    // Reads what the terminal sent back and counts the answers ("R" ends
    // one); waits up to TimeoutMs for the first byte.
    void Drain(int TimeoutMs)
    {
        char buf[4096];
        pollfd p{Master, POLLIN, 0};
        while (poll(&p, 1, TimeoutMs) > 0) {
            const ssize_t n = read(Master, buf, sizeof buf);
            if (n <= 0)
                return;
            for (ssize_t i = 0; i < n; ++i)
                Answers += buf[i] == 'R';
            TimeoutMs = 0;
        }
    }

    bool AwaitAnswers(int32_t Count, int64_t TimeoutMs = kWaitMs)
    {
        const int64_t end = NowMs() + TimeoutMs;
        while (Answers < Count && NowMs() < end)
            Drain(20);
        return Answers >= Count;
    }

    int32_t Asked = 0;
    int32_t Answers = 0;
};

constexpr char kProbe[] = "\x1b[6n";

// Feeds Text, at Rate bytes per second (0: as fast as it is taken), with a
// probe after each block; returns the milliseconds until the last answer,
// or -1 when the terminal stopped answering.
int64_t Feed(TDevice& Device, const std::string& Text, int64_t Rate)
{
    const int64_t start = NowMs();
    size_t sinceProbe = 0;
    for (size_t at = 0; at < Text.size();) {
        size_t n = std::min<size_t>(Text.size() - at, 4096);
        if (Rate > 0) {
            // 10 ms slices on a fixed schedule.
            n = std::min<size_t>(n, static_cast<size_t>(Rate / 100));
            const int64_t due = start + static_cast<int64_t>(at) * 1000 / Rate;
            while (NowMs() < due) {
                Device.Drain(0);
                Sleep(std::min<int64_t>(due - NowMs(), 5));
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
    return std::max<int64_t>(NowMs() - start, 1);
}

class TDisplay {
public:
    bool Start(const fs::path& Log)
    {
        Name = StartXvfb(Server, Log.string(), kWaitMs);
        return !Name.empty();
    }
    std::string X(const std::string& Args) { return RunShell("DISPLAY=" + Name + " " + Args); }

    TChild Server;
    std::string Name;
};

// One side: a terminal on its display, fed through its device.
class TSide {
public:
    virtual ~TSide() = default;
    virtual bool Start(const fs::path& Dir) = 0;
    // The processes whose time counts, the X server's included.
    virtual std::vector<pid_t> Measured() = 0;
    TDevice Device;
    TDisplay Display;
};

class TOurs : public TSide {
public:
    bool Start(const fs::path& Dir) override
    {
        if (!Display.Start(Dir / "xvfb-ours.log"))
            return false;
        fs::create_directories(Dir / "runtime");
        fs::permissions(Dir / "runtime", fs::perms::owner_all);
        TConfig config;
        config.LastPort = Device.SlavePath;
        config.LastBaud = 460800;
        std::ofstream(Dir / "Kolvane64.cfg") << ConfigFileText(config);
        const char* exe = std::getenv("KOLVANE_BENCH_EXE");
        if (!Program.Start({exe && *exe ? exe : KOLVANE_EXE},
                           {"DISPLAY=" + Display.Name, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + Dir.string(),
                            "XDG_RUNTIME_DIR=" + (Dir / "runtime").string()},
                           (Dir / "kolvane.log").string()))
            return false;
        std::string window;
        if (!PollUntil([&] {
                std::istringstream ids(Display.X("xdotool search --onlyvisible --pid " + std::to_string(Program.Pid)));
                return static_cast<bool>(ids >> window);
            }))
            return false;
        Display.X("xdotool windowfocus --sync " + window);
        // Ctrl+Space connects to the remembered port.
        auto name = [&] { return Display.X("xdotool getwindowname " + window); };
        if (!PollUntil([&] { return name().find("Kolvane") != std::string::npos; }))
            return false;
        Display.X("xdotool keydown ctrl key space keyup ctrl");
        if (!PollUntil([&] { return name().find(Device.SlavePath) != std::string::npos; }))
            return false;
        Sleep(1500); // the fade-in ends
        return true;
    }
    std::vector<pid_t> Measured() override { return {Program.Pid, Display.Server.Pid}; }
    TChild Program;
};

class TTheirs : public TSide {
public:
    bool Start(const fs::path& Dir) override
    {
        if (!Display.Start(Dir / "xvfb-theirs.log"))
            return false;
        if (!Term.Start({"xterm", "-geometry", "80x24", "-e", "picocom", "-q", "-b", "460800", Device.SlavePath},
                        {"DISPLAY=" + Display.Name}, (Dir / "xterm.log").string()))
            return false;
        // Bytes sent before picocom has the device open would be lost.
        auto opened = [&] {
            for (pid_t p : Children(Term.Pid)) {
                std::error_code ec;
                for (fs::directory_iterator fd("/proc/" + std::to_string(p) + "/fd", ec), end; !ec && fd != end;
                     fd.increment(ec))
                    if (fs::read_symlink(fd->path(), ec).string() == Device.SlavePath)
                        return true;
            }
            return false;
        };
        if (!PollUntil(opened))
            return false;
        // Ready once picocom answers through xterm.
        for (int i = 0; i < 100 && Device.Answers == 0; ++i) {
            Device.Write(kProbe, sizeof kProbe - 1);
            ++Device.Asked;
            Device.Drain(100);
        }
        if (Device.Answers == 0)
            return false;
        Sleep(1000);
        Device.Drain(0);
        Device.Asked = Device.Answers;
        return true;
    }
    std::vector<pid_t> Measured() override
    {
        std::vector<pid_t> pids{Term.Pid, Display.Server.Pid};
        for (pid_t p : Children(Term.Pid))
            pids.push_back(p);
        return pids;
    }
    TChild Term;
};

struct TFigures {
    double PacedCpu = 0; // % of a core, the terminal and its X server
    double PacedXCpu = 0; // of which the X server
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
    {
        TProfile profile(runs[0].All, "paced");
        const std::string paced = PlainLines(static_cast<size_t>(kRate * kPacedMs / 1000));
        for (TRun& r : runs) {
            r.T0 = CpuNs(r.All);
            r.X0 = CpuNs(r.All[1]);
        }
        std::thread theirs([&] { runs[1].Ms = Feed(runs[1].Side.Device, paced, kRate); });
        runs[0].Ms = Feed(runs[0].Side.Device, paced, kRate);
        theirs.join();
        for (TRun& r : runs) {
            if (r.Ms < 0)
                return false;
            r.Figures.PacedCpu = PercentCore(CpuNs(r.All) - r.T0, r.Ms);
            r.Figures.PacedXCpu = PercentCore(CpuNs(r.All[1]) - r.X0, r.Ms);
        }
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
    State.counters["ours_paced_cpu_pct"] = Ours.PacedCpu;
    State.counters["ours_paced_x_cpu_pct"] = Ours.PacedXCpu;
    State.counters["ours_idle_cpu_pct"] = Ours.IdleCpu;
    State.counters["theirs_paced_cpu_pct"] = Theirs.PacedCpu;
    State.counters["theirs_paced_x_cpu_pct"] = Theirs.PacedXCpu;
    State.counters["theirs_idle_cpu_pct"] = Theirs.IdleCpu;
}

BENCHMARK(BM_SideBySide)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/kolvane-side-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    Folder = tmpl;
    fs::create_directories(Folder / "ours");
    fs::create_directories(Folder / "theirs");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!Ours.Ok || !Theirs.Ok) {
        std::printf("side-by-side: a side failed; files kept in %s\n", Folder.c_str());
        return 1;
    }
    std::error_code ec;
    fs::remove_all(Folder, ec);
    std::printf("processor at 46 KB/s with the X server: ours %.1f %% (X %.1f), picocom in xterm %.1f %% (X %.1f)\n",
                Ours.PacedCpu, Ours.PacedXCpu, Theirs.PacedCpu, Theirs.PacedXCpu);
    std::printf("idle: ours %.2f %%, picocom in xterm %.2f %%; fed flat out: ours %.0f KB/s, theirs %.0f KB/s\n",
                Ours.IdleCpu, Theirs.IdleCpu, Ours.FlatOutKBs, Theirs.FlatOutKBs);
    std::printf("FIGURE e2e_cpu_46k_vs_picocom_xterm %.2f x\n", Ours.PacedCpu / std::max(Theirs.PacedCpu, 0.01));
    std::printf("FIGURE idle_cpu %.2f %%core\n", Ours.IdleCpu);
    std::printf("FIGURE e2e_throughput_vs_picocom_xterm %.2f x\n", Ours.FlatOutKBs / std::max(Theirs.FlatOutKBs, 0.01));
    return 0;
}
