// At rest: the built program on its own Xvfb, connected to a
// pseudo-terminal whose device said one line and then nothing, against
// picocom inside xterm on another Xvfb, measured at the same time. For each
// side, over two 10 s windows, one early in the first minute after the last
// byte and one after more than a minute:
// - the wake-ups per second: the voluntary and involuntary context switches
//   of every thread of the terminal's processes and of its X server;
// - the processor time of the same processes, in % of a core (the headline
//   figure is the second window's, what a terminal left open costs).
// Our side's wake-ups are also printed by thread and for its X server.
// What a terminal at rest costs is what it wakes for: its own timers and
// the repaints it asks of its X server. Not measured: a window manager or a
// compositor, a real serial line (a pseudo-terminal never raises a modem
// line), the cost of anything that arrives.
//
// KOLVANE_BENCH_EXE names another build of the program.

#include "terminal_sides.h"

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace bench;

constexpr int64_t kWindowMs = 10000;
constexpr int64_t kFirstWindowAtMs = 1000;  // after the last byte
constexpr int64_t kSecondWindowAtMs = 62000; // past the first minute

struct TWindow {
    double WakeupsPerS = 0;
    double Cpu = 0;
};

struct TRest {
    TSide& Side;
    std::vector<pid_t> Pids;
    int64_t C0 = 0, T0 = 0;
    TWindow First, After;
};

void StartWindow(TRest (&Sides)[2], int64_t& M0)
{
    for (TRest& s : Sides) {
        s.C0 = ContextSwitches(s.Pids);
        s.T0 = CpuNs(s.Pids);
    }
    M0 = NowMs();
}

void EndWindow(TRest (&Sides)[2], int64_t M0, TWindow TRest::*Window)
{
    const int64_t ms = NowMs() - M0;
    for (TRest& s : Sides) {
        (s.*Window).WakeupsPerS = static_cast<double>(ContextSwitches(s.Pids) - s.C0) * 1000.0 / static_cast<double>(ms);
        (s.*Window).Cpu = PercentCore(CpuNs(s.Pids) - s.T0, ms);
    }
}

// The context switches of each thread of Pid, summed by the thread's name.
std::map<std::string, int64_t> SwitchesByThread(pid_t Pid)
{
    std::map<std::string, int64_t> byName;
    std::error_code ec;
    for (fs::directory_iterator task("/proc/" + std::to_string(Pid) + "/task", ec), end; !ec && task != end;
         task.increment(ec)) {
        std::string name;
        std::getline(std::ifstream(task->path() / "comm"), name);
        std::ifstream status(task->path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                byName[name] += std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    return byName;
}

// Where the program's wake-ups go over a window: per second, by thread and
// for its X server, for whoever has to bring them down.
class TWakeupSplit {
public:
    TWakeupSplit(pid_t Program, pid_t Server) : Program(Program), Server(Server) {}
    void Start()
    {
        Threads0 = SwitchesByThread(Program);
        Server0 = ContextSwitches(Server);
        Ms0 = NowMs();
    }
    std::string End()
    {
        const double s = static_cast<double>(NowMs() - Ms0) / 1000.0;
        std::string text;
        char part[128];
        for (const auto& [name, count] : SwitchesByThread(Program)) {
            const int64_t n = count - Threads0[name];
            if (n > 0) {
                std::snprintf(part, sizeof part, " %s %.1f,", name.c_str(), static_cast<double>(n) / s);
                text += part;
            }
        }
        std::snprintf(part, sizeof part, " X server %.1f", static_cast<double>(ContextSwitches(Server) - Server0) / s);
        return text + part;
    }

private:
    pid_t Program, Server;
    std::map<std::string, int64_t> Threads0;
    int64_t Server0 = 0, Ms0 = 0;
};

} // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);
    const fs::path folder = MakeRunFolder("rest");
    if (folder.empty())
        return 1;
    TOurs ours;
    TTheirs theirs;
    ours.Baud = theirs.Baud = 115200;
    if (!ours.Start(folder / "ours") || !theirs.Start(folder / "theirs")) {
        std::printf("rest: a side could not start; files kept in %s\n", folder.c_str());
        return 1;
    }
    TRest sides[] = {{ours, ours.Measured(), 0, 0, {}, {}}, {theirs, theirs.Measured(), 0, 0, {}, {}}};
    // The device greets once, as one does when it is switched on, so that
    // the ages of the last receive run from here.
    const std::string greeting = "ready\r\n";
    for (TRest& s : sides)
        s.Side.Device.Write(greeting.data(), greeting.size());
    const int64_t lastByte = NowMs();
    int64_t m0 = 0;
    TWakeupSplit split(ours.Program.Pid, ours.Display.Server.Pid);
    Sleep(kFirstWindowAtMs);
    split.Start();
    StartWindow(sides, m0);
    Sleep(kWindowMs);
    EndWindow(sides, m0, &TRest::First);
    const std::string splitFirst = split.End();
    Sleep(lastByte + kSecondWindowAtMs - NowMs());
    split.Start();
    StartWindow(sides, m0);
    Sleep(kWindowMs);
    EndWindow(sides, m0, &TRest::After);
    const std::string splitAfter = split.End();
    std::error_code ec;
    fs::remove_all(folder, ec);

    const TRest& o = sides[0];
    const TRest& t = sides[1];
    std::printf("wake-ups per second at rest with the X server, first minute: ours %.1f, picocom in xterm %.1f\n",
                o.First.WakeupsPerS, t.First.WakeupsPerS);
    std::printf("wake-ups per second at rest with the X server, after a minute: ours %.1f, picocom in xterm %.1f\n",
                o.After.WakeupsPerS, t.After.WakeupsPerS);
    std::printf("ours, wake-ups per second by thread, first minute:%s\n", splitFirst.c_str());
    std::printf("ours, wake-ups per second by thread, after a minute:%s\n", splitAfter.c_str());
    std::printf("processor at rest with the X server, first minute: ours %.2f %%, picocom in xterm %.2f %%; after a "
                "minute: ours %.2f %%, picocom in xterm %.2f %%\n",
                o.First.Cpu, t.First.Cpu, o.After.Cpu, t.After.Cpu);
    std::printf("FIGURE rest_wakeups_first_minute %.1f /s\n", o.First.WakeupsPerS);
    std::printf("FIGURE rest_wakeups_first_minute_picocom_xterm %.1f /s\n", t.First.WakeupsPerS);
    std::printf("FIGURE rest_wakeups_after_minute %.1f /s\n", o.After.WakeupsPerS);
    std::printf("FIGURE rest_wakeups_after_minute_picocom_xterm %.1f /s\n", t.After.WakeupsPerS);
    std::printf("FIGURE rest_cpu %.2f %%core\n", o.After.Cpu);
    std::printf("FIGURE rest_cpu_picocom_xterm %.2f %%core\n", t.After.Cpu);
    return 0;
}
