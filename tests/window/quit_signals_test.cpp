// The quit signals raised in this process: each asks for the quit from the
// event loop instead of ending the process, a signal ignored beforehand
// stays ignored, and afterwards each gets back what it did before. The
// program itself is sent them in the end-to-end test.

#include "qt_test_app.h"
#include "window/quit_signals.h"

#include <QCoreApplication>

#include <csignal>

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

} // namespace
