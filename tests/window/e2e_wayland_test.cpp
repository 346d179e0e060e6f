// The built program natively on Wayland: a weston compositor nested in an
// X server (Xvfb), so that xdotool on that X server gives the compositor a
// real keyboard and pointer, and a pseudo-terminal as the device. Connect,
// keys with Shift and Caps Lock, the Alt+M menu, the title bar's maximize
// and close buttons, SIGTERM; the configuration file is written, and the
// program has nothing to complain about.

#include "common/palette.h"
#include "window/e2e_screen.h"
#include "window/e2e_session.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef KOLVANE_EXE
#error "KOLVANE_EXE names the built program"
#endif

namespace fs = std::filesystem;

namespace {

const char* const kSocket = "kolvane-e2e";
// The compositor's output, a window at the top left of the X screen, with
// room beside and below it where the X pointer is outside the compositor.
const int kOutputWidth = 1900;
const int kOutputHeight = 1040;

bool Dark(QRgb P) { return qRed(P) < 100 && qGreen(P) < 100 && qBlue(P) < 100; }

// The buttons of the title bar the toolkit draws above the window's content
// (whose top left and width are given), from the right: close, maximize,
// minimize. Each is found as a run of columns with dark pixels in the bar.
std::vector<QPoint> TitleButtons(const QImage& Shot, QPoint ContentTopLeft, int ContentWidth)
{
    const int top = ContentTopLeft.y() - 28;
    const int bottom = ContentTopLeft.y() - 3;
    std::vector<std::pair<int, int>> runs; // first and last column
    for (int x = ContentTopLeft.x() + ContentWidth + 4; x >= ContentTopLeft.x() && runs.size() < 3; --x) {
        bool dark = false;
        for (int y = top; y <= bottom && !dark; ++y)
            dark = Shot.valid(x, y) && Dark(Shot.pixel(x, y));
        if (!dark)
            continue;
        if (!runs.empty() && runs.back().first - x <= 2)
            runs.back().first = x;
        else
            runs.push_back({x, x});
    }
    std::vector<QPoint> centres;
    for (const auto& [first, last] : runs) {
        const QRect box = BoxOf(Shot, QRect(first, top, last - first + 1, bottom - top + 1), Dark);
        centres.push_back(box.center());
    }
    return centres;
}

// The top row of the window's content: the first row with a long run of the
// window's silver (the status line's top edge, above its labels). Empty
// when there is none.
QRect ContentTopRow(const QImage& Shot)
{
    for (int y = 0; y < Shot.height(); ++y) {
        int run = 0;
        for (int x = 0; x < Shot.width(); ++x) {
            run = IsRgb(Shot.pixel(x, y), 0xC0C0C0) ? run + 1 : 0;
            if (run >= 640) {
                int end = x;
                while (end + 1 < Shot.width() && IsRgb(Shot.pixel(end + 1, y), 0xC0C0C0))
                    ++end;
                return QRect(x - run + 1, y, end - x + run, 1);
            }
        }
    }
    return {};
}

class WaylandEndToEnd : public TEndToEndTest {
protected:
    void SetUp() override
    {
        // The compositor starts clients of its own (its shell, its
        // keyboard); left behind when it ends, they come to this process,
        // which then waits for them.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        ASSERT_NO_FATAL_FAILURE(SetUpSession({"Xvfb", "weston", "xdotool", "import"}, "/tmp/kolvane-e2e-wl-XXXXXX"));
        DisplayName = StartXvfb(Xvfb, (Dir / "xvfb.log").string(), kWaitMs,
                                std::to_string(kOutputWidth + 20) + "x" + std::to_string(kOutputHeight + 40) + "x24");
        ASSERT_FALSE(DisplayName.empty()) << "Xvfb did not start";
        // The desktop shows at once when it is ready, instead of fading in
        // over the program's window: a fading row of the brighter title bar
        // passes through the status line's silver and would be taken for it.
        const fs::path config = Dir / "weston.ini";
        std::ofstream ini(config);
        ini << "[shell]\nstartup-animation=none\n";
        ini.close();
        ASSERT_TRUE(ini) << "cannot write " << config;
        ASSERT_TRUE(Weston.Start({"weston", "--backend=x11-backend.so", "--use-pixman",
                                  "--width=" + std::to_string(kOutputWidth), "--height=" + std::to_string(kOutputHeight),
                                  std::string("--socket=") + kSocket, "--config=" + config.string(), "--idle-time=0"},
                                 {"DISPLAY=" + DisplayName, "XDG_RUNTIME_DIR=" + Runtime().string()},
                                 (Dir / "weston.log").string()));
        ASSERT_TRUE(PollUntil([&] { return fs::exists(Runtime() / kSocket); })) << "weston did not start";
    }

