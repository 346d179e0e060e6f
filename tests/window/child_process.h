#pragma once
// The processes an end-to-end run starts beside the program: the program
// itself, an X server on a display of its own, shell commands that drive
// them. Each child is ended by its own process id, never by name.

#include "common/tick.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

class TChild {
public:
    TChild() = default;
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    ~TChild() { Stop(); }

    // Starts Argv with the extra environment Env ("NAME=value"); its
    // output goes to OutPath. KeepFd stays open in the child.
    bool Start(const std::vector<std::string>& Argv, const std::vector<std::string>& Env, const std::string& OutPath,
               int KeepFd = -1)
    {
        std::vector<char*> argv;
        for (const auto& a : Argv)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int out = open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Pid = fork();
        if (Pid == 0) {
            for (const auto& e : Env)
                putenv(const_cast<char*>(e.c_str()));
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
            }
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != KeepFd)
                    close(fd);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (out >= 0)
            close(out);
        return Pid > 0;
    }

    // The exit status once the child has ended by itself within TimeoutMs;
    // looks every 50 ms, which leaves the processor to the others.
    std::optional<int> WaitExit(int64_t TimeoutMs)
    {
        const TTick start = NowTick();
        while (Pid > 0) {
            int s = 0;
            if (waitpid(Pid, &s, WNOHANG) == Pid) {
                Pid = -1;
                return s;
            }
            if (ElapsedMs(start) > TimeoutMs)
                break;
            SleepMs(50);
        }
        return std::nullopt;
    }

    // Asks politely, then insists after three seconds.
    void Stop()
    {
        if (Pid <= 0)
            return;
        kill(Pid, SIGTERM);
        if (!WaitExit(3000) && Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        Pid = -1;
    }

    pid_t Pid = -1;
};

// Runs a shell command and gives its standard output.
inline std::string RunShell(const std::string& Command, int* ExitCode = nullptr)
{
    std::string out;
    if (FILE* p = popen((Command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int status = pclose(p);
        if (ExitCode)
            *ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return out;
}

// Starts Xvfb as Server, its output in LogPath, and gives its display name
// (":N"), or "" when it did not start within TimeoutMs. With -displayfd the
// server picks a free display and writes its number once it accepts
// connections. Screen is WIDTHxHEIGHTxDEPTH.
inline std::string StartXvfb(TChild& Server, const std::string& LogPath, int64_t TimeoutMs,
                             const std::string& Screen = "1280x1024x24")
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    if (!Server.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", Screen, "-nolisten", "tcp"},
                      {}, LogPath, fds[1])) {
        close(fds[0]);
        close(fds[1]);
        return "";
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, static_cast<int>(TimeoutMs)) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}
