// The window's lifecycle on a plain window: the fade-in's delay and steps,
// and the end, which writes the settings, stops the log and closes the
// port once, whichever way it is reached first.

#include "common/error_mailbox.h"
#include "qt_test_app.h"
#include "serial/serial_link.h"
#include "support/file_text.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"
#include "terminal/terminal.h"
#include "window/settings_binding.h"
#include "window/status_line_view.h"
#include "window/window_lifecycle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A window whose close ends the program through its lifecycle, as the main
// window's close does.
class TEndingWindow : public QWidget {
public:
    TWindowLifecycle* Life = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override
    {
        Life->FormDestroy();
        Event->accept();
    }
};

struct TLifeRig {
    explicit TLifeRig(const std::string& ConfigPath = {})
    {
        Window.Life = &Life;
        Settings.Load(ConfigPath.empty() ? Folder.File("Kolvane64.cfg") : ConfigPath);
    }

    TTempFolder Folder;
    TErrorMailbox Errors;
    TSerialLink Link{Errors};
    TRecordingHost Host;
    TTerminal Term{Host};
    std::atomic<int32_t> BellVolume{50};
    TEndingWindow Window;
    TSettingsBinding Settings{Link, Term, BellVolume, Window, Window, 13};
    TStatusLineView Titles{Window};
    TWindowLifecycle Life{Window, Term, Link, Settings, Titles};
};

// The delay before the window shows is counted in milliseconds of ticks,
// whatever a tick's length; then each tick adds 17 of the 255 steps.
TEST(WindowLifecycle, TheFadeInWaitsItsDelayInMillisecondsThenRisesInSteps)
{
    const struct {
        int32_t IntervalMs;
        int DelayTicks;
    } cases[] = {{15, 6}, {20, 5}, {30, 3}, {45, 2}, {100, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.IntervalMs);
        TLifeRig rig;
        rig.Life.PrepareFadeIn();
        EXPECT_EQ(rig.Life.Opacity(), 0);
        std::vector<int32_t> seen;
        for (int i = 0; i < 100 && rig.Life.FadingIn(); ++i) {
            rig.Life.FadeInStep(c.IntervalMs);
            seen.push_back(rig.Life.Opacity());
        }
        std::vector<int32_t> expected(static_cast<size_t>(c.DelayTicks), 0);
        for (int32_t a = 17; a <= 255; a += 17)
            expected.push_back(a);
        EXPECT_EQ(seen, expected);
        rig.Life.FadeInStep(c.IntervalMs);
        EXPECT_EQ(rig.Life.Opacity(), 255) << "a step after the end changes nothing";
    }
}

// The close button, the exit command, a quit signal and the lost display
// all end the program; whichever comes first does it, once.
TEST(WindowLifecycle, TheEndRunsOnceWhicheverWayItIsReachedFirst)
{
    enum class TWay { Close, QuitSignal, LostDisplay };
    auto end = [](TLifeRig& R, TWay Way) {
        switch (Way) {
        case TWay::Close: R.Life.FormDestroy(); break;
        case TWay::QuitSignal: R.Life.EndOnSignal(); break;
        case TWay::LostDisplay: R.Life.EndWithoutDisplay(); break;
        }
    };
    const struct {
        const char* Name;
        TWay First, Then;
    } cases[] = {
        {"close, then close", TWay::Close, TWay::Close},
        {"quit signal, then close", TWay::QuitSignal, TWay::Close},
        {"lost display, then close", TWay::LostDisplay, TWay::Close},
        {"close, then lost display", TWay::Close, TWay::LostDisplay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLifeRig rig;
        const std::string log = rig.Folder.File("screen.log");
        rig.Term.LogFile = std::fopen(log.c_str(), "wb");
        ASSERT_NE(rig.Term.LogFile, nullptr);
        rig.Term.Logging = true;
        rig.Term.ShowText("logged");
        rig.Link.DiagMode = 1;
        rig.Link.LastPort = "/dev/first";

        end(rig, c.First);
        EXPECT_TRUE(rig.Life.ShutDownBegun());
        EXPECT_FALSE(rig.Term.Logging);
        EXPECT_EQ(rig.Term.LogFile, nullptr);
        EXPECT_EQ(FileText(log), "logged") << "the log is closed whole";
        EXPECT_EQ(rig.Link.DiagMode.load(), 0);
        EXPECT_EQ(rig.Link.ConnState.load(), kConnClosed);
        EXPECT_EQ(rig.Life.EndsEveryLoop(), c.First == TWay::QuitSignal);
        const std::string written = FileText(rig.Settings.CfgFileName);
        EXPECT_NE(written.find("\n/dev/first\n"), std::string::npos);

        rig.Link.LastPort = "/dev/second";
        end(rig, c.Then);
        EXPECT_EQ(FileText(rig.Settings.CfgFileName), written) << "the settings are written once";
    }
}

// Records the message boxes that come up and closes them.
class TBoxCatcher {
public:
    TBoxCatcher()
    {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Captions.push_back(box->windowTitle().toStdString());
                box->accept();
            }
        });
        Timer.start(5);
    }
    std::vector<std::string> Captions;

private:
    QTimer Timer;
};

// Settings that cannot be written are said in a box under the program's
// title when the user ends the program, who is there to close it; ended by
// a quit signal or with the display gone nobody may be, and no box comes.
TEST(WindowLifecycle, ASaveThatFailsIsShownOnlyWhenTheUserEndsTheProgram)
{
    enum class TWay { Close, QuitSignal, LostDisplay };
    const struct {
        const char* Name;
        TWay Way;
        bool Box;
    } cases[] = {
        {"close", TWay::Close, true},
        {"quit signal", TWay::QuitSignal, false},
        {"lost display", TWay::LostDisplay, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        std::ofstream(folder.File("config")) << "a file where the folder goes";
        TLifeRig rig(folder.File("config/Kolvane64.cfg"));
        TBoxCatcher catcher;
        switch (c.Way) {
        case TWay::Close: rig.Life.FormDestroy(); break;
        case TWay::QuitSignal: rig.Life.EndOnSignal(); break;
        case TWay::LostDisplay: rig.Life.EndWithoutDisplay(); break;
        }
        EXPECT_EQ(catcher.Captions, c.Box ? std::vector<std::string>{rig.Titles.AppTitle()} : std::vector<std::string>{});
        EXPECT_EQ(rig.Link.ConnState.load(), kConnClosed) << "the end goes on";
    }
}

} // namespace
