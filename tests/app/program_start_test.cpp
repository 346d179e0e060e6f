// The built program started as a user would start it where there is no
// display, and with its options: it ends with a clear word and a status,
// never with a core dump.

#include "support/file_text.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef KOLVANE_COMMAND
#error "KOLVANE_COMMAND starts the built program"
#endif

namespace {

const std::string kNoDisplay =
    "kolvane: no display to show the window on: DISPLAY or WAYLAND_DISPLAY is not set or cannot be reached";
const std::string kUsage = "Usage: kolvane [--help | --version]\n";

struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// Runs the program with no display in its environment, then Env
// ("NAME=value ..."), and Args. The test's own QT_QPA_PLATFORM=offscreen
// goes too, as does the session type Qt would pick its platform by. A
// program that starts after all is ended by timeout instead of hanging.
TRun RunProgram(const std::string& Env, const std::string& Args)
{
    TTempFolder dir;
    const std::string out = dir.File("out"), err = dir.File("err");
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE " + Env +
                                " HOME=" + dir.Path.string() + " XDG_CONFIG_HOME=" + dir.Path.string() +
                                " timeout 60 " KOLVANE_COMMAND " " + Args + " </dev/null >" + out + " 2>" + err;
    const int status = std::system(command.c_str());
    TRun run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = FileText(out);
    run.Err = FileText(err);
    return run;
}

// An X display with no server behind it: no socket of that number.
std::string DeadDisplay()
{
    int number = 4093;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    return ":" + std::to_string(number);
}

TEST(ProgramStart, WithoutADisplayItSaysSoInOneLineAndEndsWithStatusOne)
{
    struct TCase {
        const char* Name;
        std::string Env;
        std::string Line;
    };
    TTempFolder runtime;
    const std::vector<TCase> cases = {
        {"nothing set", "", kNoDisplay},
        {"an X display that is not there", "DISPLAY=" + DeadDisplay(), kNoDisplay},
        {"a Wayland socket that is not there",
         "XDG_RUNTIME_DIR=" + runtime.Path.string() + " WAYLAND_DISPLAY=wayland-gone", kNoDisplay},
        {"X chosen, none set", "QT_QPA_PLATFORM=xcb", kNoDisplay + " (QT_QPA_PLATFORM=xcb)"},
        {"Wayland chosen, not there",
         "QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=" + runtime.Path.string() + " WAYLAND_DISPLAY=wayland-gone",
         kNoDisplay + " (QT_QPA_PLATFORM=wayland)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = RunProgram(c.Env, "");
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, c.Line + "\n");
        EXPECT_EQ(run.Out, "");
    }
}

TEST(ProgramStart, OptionsAreAnsweredWithoutADisplay)
{
    const TRun version = RunProgram("", "--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "Kolvane " KOLVANE_VERSION "\n");
    EXPECT_EQ(version.Err, "");

    const TRun help = RunProgram("", "--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.substr(0, kUsage.size()), kUsage);
    EXPECT_NE(help.Out.find("--version"), std::string::npos) << help.Out;
    EXPECT_EQ(help.Err, "");
}

TEST(ProgramStart, AnyOtherArgumentGetsTheUsageAndStatusTwo)
{
    // Qt's own -platform would start the window on the offscreen platform
    // if Qt saw it.
    for (const char* args : {"--bogus", "-platform offscreen", "/dev/ttyUSB0"}) {
        SCOPED_TRACE(args);
        const TRun run = RunProgram("", args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find(kUsage), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
}

} // namespace
