#pragma once
// A pseudo-terminal playing the device: the test holds the master side and
// the link opens the slave path through the real OpenPort.

#include "common/tick.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

class TPtyDevice {
public:
    TPtyDevice()
    {
        int slave = -1;
        char name[128] = {};
        if (openpty(&Master, &slave, name, nullptr, nullptr) == 0) {
            SlavePath = name;
            // Only the link's own descriptor stays on the slave side.
            close(slave);
        }
    }
    ~TPtyDevice() { Hangup(); }
    TPtyDevice(const TPtyDevice&) = delete;
    TPtyDevice& operator=(const TPtyDevice&) = delete;

    bool Ok() const { return Master >= 0; }

    // The device goes away: the slave side is hung up.
    void Hangup()
    {
        if (Master >= 0)
            close(Master);
        Master = -1;
    }

    bool Send(const std::string& Bytes) const
    {
        size_t done = 0;
        while (done < Bytes.size()) {
            const ssize_t n = write(Master, Bytes.data() + done, Bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads until Count bytes have come or TimeoutMs passes without any.
    std::string Receive(size_t Count, int TimeoutMs = 2000) const
    {
        std::string got;
        char buf[4096];
        while (got.size() < Count) {
            pollfd p{Master, POLLIN, 0};
            if (poll(&p, 1, TimeoutMs) <= 0)
                break;
            const ssize_t n = read(Master, buf, std::min(sizeof buf, Count - got.size()));
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    int Master = -1;
    std::string SlavePath;
};

// Polls Condition every PollMs until it holds or TimeoutMs passes.
inline bool WaitUntil(const std::function<bool()>& Condition, int64_t TimeoutMs = 2000, int64_t PollMs = 1)
{
    const TTick start = NowTick();
    while (!Condition()) {
        if (ElapsedMs(start) > TimeoutMs)
            return false;
        SleepMs(PollMs);
    }
    return true;
}

// A recognisable byte pattern whose every prefix differs from its shifts.
inline std::string Pattern(size_t Length, uint32_t Seed = 1)
{
    std::string s(Length, '\0');
    uint32_t x = Seed * 2654435761u + 1;
    for (size_t i = 0; i < Length; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}
