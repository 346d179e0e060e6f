// The quit signals raised in this process: each asks for the quit from the
// event loop instead of ending the process, a signal ignored beforehand
// stays ignored, and afterwards each gets back what it did before. The
// program itself is sent them in the end-to-end test.

#include "qt_test_app.h"
#include "window/display_loss.h"
#include "window/quit_signals.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QCoreApplication>);

void (*HandlerOf(int Signal))(int)
{
    struct sigaction action {};
    sigaction(Signal, nullptr, &action);
    return action.sa_handler;
}

TEST(QuitSignals, EachAsksForTheQuitFromTheEventLoop)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        int quits = 0;
        TQuitSignals catcher([&] { ++quits; });
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(quits, 0); // nothing runs inside the handler
        EXPECT_TRUE(ProcessUntil([&] { return quits == 1; }, 2000));
    }
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
}

TEST(QuitSignals, AnIgnoredSignalStaysIgnored)
{
    std::signal(SIGHUP, SIG_IGN); // as nohup starts a program
    {
        int quits = 0;
        TQuitSignals catcher([&] { ++quits; });
        EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
        ASSERT_EQ(std::raise(SIGHUP), 0);
        ProcessFor(100);
        EXPECT_EQ(quits, 0);
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

// The platform plugin's last warning before it ends the process runs the
// action, once and on the GUI thread, also when another thread warns (it
// waits for the GUI thread); other messages do not, nor does anything once
// the guard is gone.
TEST(DisplayLossGuard, ThePluginsLastWarningRunsTheActionOnce)
{
    struct Case {
        const char* Message;
        bool Loss;
    };
    const Case cases[] = {
        {"The X11 connection broke (error 1). Did the X11 server die?", true},
        {"The X11 connection broke: I/O error (code 1)", true},
        {"The Wayland connection broke. Did the Wayland compositor die?", true},
        {"The Wayland connection experienced a fatal error: Broken pipe", true},
        {"QXcbConnection: XCB error: 3 (BadWindow)", false},
        {"the X11 connection broke", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDisplayLossGuard::IsDisplayLossMessage(c.Message), c.Loss) << c.Message;

    for (const bool fromOtherThread : {false, true}) {
        SCOPED_TRACE(fromOtherThread ? "another thread warns" : "the GUI thread warns");
        int runs = 0;
        bool onGuiThread = false;
        {
            TDisplayLossGuard guard([&] {
                ++runs;
                onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            });
            qWarning("QXcbConnection: XCB error: 3 (BadWindow)");
            EXPECT_EQ(runs, 0);
            auto loss = [] { qWarning("The Wayland connection broke. Did the Wayland compositor die?"); };
            if (fromOtherThread) {
                std::atomic<bool> returned{false};
                std::thread other([&] {
                    loss();
                    returned = true;
                });
                EXPECT_TRUE(ProcessUntil([&] { return returned.load(); }, 5000));
                other.join();
            } else {
                loss();
            }
            EXPECT_EQ(runs, 1) << "before the warning returned";
            EXPECT_TRUE(onGuiThread);
            qWarning("The X11 connection broke (error 1). Did the X11 server die?");
            ProcessFor(50);
            EXPECT_EQ(runs, 1);
        }
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        EXPECT_EQ(runs, 1);
    }
}

} // namespace