    void TearDown() override
    {
        Program.Stop();
        Weston.Stop();
        Xvfb.Stop();
        EXPECT_TRUE(WaitUntil(
            [] {
                pid_t pid;
                while ((pid = waitpid(-1, nullptr, WNOHANG)) > 0) {
                }
                return pid < 0 && errno == ECHILD;
            },
            kWaitMs, 50))
            << "a process the compositor started did not end";
        RemoveFolderUnlessFailed();
    }

    // Starts the program natively on the compositor, with no X display to
    // fall back on, and waits until its status line is on the screen.
    void StartProgram()
    {
        ASSERT_TRUE(Program.Start({KOLVANE_EXE},
                                  {"DISPLAY=", "QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + std::string(kSocket),
                                   "XDG_RUNTIME_DIR=" + Runtime().string(), "XDG_CONFIG_HOME=" + Dir.string()},
                                  ProgramLog().string()));
        ASSERT_TRUE(PollUntil([&] {
            Content = ContentTopRow(Screenshot());
            return !Content.isEmpty();
        })) << "no window";
    }

    // Puts the compositor's pointer at At. The compositor takes the X
    // pointer's place only when the pointer enters its window, and after
    // that moves its own pointer by the X pointer's steps. It may miss the
    // entry of the pointer that rested where its window was mapped; its
    // pointer then stays off (at its top left, where a click opens the
    // panel's launcher). So the pointer leaves the window, enters it next
    // to At and moves onto it, as a hand brings it there: Qt takes the
    // pointer's place for QCursor::pos() from moves, not from an entry.
    void PointAt(QPoint At)
    {
        auto to = [](QPoint P) { return " mousemove --sync " + std::to_string(P.x()) + " " + std::to_string(P.y()); };
        X("xdotool" + to(QPoint(kOutputWidth + 10, kOutputHeight + 20)) + to(At + QPoint(1, 1)) + to(At));
    }

    void Click(QPoint At)
    {
        PointAt(At);
        X("xdotool click 1");
    }

