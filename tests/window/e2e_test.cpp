// The built program on a real X server (Xvfb), driven with xdotool as a
// person would, with a pseudo-terminal as the device: connect with
// Ctrl+Space, receive text, colours and graphics (checked on a screenshot),
// type, send a control string, click, turn the wheel, reset, disconnect,
// close; the configuration file is written.

#include "common/palette.h"
#include "window/e2e_screen.h"
#include "window/e2e_session.h"
#include "window/e2e_x11.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifndef KOLVANE_EXE
#error "KOLVANE_EXE names the built program"
#endif

namespace fs = std::filesystem;

namespace {

std::string Trimmed(std::string S)
{
    while (!S.empty() && (S.back() == '\n' || S.back() == ' '))
        S.pop_back();
    return S;
}

class EndToEnd : public TEndToEndTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SetUpSession({"Xvfb", "xdotool", "import", "xprop"}, "/tmp/kolvane-e2e-XXXXXX"));
        StartXvfb();
    }

    void TearDown() override
    {
        Program.Stop();
        Xvfb.Stop();
        ExpectNoSanitizerReport();
        RemoveFolderUnlessFailed();
    }

    // In a sanitizer build the program writes its reports to its own output
    // and may still end well (a leak report comes at exit); any report fails
    // the test, and the log is kept with the failure.
    void ExpectNoSanitizerReport()
    {
        const std::string out = FileText(ProgramLog());
        for (const char* report : {"runtime error", "AddressSanitizer"})
            EXPECT_EQ(out.find(report), std::string::npos) << "the program's output:\n" << out;
    }

    // Starts the program on this display, with its settings in Dir, and
    // waits for its window.
    void StartProgram()
    {
        ASSERT_TRUE(Program.Start({KOLVANE_EXE},
                                  {"DISPLAY=" + DisplayName, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + Dir.string(),
                                   "XDG_RUNTIME_DIR=" + Runtime().string()},
                                  ProgramLog().string()));
        ASSERT_TRUE(PollUntil([&] {
            std::istringstream ids(X("xdotool search --onlyvisible --pid " + std::to_string(Program.Pid)));
            return static_cast<bool>(ids >> Window);
        })) << "no window; the program's output:\n"
            << ProgramOutput();
    }

    void StartXvfb()
    {
        DisplayName = ::StartXvfb(Xvfb, (Dir / "xvfb.log").string(), kWaitMs);
        ASSERT_FALSE(DisplayName.empty()) << "Xvfb did not start";
    }

    std::string WindowName() { return Trimmed(X("xdotool getwindowname " + std::to_string(Window))); }

    // The window's icon texts, the names desktops show in their task lists:
    // xprop prints each as NAME(TYPE) = "text".
    bool IconTextsAre(const std::string& Text)
    {
        const std::string out = X("xprop -id " + std::to_string(Window) + " _NET_WM_ICON_NAME WM_ICON_NAME");
        return out.find("_NET_WM_ICON_NAME(UTF8_STRING) = \"" + Text + "\"\n") != std::string::npos &&
               out.find("WM_ICON_NAME(STRING) = \"" + Text + "\"\n") != std::string::npos;
    }

    // The first of the program's visible windows titled Title, or "".
    // (xdotool's conditions hold together only with --all; alone, the
    // program's id would find the main window whatever the title.)
    std::string ProgramWindow(const std::string& Title)
    {
        std::string pattern = "^";
        for (char c : Title) {
            if (std::string_view(".[]()*+?^$|\\").find(c) != std::string_view::npos)
                pattern += '\\';
            pattern += c;
        }
        std::string id;
        std::istringstream(X("xdotool search --all --onlyvisible --pid " + std::to_string(Program.Pid) + " --name '" +
                             pattern + "$'")) >>
            id;
        return id;
    }

    unsigned long Window = 0;
};

