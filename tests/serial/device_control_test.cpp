// The device controls on a real pseudo-terminal playing the device: a
// control reaches the open port's descriptor and reports what the device
// answered, and with no port open it reaches nothing.

#include "serial/device_control.h"

#include "serial/pty_device.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

class DeviceControl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Device.Ok()); }

    // Opens the device under Path: its own path or a link to it.
    void Open(const std::string& Path)
    {
        Link.OpenPort(Path, 115200, 8, 0, 1);
        ASSERT_EQ(Link.ConnState.load(), kConnOpen) << Errors.PendingCode();
    }

    // The port's descriptor stops being a terminal: a pipe takes its place.
    void ReplaceDescriptorWithPipe()
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_TRUE(Link.WithPort([&](int Fd) { dup2(fds[1], Fd); }));
        close(fds[0]);
        close(fds[1]);
    }

    TPtyDevice Device;
    TErrorMailbox Errors;
    TSerialLink Link{Errors};
    const TTempFolder Folder;
};

enum class TPortAs { NotOpen, Terminal, Pipe };

class DeviceControlOn : public DeviceControl, public ::testing::WithParamInterface<TPortAs> {};

TEST_P(DeviceControlOn, ReportsWhatTheDescriptorAnswers)
{
    const TPortAs as = GetParam();
    if (as != TPortAs::NotOpen)
        Open(Device.SlavePath);
    if (as == TPortAs::Pipe)
        ReplaceDescriptorWithPipe();

    EXPECT_EQ(TerminalName(Link), as == TPortAs::Terminal ? Device.SlavePath : "");
    // A pseudo-terminal takes a break; a pipe refuses it.
    EXPECT_EQ(SendBreakOn(Link), as == TPortAs::Terminal);
    // A pseudo-terminal has no modem lines, so every attempt fails and says so.
    for (int32_t bits : {DtrBit, RtsBit})
        for (bool on : {true, false})
            EXPECT_FALSE(SetModemLines(Link, bits, on)) << bits << " " << on;
    EXPECT_EQ(ReadModemLines(Link), std::nullopt);
    EXPECT_EQ(Errors.PendingCode(), 0) << "device controls post nothing";
}

INSTANTIATE_TEST_SUITE_P(Port, DeviceControlOn, ::testing::Values(TPortAs::NotOpen, TPortAs::Terminal, TPortAs::Pipe),
                         [](const ::testing::TestParamInfo<TPortAs>& I) {
                             switch (I.param) {
                             case TPortAs::NotOpen: return "NotOpen";
                             case TPortAs::Terminal: return "Terminal";
                             default: return "Pipe";
                             }
                         });

TEST_F(DeviceControl, VanishedOnlyWhileOpenAndItsPathIsGone)
{
    const fs::path link = Folder.Path / "ttyUSB0";
    fs::create_symlink(Device.SlavePath, link);
    EXPECT_FALSE(DeviceVanished(Link)) << "no port open";
    Open(link.string());
    EXPECT_FALSE(DeviceVanished(Link));
    fs::remove(link);
    EXPECT_TRUE(DeviceVanished(Link));
    // As the worker leaves it when it loses the port: closed, the path kept.
    Link.ConnState.store(kConnClosed);
    EXPECT_FALSE(DeviceVanished(Link));
}

TEST_F(DeviceControl, ALinkWhoseTargetIsGoneCountsAsVanished)
{
    const fs::path port = Folder.Path / "ttyUSB0";
    const fs::path byId = Folder.Path / "usb-bridge-if00-port0";
    fs::create_symlink(Device.SlavePath, port);
    fs::create_symlink(port, byId);
    Open(byId.string());
    EXPECT_FALSE(DeviceVanished(Link));
    fs::remove(port);
    EXPECT_TRUE(fs::is_symlink(byId));
    EXPECT_TRUE(DeviceVanished(Link));
}

} // namespace