    TChild Weston;
    QRect Content; // the top row of the window's content
};

TEST_F(WaylandEndToEnd, ASessionWithTheDevice)
{
    ASSERT_NO_FATAL_FAILURE(WriteConfig(DeviceConfig()));
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    // --- a click on the status line gives the window the keyboard;
    // Ctrl+Space connects to the remembered port, and the online lamp
    // (lime) comes on
    Click(Content.topRight() + QPoint(-20, 6));
    Chord("ctrl", "space");
    auto lime = [](QRgb P) { return IsRgb(P, 0x00FF00); };
    ASSERT_TRUE(PollUntil([&] {
        const QImage shot = Screenshot();
        return BoxOf(shot, QRect(Content.topLeft(), QSize(Content.width(), 20)), lime).width() >= 40;
    })) << "not connected";

    // --- the device draws a blue bar of ten cells at home, which shows
    // where the text layer is
    ASSERT_TRUE(Device.Send("\x1b[H\x1b[44m          \x1b[0m"));
    const uint32_t blue = ColorToRgb(DefaultPalette[4]);
    QImage shot;
    QRect bar;
    // The compositor may show a frame from between two ticks of the pump:
    // the bar counts once two screenshots in a row agree on it.
    QRect seen;
    ASSERT_TRUE(PollUntil([&] {
        shot = Screenshot();
        bar = BoxOf(shot, shot.rect(), [&](QRgb P) { return IsRgb(P, blue); });
        const bool settled = !bar.isEmpty() && bar == seen;
        seen = bar;
        return settled;
    })) << "nothing drawn";
    const QPoint origin = bar.topLeft();
    const int cellW = bar.width() / 10;
    const int cellH = bar.height();
    ASSERT_GE(cellW, 5);
    ASSERT_GE(cellH, 8);
    auto cell = [&](int Row, int Col) {
        return QRect(origin.x() + (Col - 1) * cellW, origin.y() + (Row - 1) * cellH, cellW, cellH);
    };
    const QPoint contentTopLeft = Content.topLeft();
    const int contentWidth = Content.width();

    // --- the cursor at row 3: red with neither Shift nor Caps Lock, lime
    // with either, red again with both or none
    ASSERT_TRUE(Device.Send("\x1b[3;1H"));
    auto red = [](QRgb P) { return IsRgb(P, 0xFF0000); };
    auto cursorIs = [&](const std::function<bool(QRgb)>& Colour) {
        return PollUntil([&] { return AnyPixel(Screenshot(), cell(3, 1), Colour); });
    };
    EXPECT_TRUE(cursorIs(red)) << "not red at rest";
    X("xdotool keydown shift");
    EXPECT_TRUE(cursorIs(lime)) << "not lime with Shift";
    X("xdotool keyup shift");
    EXPECT_TRUE(cursorIs(red)) << "not red after Shift";
    Key("Caps_Lock");
    EXPECT_TRUE(cursorIs(lime)) << "not lime with Caps Lock";
    X("xdotool keydown shift");
    EXPECT_TRUE(cursorIs(red)) << "not red with Caps Lock and Shift";
    X("xdotool keyup shift");
    Key("Caps_Lock");
    EXPECT_TRUE(cursorIs(red)) << "not red with Caps Lock off";

    // --- typed keys, with Shift, reach the device
    X("xdotool type --delay 30 oK1");
    EXPECT_EQ(Device.Receive(3, static_cast<int>(kWaitMs)), "oK1");

    // --- the title bar's maximize button: the window survives it and is
    // back at its place and size
    shot = Screenshot();
    const std::vector<QPoint> buttons = TitleButtons(shot, contentTopLeft, contentWidth);
    ASSERT_EQ(buttons.size(), 3u) << "no title bar buttons above " << contentTopLeft.x() << "," << contentTopLeft.y();
    Click(buttons[1]);
    ASSERT_TRUE(PollUntil([&] { return AnyPixel(Screenshot(), QRect(origin, QSize(cellW, cellH)), [&](QRgb P) {
        return IsRgb(P, blue);
    }); })) << "not back in place";
    PointAt(cell(12, 40).topLeft());

    // --- Alt+M opens the menu at the pointer; Escape closes it
    // Clear of the pointer itself, inside where the menu opens.
    const QRect underPointer(cell(12, 40).topLeft() + QPoint(30, 40), QSize(60, 60));
    auto menuShown = [&] {
        return AnyPixel(Screenshot(), underPointer, [](QRgb P) { return qGray(P) > 200; });
    };
    EXPECT_FALSE(menuShown());
    // Held until the menu shows, as a person holds a key until it acts. The
    // compositor lets a menu take the keyboard only with the serial of its
    // newest key event, so a menu asked for after the key's release (which
    // an X server short of time delivers together with the press) is refused.
    X("xdotool keydown alt keydown m");
    EXPECT_TRUE(PollUntil(menuShown)) << "no menu";
    X("xdotool keyup m keyup alt");
    Key("Escape");
    EXPECT_TRUE(PollUntil([&] { return !menuShown(); })) << "the menu stays";

    // --- Ctrl+Space disconnects; the close button ends the program, which
    // writes its configuration
    Chord("ctrl", "space");
    fs::remove(ConfigPath());
    Click(buttons[0]);
    const std::optional<int> status = Program.WaitExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << "\n" << ProgramOutput();
    TConfig written;
    EXPECT_TRUE(LoadConfig(ConfigPath().string(), written)) << "no configuration file";
    EXPECT_EQ(written.LastPort, Device.SlavePath);
    EXPECT_EQ(ProgramOutput(), "");
}

TEST_F(WaylandEndToEnd, SigtermShutsDownAsTheCloseButtonDoes)
{
    TConfig config;
    config.LastPort = Device.SlavePath;
    config.BellVolume = 37;
    ASSERT_NO_FATAL_FAILURE(WriteConfig(config));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    fs::remove(ConfigPath());
    ASSERT_EQ(kill(Program.Pid, SIGTERM), 0);
    const std::optional<int> status = Program.WaitExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    TConfig written;
    EXPECT_TRUE(LoadConfig(ConfigPath().string(), written)) << "no configuration file";
    EXPECT_EQ(written.LastPort, Device.SlavePath);
    EXPECT_EQ(written.BellVolume, 37);
    EXPECT_EQ(ProgramOutput(), "");
}

} // namespace