TEST_F(EndToEnd, ASessionWithTheDevice)
{
    // --- a configuration that remembers the device
    const fs::path cfg = ConfigPath();
    ASSERT_NO_FATAL_FAILURE(WriteConfig(DeviceConfig()));

    // --- start the program and find its window
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    X("xdotool windowfocus --sync " + std::to_string(Window));

    // --- Ctrl+Space connects to the remembered port at once
    ASSERT_TRUE(PollUntil([&] { return WindowName().find("Kolvane") != std::string::npos; }));
    EXPECT_TRUE(PollUntil([&] { return IconTextsAre("offline"); }));
    Chord("ctrl", "space");
    ASSERT_TRUE(PollUntil([&] { return WindowName().find(Device.SlavePath + ":115200") != std::string::npos; }))
        << "not connected: " << WindowName();
    EXPECT_TRUE(PollUntil([&] { return IconTextsAre(Device.SlavePath + ":115200"); }));

    // --- the device draws: a blue bar of ten cells at home, white text on
    // row 2, a thick green line on the graphics layer; and it asks for
    // mouse reports in the SGR form
    ASSERT_TRUE(Device.Send("\x1b[H\x1b[44m          \x1b[0m\r\nHELLO\r\n"
                            "\x10INK 0,255,0,20\r\x10LINE 300,200,400,200\r"
                            "\x1b[?1000h\x1b[?1006h"));
    const uint32_t blue = ColorToRgb(DefaultPalette[4]);
    const uint32_t green = 0x00FF00;
    QImage shot;
    QRect bar;
    QRect line;
    const bool drawn = PollUntil([&] {
        shot = Screenshot();
        bar = BoxOf(shot, shot.rect(), [&](QRgb P) { return IsRgb(P, blue); });
        if (bar.isEmpty())
            return false;
        line = BoxOf(shot, QRect(bar.topLeft() + QPoint(250, 150), QSize(200, 100)),
                     [&](QRgb P) { return IsRgb(P, green); });
        return !line.isEmpty();
    });
    ASSERT_TRUE(drawn) << "bar " << bar.width() << "x" << bar.height();
    const QPoint origin = bar.topLeft(); // the top left of the text and graphics layers
    const int cellW = bar.width() / 10;
    const int cellH = bar.height();
    EXPECT_EQ(bar.width() % 10, 0);
    EXPECT_GE(cellW, 5);
    EXPECT_GE(cellH, 8);
    // The line: 100 pixels long, 20 wide, centred on y = 200.
    EXPECT_NEAR(line.center().x() - origin.x(), 350, 3);
    EXPECT_NEAR(line.center().y() - origin.y(), 200, 3);
    EXPECT_GE(line.width(), 100);
    EXPECT_LE(line.width(), 122);
    EXPECT_NEAR(line.height(), 20, 2);
    // "HELLO" fills the first five cells of row 2 and no further.
    auto lit = [](QRgb P) { return qRed(P) > 128 && qGreen(P) > 128 && qBlue(P) > 128; };
    const QRect hello(origin.x(), origin.y() + cellH, 5 * cellW, cellH);
    EXPECT_TRUE(AnyPixel(shot, hello, lit));
    for (int col = 0; col < 5; ++col)
        EXPECT_TRUE(AnyPixel(shot, QRect(hello.x() + col * cellW, hello.y(), cellW, cellH), lit)) << "cell " << col;
    EXPECT_FALSE(AnyPixel(shot, hello.translated(5 * cellW, 0), lit));

    // --- the cursor block, moved over the screen tick by tick, leaves no
    // trace: its red (Caps Lock off, no Shift) is only in the cell it ends in
    for (const char* move : {"\x1b[10;10Hx", "\x1b[12;30Hy", "\x1b[20;70Hz", "\x1b[3;1H"}) {
        ASSERT_TRUE(Device.Send(move));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    auto cell = [&](int Row, int Col) {
        return QRect(origin.x() + (Col - 1) * cellW, origin.y() + (Row - 1) * cellH, cellW, cellH);
    };
    auto red = [](QRgb P) { return IsRgb(P, 0xFF0000); };
    ASSERT_TRUE(PollUntil([&] {
        shot = Screenshot();
        return AnyPixel(shot, cell(20, 70), lit) && AnyPixel(shot, cell(3, 1), red);
    })) << "the last move is not shown";
    for (int row = 1; row <= 24; ++row)
        for (int col = 1; col <= 80; ++col)
            if (row != 3 || col != 1) {
                EXPECT_FALSE(AnyPixel(shot, cell(row, col), red)) << "row " << row << " col " << col;
            }

    // --- Caps Lock turns the cursor lime, and red again when released
    auto lime = [](QRgb P) { return IsRgb(P, 0x00FF00); };
    Key("Caps_Lock");
    EXPECT_TRUE(PollUntil([&] { return AnyPixel(Screenshot(), cell(3, 1), lime); })) << "not lime with Caps Lock";
    Key("Caps_Lock");
    EXPECT_TRUE(PollUntil([&] { return AnyPixel(Screenshot(), cell(3, 1), red); })) << "not red again";

    // --- typed keys and a function key reach the device
    X("xdotool type --delay 30 ok1");
    Key("F5");
    EXPECT_EQ(Device.Receive(8, static_cast<int>(kWaitMs)), "ok1\x1b[15~");

    // --- Alt+7: a control string typed into its input box
    Chord("alt", "7");
    unsigned long box = 0;
    ASSERT_TRUE(PollUntil([&] {
        std::istringstream ids(X("xdotool search --onlyvisible --name 'Control String Input'"));
        return static_cast<bool>(ids >> box);
    })) << "no input box";
    X("xdotool windowfocus --sync " + std::to_string(box) + " type --delay 30 '/65//66'");
    Key("Return");
    EXPECT_EQ(Device.Receive(4, static_cast<int>(kWaitMs)), "A/66");
    X("xdotool windowfocus --sync " + std::to_string(Window));

    // --- a click in column 10, row 5 and a turn of the wheel
    const QPoint cell10x5 = origin + QPoint(9 * cellW + cellW / 2, 4 * cellH + cellH / 2);
    X("xdotool mousemove --sync " + std::to_string(cell10x5.x()) + " " + std::to_string(cell10x5.y()) + " click 1");
    EXPECT_EQ(Device.Receive(20, static_cast<int>(kWaitMs)), "\x1b[<0;10;5M\x1b[<0;10;5m");
    X("xdotool click 5");
    EXPECT_EQ(Device.Receive(3, static_cast<int>(kWaitMs)), "\x1b[B");

    // --- Alt+R resets: text and graphics are gone
    Chord("alt", "r");
    const QRect screen(origin, QSize(80 * cellW, 24 * cellH));
    EXPECT_TRUE(PollUntil([&] {
        shot = Screenshot();
        return !AnyPixel(shot, screen, [&](QRgb P) { return IsRgb(P, blue) || IsRgb(P, green); }) &&
               !AnyPixel(shot, hello, lit);
    })) << "the screen was not reset";

    // --- Ctrl+Space disconnects
    Chord("ctrl", "space");
    EXPECT_TRUE(PollUntil([&] { return WindowName().find(Device.SlavePath) == std::string::npos; }))
        << "still connected: " << WindowName();
    EXPECT_TRUE(PollUntil([&] { return IconTextsAre("offline"); }));

    // --- closing the window ends the program and writes the configuration
    fs::remove(cfg);
    ASSERT_TRUE(SendWindowClose(DisplayName, Window));
    const std::optional<int> status = Program.WaitExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    ASSERT_TRUE(fs::exists(cfg)) << "no configuration file";
    const std::string text = FileText(cfg);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "v5");
    EXPECT_NE(text.find(Device.SlavePath), std::string::npos);
}

