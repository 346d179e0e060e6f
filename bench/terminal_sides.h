#pragma once
// What the benchmarks that run the real program need: the program on its
// own Xvfb, connected to a pseudo-terminal, and what a user would run
// instead, picocom inside xterm on another Xvfb and another
// pseudo-terminal. Each side is measured the same way: the processor time
// and the context switches of its processes and of its X server.

#include "serial/pty_device.h"
#include "window/child_process.h"
#include "window/config_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

namespace bench {

namespace fs = std::filesystem;

constexpr int64_t kWaitMs = 15000;

using TSteady = std::chrono::steady_clock;

inline int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(TSteady::now().time_since_epoch()).count();
}

inline int64_t NowMs() { return NowUs() / 1000; }

inline void Sleep(int64_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// Polls every 50 ms, which leaves the processor to the terminals at work.
inline bool PollUntil(const std::function<bool()>& Condition, int64_t TimeoutMs = kWaitMs)
{
    return WaitUntil(Condition, TimeoutMs, 50);
}

// Processor time of a process, all its threads (also those that ended), in
// nanoseconds. The kernel keeps it exact; /proc's stat rounds it to clock
// ticks, 10 ms, which is 0.1 % of a core over a 10 s window.
inline int64_t CpuNs(pid_t Pid)
{
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(Pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

inline int64_t CpuNs(const std::vector<pid_t>& Pids)
{
    int64_t sum = 0;
    for (pid_t p : Pids)
        sum += CpuNs(p);
    return sum;
}

// Wake-ups of a process: the voluntary and involuntary context switches of
// all its living threads. A thread that ends takes its count with it, which
// at rest does not happen.
inline int64_t ContextSwitches(pid_t Pid)
{
    int64_t sum = 0;
    std::error_code ec;
    for (fs::directory_iterator task("/proc/" + std::to_string(Pid) + "/task", ec), end; !ec && task != end;
         task.increment(ec)) {
        std::ifstream status(task->path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                sum += std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    return sum;
}

inline int64_t ContextSwitches(const std::vector<pid_t>& Pids)
{
    int64_t sum = 0;
    for (pid_t p : Pids)
        sum += ContextSwitches(p);
    return sum;
}

inline std::vector<pid_t> Children(pid_t Pid)
{
    std::ifstream f("/proc/" + std::to_string(Pid) + "/task/" + std::to_string(Pid) + "/children");
    std::vector<pid_t> pids;
    for (pid_t p; f >> p;)
        pids.push_back(p);
    return pids;
}

inline double PercentCore(int64_t Ns, int64_t Ms)
{
    return 100.0 * static_cast<double>(Ns) / 1e9 / (static_cast<double>(Ms) / 1000.0);
}

inline double Median(std::vector<double> Values)
{
    if (Values.empty())
        return 0.0;
    std::sort(Values.begin(), Values.end());
    const size_t mid = Values.size() / 2;
    return Values.size() % 2 ? Values[mid] : (Values[mid - 1] + Values[mid]) / 2.0;
}

inline std::string ProgramPath()
{
    const char* exe = std::getenv("KOLVANE_BENCH_EXE");
    return exe && *exe ? exe : KOLVANE_EXE;
}

constexpr char kProbe[] = "\x1b[6n";

// The master side of a pseudo-terminal: the device.
// A fresh folder under /tmp for one benchmark's run ("/tmp/kolvane-Name-…"),
// with a folder "ours" and "theirs" in it for the two sides; empty when it
// cannot be made. A run that fails keeps it for a look at the sides' logs.
inline std::filesystem::path MakeRunFolder(const char* Name)
{
    std::string tmpl = std::string("/tmp/kolvane-") + Name + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        return {};
    const std::filesystem::path folder = tmpl;
    std::filesystem::create_directories(folder / "ours");
    std::filesystem::create_directories(folder / "theirs");
    return folder;
}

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
    // one) and the other bytes; waits up to TimeoutMs for the first byte.
    void Drain(int TimeoutMs)
    {
        char buf[4096];
        pollfd p{Master, POLLIN, 0};
        while (poll(&p, 1, TimeoutMs) > 0) {
            const ssize_t n = read(Master, buf, sizeof buf);
            if (n <= 0)
                return;
            for (ssize_t i = 0; i < n; ++i) {
                Answers += buf[i] == 'R';
                Received += buf[i];
            }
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
    std::string Received;
};

class TDisplay {
public:
    // Tries a few times: on a machine where other X servers come and go, a
    // display that was free when chosen may be gone before a client
    // connects.
    bool Start(const fs::path& Log)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Name = StartXvfb(Server, Log.string(), kWaitMs);
            if (!Name.empty() && !X("xdotool getdisplaygeometry").empty())
                return true;
            Server.Stop();
            Name.clear();
        }
        return false;
    }
    std::string X(const std::string& Args) { return RunShell("DISPLAY=" + Name + " " + Args); }

    // The first visible window that xdotool finds for Search ("--pid N",
    // "--name TEXT"), or "" when none came within TimeoutMs.
    std::string FindWindow(const std::string& Search, int64_t TimeoutMs = kWaitMs)
    {
        std::string window;
        PollUntil(
            [&] {
                std::istringstream ids(X("xdotool search --onlyvisible " + Search));
                return static_cast<bool>(ids >> window);
            },
            TimeoutMs);
        return window;
    }

    TChild Server;
    std::string Name;
};

// One side: a terminal on its display, fed through its device.
class TSide {
public:
    virtual ~TSide() = default;
    virtual bool Start(const fs::path& Dir) = 0;
    // The processes whose time counts, the X server's second.
    virtual std::vector<pid_t> Measured() = 0;
    // Focuses the terminal's window, so that xdotool's keys reach it.
    virtual void Focus() = 0;
    TDevice Device;
    TDisplay Display;
    std::string Window; // its X window, as xdotool names it
    int32_t Baud = 460800;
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
        config.LastBaud = Baud;
        std::ofstream(Dir / "Kolvane64.cfg") << ConfigFileText(config);
        if (!Program.Start({ProgramPath()},
                           {"DISPLAY=" + Display.Name, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + Dir.string(),
                            "XDG_RUNTIME_DIR=" + (Dir / "runtime").string()},
                           (Dir / "kolvane.log").string()))
            return false;
        Window = Display.FindWindow("--pid " + std::to_string(Program.Pid));
        if (Window.empty())
            return false;
        Focus();
        // Ctrl+Space connects to the remembered port.
        auto name = [&] { return Display.X("xdotool getwindowname " + Window); };
        if (!PollUntil([&] { return name().find("Kolvane") != std::string::npos; }))
            return false;
        Display.X("xdotool keydown ctrl key space keyup ctrl");
        if (!PollUntil([&] { return name().find(Device.SlavePath) != std::string::npos; }))
            return false;
        Sleep(1500); // the fade-in ends
        return true;
    }
    std::vector<pid_t> Measured() override { return {Program.Pid, Display.Server.Pid}; }
    void Focus() override { Display.X("xdotool windowfocus --sync " + Window); }
    TChild Program;
};

class TTheirs : public TSide {
public:
    bool Start(const fs::path& Dir) override
    {
        if (!Display.Start(Dir / "xvfb-theirs.log"))
            return false;
        if (!Term.Start({"xterm", "-geometry", "80x24", "-e", "picocom", "-q", "-b", std::to_string(Baud),
                         Device.SlavePath},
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
        Window = Display.FindWindow("--class xterm");
        Sleep(1000);
        Device.Drain(0);
        Device.Asked = Device.Answers;
        Device.Received.clear();
        return !Window.empty();
    }
    std::vector<pid_t> Measured() override
    {
        std::vector<pid_t> pids{Term.Pid, Display.Server.Pid};
        for (pid_t p : Children(Term.Pid))
            pids.push_back(p);
        return pids;
    }
    void Focus() override { Display.X("xdotool windowfocus --sync " + Window); }
    TChild Term;
};

} // namespace bench
