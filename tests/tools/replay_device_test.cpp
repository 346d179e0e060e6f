// kolvane-replay's device mode against a pseudo-terminal: the test plays the
// device, the tool listens through the real serial link and receive pump.

#include "serial/pty_device.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The tool's standard output and exit status.
struct TRun {
    std::string Out;
    int Status = -1;
};

std::string ReadAll(std::FILE* Pipe)
{
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, Pipe)) > 0;)
        out.append(buf, n);
    return out;
}

// True once the link holds the slave side open: until then the master
// reports a hang-up.
bool SlaveOpened(const TPtyDevice& Device)
{
    pollfd p{Device.Master, POLLIN, 0};
    return poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) == 0;
}

TEST(ReplayDevice, ShowsWhatTheDeviceSendsAndAnswersIt)
{
    TPtyDevice device;
    ASSERT_TRUE(device.Ok());
    const std::string command =
        std::string(KOLVANE_REPLAY) + " --device " + device.SlavePath + " --baud 9600 --ms 1500 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return SlaveOpened(device); }, 5000));
    SleepMs(200); // past the flush that opening the port does

    ASSERT_TRUE(device.Send("Hello\r\n\x1b[31mRED\x05\x1b[0m\r\n\x10?\r"));
    const std::string reply = device.Receive(1, 3000);
    const std::string report = ReadAll(pipe);
    const int status = pclose(pipe);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(reply, "\x06");
    EXPECT_NE(report.find("|Hello "), std::string::npos) << report;
    EXPECT_NE(report.find("\n|RED "), std::string::npos) << report;
    EXPECT_NE(report.find("cursor 1 3\n"), std::string::npos) << report;
    EXPECT_NE(report.find("gfx=shown"), std::string::npos) << report;
    // The ACK, then the size reply to the graphics query.
    EXPECT_NE(report.find("sent 06 "), std::string::npos) << report;
}

TEST(ReplayDevice, RefusesWhatItCannotOpen)
{
    for (const char* args : {"--device /nonexistent/tty", "--device /dev/null --format 9-X-3",
                             "--device /dev/null --baud x", "--device /dev/null input.bin"}) {
        const std::string command = std::string(KOLVANE_REPLAY) + " " + args + " --ms 10 >/dev/null 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0) << args;
    }
}

} // namespace