// A kill, Ctrl+C in the terminal that started the program and the end of
// the desktop session close it as its close button does: it ends normally
// and writes its configuration, also when a second signal comes while it
// shuts down.
TEST_F(EndToEnd, QuitSignalsShutDownAsTheCloseButtonDoes)
{
    const fs::path cfg = ConfigPath();
    const std::pair<const char*, int> cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& [name, signal] : cases) {
        SCOPED_TRACE(name);
        TConfig config;
        config.LastPort = Device.SlavePath;
        config.BellVolume = 37;
        ASSERT_NO_FATAL_FAILURE(WriteConfig(config));
        ASSERT_NO_FATAL_FAILURE(StartProgram());

        fs::remove(cfg);
        ASSERT_EQ(kill(Program.Pid, signal), 0);
        usleep(100 * 1000); // into the fade-out
        kill(Program.Pid, signal);
        const std::optional<int> status = Program.WaitExit(kWaitMs);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
        ExpectNoSanitizerReport(); // the next start writes the log anew
        TConfig written;
        EXPECT_TRUE(LoadConfig(cfg.string(), written)) << "no configuration file";
        EXPECT_EQ(written.LastPort, Device.SlavePath);
        EXPECT_EQ(written.BellVolume, 37);
    }
}

// A quit signal while a dialog made without a parent is up: the program
// still ends, with its configuration written; also while the connect
// dialog waits, after Ctrl+OK, for the device to go and come back, and
// then without waiting out the wait's ten seconds.
TEST_F(EndToEnd, QuitSignalEndsTheProgramWhateverDialogIsOpen)
{
    // Well under the wait's ten seconds, and ample for the shut-down with
    // its half-second fade-out.
    constexpr int64_t kCutShortMs = 5000;
    const fs::path cfg = ConfigPath();
    struct Case {
        const char* Name;
        const char* Title;
        std::function<void()> Open;
        std::function<void(const std::string& Dialog)> Then; // or none
        int64_t EndWithinMs;
    };
    // "edit" ticked, the device's path typed into the port box, and OK
    // given by Return in the baud box with Ctrl held: the wait begins, and
    // the device stays.
    const auto ctrlOk = [&](const std::string& Dialog) {
        X("xdotool windowfocus --sync " + Dialog);
        X("xdotool mousemove --window " + Dialog + " 24 89 click 1");
        X("xdotool mousemove --window " + Dialog + " 100 48 click 1");
        Key("ctrl+a");
        X("xdotool type --delay 20 '" + Device.SlavePath + "'");
        Key("Tab");
        // (Ctrl is held until the wait shows: the dialog asks for its state
        // when it handles Return.)
        X("xdotool keydown ctrl key Return");
        // The countdown in dark red: the wait for the device to go runs.
        const bool waiting = PollUntil([&] {
            const QImage shot = Screenshot();
            return AnyPixel(shot, shot.rect(), [](QRgb P) { return IsRgb(P, 0x800000); });
        });
        X("xdotool keyup ctrl");
        ASSERT_TRUE(waiting) << "no wait";
    };
    // The menu opened with Alt+M, offline: CONNECT, LOG to file, select/copy
    // text, paste, screen font, font colour, dimmable text, palette editor.
    const Case cases[] = {
        {"connect", "Connect . . .", [&] { Chord("ctrl", "space"); }, {}, kWaitMs},
        {"connect, Ctrl wait", "Connect . . .", [&] { Chord("ctrl", "space"); }, ctrlOk, kCutShortMs},
        {"log", "Save File As", [&] { Chord("alt", "m"); Key("Down Down Return"); }, {}, kWaitMs},
        {"palette",
         "Palette Editor",
         [&] { Chord("alt", "m"); Key("Down Down Down Down Down Down Down Down Return"); },
         {},
         kWaitMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TConfig config;
        config.BellVolume = 37; // no port remembered: Ctrl+Space shows the dialog
        ASSERT_NO_FATAL_FAILURE(WriteConfig(config));
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        X("xdotool windowfocus --sync " + std::to_string(Window));
        ASSERT_TRUE(PollUntil([&] { return WindowName().find("Kolvane") != std::string::npos; }));
        c.Open();
        std::string dialog;
        ASSERT_TRUE(PollUntil([&] { return !(dialog = ProgramWindow(c.Title)).empty(); }))
            << "the dialog did not open";
        if (c.Then) {
            ASSERT_NO_FATAL_FAILURE(c.Then(dialog));
        }

        fs::remove(cfg);
        ASSERT_EQ(kill(Program.Pid, SIGTERM), 0);
        const std::optional<int> status = Program.WaitExit(c.EndWithinMs);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
        ExpectNoSanitizerReport();
        TConfig written;
        EXPECT_TRUE(LoadConfig(cfg.string(), written)) << "no configuration file";
        EXPECT_EQ(written.BellVolume, 37);
        EXPECT_EQ(written.LastPort, "") << "connected on the way out";
    }
}

// The X server goes away first, as at logout: the program ends with it, and
// what the user set is written on the way out.
TEST_F(EndToEnd, DisplayLossStillWritesTheConfiguration)
{
    const fs::path cfg = ConfigPath();
    TConfig config = DeviceConfig();
    config.BellVolume = 37;
    ASSERT_NO_FATAL_FAILURE(WriteConfig(config));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    X("xdotool windowfocus --sync " + std::to_string(Window));
    // Connected, so the port is closed on the way out too.
    Chord("ctrl", "space");
    ASSERT_TRUE(PollUntil([&] { return WindowName().find(Device.SlavePath) != std::string::npos; }))
        << WindowName();

    fs::remove(cfg);
    Xvfb.Stop();
    const std::optional<int> status = Program.WaitExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    TConfig written;
    EXPECT_TRUE(LoadConfig(cfg.string(), written)) << "no configuration file";
    EXPECT_EQ(written.LastPort, Device.SlavePath);
    EXPECT_EQ(written.LastBaud, 115200);
    EXPECT_EQ(written.BellVolume, 37);
}

// The same on Wayland, where the plugin finds the broken connection on its
// event thread and ends the process from there with _exit().
TEST(EndToEndWayland, CompositorLossStillWritesTheConfiguration)
{
    int code = 0;
    RunShell("command -v weston", &code);
    ASSERT_EQ(code, 0) << "weston is missing: scripts/setup.sh installs it";
    char tmpl[] = "/tmp/kolvane-e2e-wl-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const fs::path runtime = dir / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const std::string socket = "kolvane-wl";
    const std::string runtimeEnv = "XDG_RUNTIME_DIR=" + runtime.string();

    TChild compositor;
    ASSERT_TRUE(compositor.Start({"weston", "--backend=headless-backend.so", "--socket=" + socket},
                                 {runtimeEnv}, (dir / "weston.log").string()));
    ASSERT_TRUE(PollUntil([&] { return fs::exists(runtime / socket); })) << "weston did not start";

    const fs::path cfg = dir / "Kolvane64.cfg";
    {
        TConfig config;
        config.BellVolume = 37;
        const std::string text = ConfigFileText(config);
        std::FILE* f = std::fopen(cfg.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // The protocol trace tells when the window exists.
    const fs::path log = dir / "kolvane.log";
    TChild program;
    ASSERT_TRUE(program.Start({KOLVANE_EXE},
                              {runtimeEnv, "WAYLAND_DISPLAY=" + socket, "QT_QPA_PLATFORM=wayland",
                               "WAYLAND_DEBUG=client", "XDG_CONFIG_HOME=" + dir.string()},
                              log.string()));
    ASSERT_TRUE(PollUntil([&] { return FileText(log).find("xdg_toplevel@") != std::string::npos; })) << "no window";

    fs::remove(cfg);
    compositor.Stop();
    EXPECT_TRUE(program.WaitExit(kWaitMs).has_value()) << "the program did not end";
    TConfig written;
    EXPECT_TRUE(LoadConfig(cfg.string(), written)) << "no configuration file";
    EXPECT_EQ(written.BellVolume, 37);
    if (!::testing::Test::HasFailure()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    } else {
        std::fprintf(stderr, "e2e files kept in %s\n", dir.c_str());
    }
}

} // namespace

namespace {

// The pixels of the select-and-copy view's silver in Area.
int SilverPixels(const QImage& Image, const QRect& Area)
{
    int n = 0;
    const QRect r = Area.intersected(Image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            n += IsRgb(Image.pixel(x, y), 0xC0C0C0);
    return n;
}

// The select-and-copy view chosen from the menu with the keyboard: the menu
// acts on the press of Return, and the release that follows reaches the
// window with the view up. It must stay up until a key pressed in it (Return
// again) is released.
TEST_F(EndToEnd, TheSelectViewChosenWithTheKeyboardStaysUpUntilReturnIsPressedInIt)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    X("xdotool windowfocus --sync " + std::to_string(Window));
    ASSERT_TRUE(PollUntil([&] { return WindowName().find("Kolvane") != std::string::npos; }));
    std::istringstream geometry(X("xdotool getwindowgeometry --shell " + std::to_string(Window)));
    int x = 0, y = 0, w = 0, h = 0;
    for (std::string line; std::getline(geometry, line);) {
        std::sscanf(line.c_str(), "X=%d", &x);
        std::sscanf(line.c_str(), "Y=%d", &y);
        std::sscanf(line.c_str(), "WIDTH=%d", &w);
        std::sscanf(line.c_str(), "HEIGHT=%d", &h);
    }
    ASSERT_GT(w, 0);
    const QRect window(x, y, w, h);
    // Half the window's pixels, sampled every second row and column.
    const int most = w * h / 8;
    X("xdotool mousemove --sync " + std::to_string(x + w / 2) + " " + std::to_string(y + h / 2));
    ASSERT_LT(SilverPixels(Screenshot(), window), most);

    Chord("alt", "m");
    ASSERT_TRUE(PollUntil([&] {
        std::istringstream ids(X("xdotool search --onlyvisible --pid " + std::to_string(Program.Pid)));
        int windows = 0;
        for (unsigned long id = 0; ids >> id;)
            ++windows;
        return windows > 1;
    })) << "no menu";
    Key("Down Down Down Return");
    ASSERT_TRUE(PollUntil([&] { return SilverPixels(Screenshot(), window) > most; })) << "the view did not come up";
    // Whatever the window still had to handle of those keys has been
    // handled by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_GT(SilverPixels(Screenshot(), window), most) << "the view closed on the release of the Return that chose it";

    Key("Return");
    EXPECT_TRUE(PollUntil([&] { return SilverPixels(Screenshot(), window) < most; })) << "Return did not close the view";
}


// Hold (Alt+8) while the device sends a burst larger than the receive ring;
// once released, the ring drains while drawing skips the pixels to catch up.
// When it has caught up the screen shows the text: every row of the last
// screenful of lines is drawn.
TEST_F(EndToEnd, ABurstHeldBackByHoldIsOnTheScreenOnceShown)
{
    ASSERT_NO_FATAL_FAILURE(WriteConfig(DeviceConfig()));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    X("xdotool windowfocus --sync " + std::to_string(Window));
    ASSERT_TRUE(PollUntil([&] { return WindowName().find("Kolvane") != std::string::npos; }));
    Chord("ctrl", "space");
    ASSERT_TRUE(PollUntil([&] { return WindowName().find(Device.SlavePath) != std::string::npos; }));

    // A blue bar of ten cells at home gives the text area's origin and cell.
    ASSERT_TRUE(Device.Send("\x1b[H\x1b[44m          \x1b[0m\r\n"));
    const uint32_t blue = ColorToRgb(DefaultPalette[4]);
    QRect bar;
    ASSERT_TRUE(PollUntil([&] {
        bar = BoxOf(Screenshot(), QRect(0, 0, 1280, 1024), [&](QRgb P) { return IsRgb(P, blue); });
        return !bar.isEmpty();
    }));
    const QPoint origin = bar.topLeft();
    const int cellW = bar.width() / 10;
    const int cellH = bar.height();

    Chord("alt", "8");
    std::string burst;
    for (int n = 0; burst.size() < 300 * 1024; ++n)
        burst += "burst line " + std::to_string(n) + "\r\n";
    ASSERT_TRUE(Device.Send(burst));
    Chord("alt", "8");
    auto lit = [](QRgb P) { return qRed(P) > 128 && qGreen(P) > 128 && qBlue(P) > 128; };
    QImage shot;
    int blankRow = 0;
    const bool drawn = PollUntil([&] {
        shot = Screenshot();
        for (int row = 1; row <= 23; ++row) {
            const QRect text(origin.x(), origin.y() + (row - 1) * cellH, 10 * cellW, cellH);
            if (!AnyPixel(shot, text, lit)) {
                blankRow = row;
                return false;
            }
        }
        return true;
    });
    EXPECT_TRUE(drawn) << "row " << blankRow << " shows no text";
}
} // namespace
