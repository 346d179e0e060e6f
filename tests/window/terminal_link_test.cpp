// The engine's outward calls over the serial link: which replies go out,
// when diagnostics lines are on, what the full reset drops outside the
// engine, and that a bell wakes the bell worker. Most cases run without a
// serial worker, so a full reset waits out the 300 ms handshake; the last
// ones run it against a real worker on a pseudo-terminal, answering the
// handshake and stuck past it.

#include "qt_test_app.h"
#include "bell/bell.h"
#include "common/error_mailbox.h"
#include "common/paste_state.h"
#include "serial/pty_device.h"
#include "serial/serial_link.h"
#include "serial/serial_worker.h"
#include "support/recording_player.h"
#include "terminal/terminal.h"
#include "window/receive_pump.h"
#include "window/terminal_link.h"

#include <fcntl.h>
#include <termios.h>

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

[[maybe_unused]] auto* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QGuiApplication>);

// A terminal on a serial link that is opened only by the tests that need it.
struct TLinkRig {
    TLinkRig() { Term.ResetTerminal(1); }

    std::string Trimmed(int R) const
    {
        std::string s(reinterpret_cast<const char*>(&Term.TextShadow[R][1]), kScreenCols);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // Puts Bytes in the receive ring, as the serial worker would.
    void Receive(std::string_view Bytes)
    {
        auto& rx = Link.RxRing;
        for (const char c : Bytes) {
            rx.Data[rx.Head.load()] = static_cast<uint8_t>(c);
            rx.Head.store(TRxRing::Next(rx.Head.load()));
        }
    }
    // Bytes queued for the device, as its consumer would take them.
    std::string Sent()
    {
        Link.ApplyTxDiscard();
        std::string bytes;
        for (int32_t i = Link.TxRing.Tail.load(); i != Link.TxRing.Head.load(); i = TTxRing::Next(i))
            bytes += static_cast<char>(Link.TxRing.Data[i]);
        return bytes;
    }

    TErrorMailbox Errors;
    TSerialLink Link{Errors};
    TPasteState Paste;
    TTerminalLink Host{Link, Paste};
    TTerminal Term{Host};
};

// Every reply the device can ask for, from the interpreters and from the
// pump, under the one rule: none while offline or during a paste.
TEST(TerminalLink, RepliesGoOutOnlyOnlineAndOutsideAPaste)
{
    struct TCase {
        const char* Name;
        int32_t Conn;
        bool Pasting;
        bool Sent;
    };
    const TCase cases[] = {
        {"online", kConnOpen, false, true},
        {"offline", kConnClosed, false, false},
        {"during a paste", kConnOpen, true, false},
        {"offline during a paste", kConnClosed, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLinkRig r;
        r.Link.ConnState = c.Conn;
        if (c.Pasting) {
            r.Paste.Buf = "pasted";
            r.Paste.Len = 6;
            r.Paste.Pos = 1;
        }
        r.Term.GotoCell(7, 3);
        r.Receive("\x1b[6n\x05\x10?\r");
        EXPECT_EQ(PumpReceived(r.Link, r.Term, NowTick(), 1000), 8);
        const std::string size = std::to_string(r.Term.TextAreaWidth()) + ", " +
                                 std::to_string(r.Term.TextAreaHeight()) + "\r";
        EXPECT_EQ(r.Sent(), c.Sent ? "\x1b[3;7R\x06" + size : "");
        EXPECT_EQ(r.Trimmed(3), "") << "ENQ is never shown";
    }
}

// Standard output, into a file of its own while this lives.
class TStdoutCapture {
public:
    TStdoutCapture()
    {
        std::fflush(stdout);
        Saved = dup(STDOUT_FILENO);
        dup2(fileno(File), STDOUT_FILENO);
    }
    ~TStdoutCapture()
    {
        std::fflush(stdout);
        dup2(Saved, STDOUT_FILENO);
        close(Saved);
        std::fclose(File);
    }
    TStdoutCapture(const TStdoutCapture&) = delete;
    TStdoutCapture& operator=(const TStdoutCapture&) = delete;

    std::string Text()
    {
        std::fflush(stdout);
        std::string text;
        std::rewind(File);
        for (int c; (c = std::fgetc(File)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* File = std::tmpfile();
    int Saved = -1;
};

// In diagnostics mode 2 both interpreters' lines go to standard output,
// each whole, in the order the sequences ended.
TEST(TerminalLink, DiagnosticsLinesGoToStandardOutputInTheLinksModeTwo)
{
    for (const int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        TLinkRig r;
        r.Link.DiagMode = mode;
        EXPECT_EQ(r.Host.DiagLinesOn(), mode == 2);
        std::string out;
        {
            TStdoutCapture capture;
            for (const char c : std::string("\x1b[2J\x10?\r\x1b[5z"))
                r.Term.Feed(static_cast<uint8_t>(c));
            out = capture.Text();
        }
        EXPECT_EQ(out, mode == 2 ? "PASS: <ESC>[2J\nPASS: <DLE>?\nFAIL: <ESC>[5z\n" : "");
    }
}

TEST(TerminalLink, AFailedLogWriteIsPostedWithTheSystemsReason)
{
    TLinkRig r;
    r.Term.LogFile = std::fopen("/dev/full", "wb");
    ASSERT_NE(r.Term.LogFile, nullptr);
    r.Term.Logging = true;
    r.Term.ShowText("AB\r");
    EXPECT_FALSE(r.Term.Logging);
    const TErrorReport report = r.Errors.Take();
    EXPECT_EQ(report.ErrCode, kErrLogWrite);
    EXPECT_EQ(report.ErrData[0], ENOSPC);
}

// The bell worker sleeps until it is woken: a BEL reaches the speaker only
// through the link. A first bell, pending at the start, is played before the
// worker goes to sleep.
TEST(TerminalLink, ABellWakesTheSleepingBellWorker)
{
    TLinkRig r;
    std::atomic<int32_t> volume{50};
    TRecordingPlayer player;
    TCheckThread worker(r.Term.BellCount, volume, player);
    r.Host.SetBellWorker(&worker);
    auto waitForTones = [&](size_t Count) {
        const TTick start = NowTick();
        while ((player.Played().size() < Count || r.Term.BellCount.load() != 0) && ElapsedMs(start) < 10000)
            SleepMs(1);
    };
    r.Term.BellCount.store(1);
    ASSERT_TRUE(worker.Start());
    waitForTones(1);
    ASSERT_EQ(player.Played().size(), 1u);
    SleepMs(50); // the worker reaches its wait
    r.Term.ShowText("\a");
    waitForTones(2);
    worker.Stop();
    EXPECT_EQ(player.Played().size(), 2u);
}

TEST(TerminalLink, FullResetCancelsAPasteLightResetDoesNot)
{
    for (const int keep : {0, 1}) {
        TLinkRig r;
        r.Paste.Buf = "pasted";
        r.Paste.Len = 6;
        r.Paste.Pos = 2;
        r.Term.ResetTerminal(keep);
        EXPECT_EQ(r.Paste.Running(), keep != 0) << keep;
        EXPECT_EQ(r.Paste.Buf.empty(), keep == 0) << keep;
        EXPECT_EQ(r.Paste.Len, keep == 0 ? 0 : 6) << keep;
    }
}

// Bytes received before a full reset are never shown; bytes queued for the
// device before it are never sent, and bytes queued after it are all sent,
// also when the worker never answered the handshake.
TEST(TerminalLink, FullResetDiscardsBothRingsFromTheirConsumers)
{
    TLinkRig r;
    r.Receive("stale");
    auto& rx = r.Link.RxRing;
    ASSERT_TRUE(r.Link.TxQueueStr("old"));
    const int32_t txTail = r.Link.TxRing.Tail.load();
    r.Term.ResetTerminal(0);
    EXPECT_TRUE(rx.IsEmpty());
    EXPECT_FALSE(r.Link.SerialPause.load());
    // The producer's index is left alone; the consumer drops the bytes.
    EXPECT_EQ(r.Link.TxRing.Tail.load(), txTail);
    ASSERT_TRUE(r.Link.TxQueueStr("new"));
    EXPECT_EQ(r.Sent(), "new");
}

TEST(TerminalLink, LightResetKeepsTheRings)
{
    TLinkRig r;
    ASSERT_TRUE(r.Link.TxQueueStr("keep"));
    auto& rx = r.Link.RxRing;
    rx.Head.store(3);
    r.Term.ResetTerminal(1);
    EXPECT_EQ(rx.Waiting(), 3);
    EXPECT_EQ(r.Sent(), "keep");
}

// A real serial worker on a pseudo-terminal; the device's bytes reach the
// screen through the receive road, as the main loop's pump takes them. The
// receive dump goes to a pipe that a test can fill, which holds the worker up
// inside a pass with the chunk it just read in hand.
class TerminalResetLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Device.Ok());
        ASSERT_EQ(pipe2(DumpPipe, O_CLOEXEC), 0);
        fcntl(DumpPipe[0], F_SETFL, O_NONBLOCK);
        Worker = std::make_unique<TSerialThread>(Rig.Link, DumpPipe[1]);
        ASSERT_TRUE(Worker->Started());
        Rig.Link.OpenPort(Device.SlavePath, 115200, 8, 0, 1);
        ASSERT_EQ(Rig.Link.ConnState.load(), kConnOpen);
    }
    void TearDown() override
    {
        Rig.Link.DiagMode.store(0);
        DrainDump();  // a worker held up in the dump must come free to stop
        Rig.Link.ClosePort();
        Worker.reset();
        for (int fd : DumpPipe)
            if (fd >= 0)
                close(fd);
    }

    // Fills the dump pipe so the worker's next dump blocks.
    void FillDump()
    {
        fcntl(DumpPipe[1], F_SETFL, O_NONBLOCK);
        const std::string block(4096, 'x');
        while (write(DumpPipe[1], block.data(), block.size()) > 0) {
        }
        fcntl(DumpPipe[1], F_SETFL, 0);
    }
    void DrainDump()
    {
        char buf[4096];
        while (read(DumpPipe[0], buf, sizeof buf) > 0) {
        }
    }
    // Shows every byte waiting in the receive ring.
    void Pump()
    {
        DrainDump();
        uint8_t b = 0;
        while (Rig.Link.GetRxByte(b, 0))
            Rig.Term.Feed(b);
    }
    // Pumps until row 1 of the screen reads Text.
    bool ShowsOnRow1(const std::string& Text)
    {
        return WaitUntil([&] {
            Pump();
            return Rig.Trimmed(1) == Text;
        });
    }

    TLinkRig Rig;
    TPtyDevice Device;
    int DumpPipe[2] = {-1, -1};
    std::unique_ptr<TSerialThread> Worker;  // last: stops before the link goes
};

TEST_F(TerminalResetLive, WorkerAnswersTheHandshakeAndBothRingsAreEmptied)
{
    TSerialLink& link = Rig.Link;
    // The device takes nothing for now, so what is queued stays queued.
    ASSERT_TRUE(link.WithPort([](int Fd) { tcflow(Fd, TCOOFF); }));
    ASSERT_TRUE(link.TxQueueStr("old"));
    ASSERT_TRUE(Device.Send("stale"));
    ASSERT_TRUE(WaitUntil([&] { return link.RxRing.Waiting() == 5; }));

    const TTick start = NowTick();
    Rig.Term.ResetTerminal(0);
    const int64_t took = ElapsedMs(start);
    // How long it took depends on where the worker was in its pass when
    // the reset came, so only the answer itself is checked.
    EXPECT_EQ(link.SerialPassCountdown.load(), 0) << "the handshake completed, after " << took << " ms";
    EXPECT_FALSE(link.SerialPause.load());
    EXPECT_TRUE(link.RxRing.IsEmpty());

    ASSERT_TRUE(link.WithPort([](int Fd) { tcflow(Fd, TCOON); }));
    ASSERT_TRUE(link.TxQueueStr("new"));
    EXPECT_EQ(Device.Receive(3), "new");
    EXPECT_EQ(Device.Receive(1, 100), "");
    ASSERT_TRUE(Device.Send("fresh"));
    EXPECT_TRUE(ShowsOnRow1("fresh")) << Rig.Trimmed(1);
}

TEST_F(TerminalResetLive, StuckWorkerLetsNothingFromBeforeTheResetThrough)
{
    TSerialLink& link = Rig.Link;
    // The worker reads the device's chunk and then hangs in its dump.
    FillDump();
    link.DiagMode.store(1);
    link.LastRxTick.store(0);
    ASSERT_TRUE(Device.Send("stale"));
    ASSERT_TRUE(WaitUntil([&] { return link.LastRxTick.load() != 0; }));
    ASSERT_TRUE(link.TxQueueStr("old"));

    const TTick start = NowTick();
    Rig.Term.ResetTerminal(0);
    const int64_t took = ElapsedMs(start);
    EXPECT_GT(took, 300);
    // The worker stays stuck until the test frees it: any bound shows the
    // reset went on without it, and a loaded machine needs a wide one.
    EXPECT_LT(took, 5000);
    EXPECT_FALSE(link.SerialPause.load());

    // The worker comes free and finishes its pass with the chunk it held.
    link.DiagMode.store(0);
    DrainDump();
    ASSERT_TRUE(Device.Send("fresh"));
    EXPECT_TRUE(ShowsOnRow1("fresh")) << Rig.Trimmed(1);
    EXPECT_EQ(Device.Receive(1, 100), "") << "bytes queued before the reset are never sent";
    ASSERT_TRUE(link.TxQueueStr("new"));
    EXPECT_EQ(Device.Receive(3), "new");
}

} // namespace
