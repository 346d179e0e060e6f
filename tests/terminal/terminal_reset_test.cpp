// The terminal reset, full and light: what each clears, keeps and discards.
// Most cases run without a serial worker, so a full reset waits out the
// 300 ms handshake; the last ones run it against a real worker on a
// pseudo-terminal, answering the handshake and stuck past it.

#include "support/terminal_rig.h"

#include "serial/pty_device.h"
#include "serial/serial_worker.h"

#include <fcntl.h>
#include <termios.h>

#include <memory>

namespace {

// A terminal with every piece of state the reset deals with changed.
void Dirty(TTermRig& R)
{
    R.Feed("\x1b[5;20r\x1b[1;4;2;7;33;45m\x1b[4h\x1b[?1000h\x1b[?1006h\x1b[?25l");
    R.Term.GotoCell(80, 10);
    R.Put("Z"); // wrap pending
    R.Term.Gfx.GfxInk(0, 255, 0, 9);
    R.Term.Gfx.GfxClear(0, 0, 50, 50);
    R.Feed("\x10PLOT 3 3\r");
    R.Term.Gfx.PenX = 17;
    R.Paste.Buf = "pasted";
    R.Paste.Len = 6;
    R.Paste.Pos = 2;
    R.Term.DefaultFg = 2;
    R.Term.DimMode = 2;
    R.Term.Palette[4] = 0x123456;
}

TEST(TerminalReset, FullResetRestoresDefaultsAndClearsBothLayers)
{
    TTermRig r;
    Dirty(r);
    r.Term.ResetTerminal(0);
    const auto& a = r.Term.Attr;
    EXPECT_EQ(a.FgIndex, 2);
    EXPECT_EQ(a.BgIndex, 0);
    EXPECT_EQ(a.TextStyle, 0);
    EXPECT_FALSE(a.DimAttr);
    EXPECT_FALSE(a.ReverseAttr);
    EXPECT_EQ(r.Term.MouseMode, 0);
    EXPECT_TRUE(r.Term.Cursor.CursorOn);
    EXPECT_FALSE(r.Term.Cursor.InsertMode);
    EXPECT_EQ(r.Term.Cursor.ScrollTop, 1);
    EXPECT_EQ(r.Term.Cursor.ScrollBottom, 24);
    EXPECT_EQ(r.Term.Cursor.CurCol, 1);
    EXPECT_EQ(r.Term.Cursor.CurRow, 1);
    EXPECT_TRUE(r.Term.Cursor.CursorMoved);
    EXPECT_EQ(r.Term.Gfx.PenColor, 0x0000FF);
    EXPECT_EQ(r.Term.Gfx.PenWidth, 1);
    EXPECT_EQ(r.Term.Gfx.PenX, 17); // the pen position is kept
    EXPECT_FALSE(r.Term.Gfx.Visible);
    EXPECT_FALSE(r.Paste.Running());
    EXPECT_TRUE(r.Paste.Buf.empty());
    EXPECT_EQ(r.Paste.Len, 0);
    // Settings are not the reset's business.
    EXPECT_EQ(r.Term.DefaultFg, 2);
    EXPECT_EQ(r.Term.DimMode, 2);
    EXPECT_EQ(r.Term.Palette[4], 0x123456);

    QImage clearText(r.Term.Image1.size(), QImage::Format_RGB32);
    clearText.fill(r.Rgb(0));
    EXPECT_TRUE(r.Term.Image1 == clearText);
    for (int y = 0; y < r.Term.Image2.height(); ++y)
        for (int x = 0; x < r.Term.Image2.width(); ++x)
            ASSERT_EQ(reinterpret_cast<const uint32_t*>(r.Term.Image2.constScanLine(y))[x], 0u);
    for (int row = 1; row <= kScreenRows; ++row)
        EXPECT_EQ(r.Row(row), std::string(80, ' '));

    r.Put("x");
    EXPECT_EQ(r.Term.TextShadow[1][1], 'x');
}

TEST(TerminalReset, LightResetKeepsAttributesModesAndRegion)
{
    TTermRig r;
    Dirty(r);
    r.Term.Attr.BgIndex = 4;
    const TTextAttr attr = r.Term.Attr;
    r.Term.ResetTerminal(1);
    EXPECT_EQ(r.Term.Attr.FgIndex, attr.FgIndex);
    EXPECT_EQ(r.Term.Attr.BgIndex, 4);
    EXPECT_EQ(r.Term.Attr.TextStyle, attr.TextStyle);
    EXPECT_TRUE(r.Term.Attr.DimAttr);
    EXPECT_TRUE(r.Term.Attr.ReverseAttr);
    EXPECT_EQ(r.Term.MouseMode, 0x0110);
    EXPECT_FALSE(r.Term.Cursor.CursorOn);
    EXPECT_TRUE(r.Term.Cursor.InsertMode);
    EXPECT_EQ(r.Term.Cursor.ScrollTop, 5);
    EXPECT_EQ(r.Term.Cursor.ScrollBottom, 20);
    EXPECT_EQ(r.Term.Gfx.PenColor, 0x00FF00);
    EXPECT_EQ(r.Term.Gfx.PenWidth, 9);
    EXPECT_TRUE(r.Paste.Running());
    EXPECT_EQ(r.Term.Cursor.CurCol, 1);
    EXPECT_EQ(r.Term.Cursor.CurRow, 1);
    EXPECT_FALSE(r.Term.Gfx.Visible);
    QImage clearText(r.Term.Image1.size(), QImage::Format_RGB32);
    clearText.fill(ColorToRgb(0x123456)); // the plain background entry, no dim offset
    EXPECT_TRUE(r.Term.Image1 == clearText);
}

TEST(TerminalReset, FullResetStopsLoggingLightResetDoesNot)
{
    for (const int keep : {0, 1}) {
        TTermRig r;
        const std::string path = testing::TempDir() + "kolvane_reset_log.txt";
        r.Term.LogFile = std::fopen(path.c_str(), "wb");
        r.Term.Logging = true;
        r.Put("AB");
        r.Term.ResetTerminal(keep);
        EXPECT_EQ(r.Term.Logging, keep != 0);
        EXPECT_EQ(r.Term.LogFile == nullptr, keep == 0);
        r.Put("C\r");
        r.Term.StopLogging();
        std::FILE* f = std::fopen(path.c_str(), "rb");
        char buf[16] = {};
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        EXPECT_EQ(std::string(buf, n), keep == 0 ? "AB" : "ABC\r");
        std::remove(path.c_str());
    }
}

// Bytes received before a full reset are never shown; bytes queued for the
// device before it are never sent, and bytes queued after it are all sent,
// also when the worker never answered the handshake.
TEST(TerminalReset, FullResetDiscardsBothRingsFromTheirConsumers)
{
    TTermRig r;
    auto& rx = r.Link.RxRing;
    for (char c : std::string("stale")) {
        rx.Data[rx.Head.load()] = static_cast<uint8_t>(c);
        rx.Head.store(TRxRing::Next(rx.Head.load()));
    }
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

TEST(TerminalReset, LightResetKeepsTheRings)
{
    TTermRig r;
    ASSERT_TRUE(r.Link.TxQueueStr("keep"));
    auto& rx = r.Link.RxRing;
    rx.Head.store(3);
    r.Term.ResetTerminal(1);
    EXPECT_EQ(rx.Waiting(), 3);
    EXPECT_EQ(r.Sent(), "keep");
}

TEST(TerminalReset, SequencesBeingCollectedSurviveBothResets)
{
    for (const int keep : {0, 1}) {
        TTermRig r;
        r.Feed("\x1b[5;1");
        r.Term.ResetTerminal(keep);
        r.Feed("0H");
        EXPECT_EQ(r.Term.Cursor.CurRow, 5) << keep;
        EXPECT_EQ(r.Term.Cursor.CurCol, 10) << keep;
        r.Feed("\x10PLOT 1");
        r.Term.ResetTerminal(keep);
        EXPECT_FALSE(r.Term.Gfx.Visible);
        r.Feed(" 2\r");
        EXPECT_TRUE(r.Term.Gfx.Visible) << keep;
        EXPECT_EQ(r.Trimmed(1), "") << keep;
        EXPECT_EQ(r.Trimmed(5), "") << keep;
    }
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

    TTermRig Rig;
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
    EXPECT_EQ(link.SerialPassCountdown.load(), 0) << "the handshake completed, after " << took << " ms";
    // The end of the running pass and two 20 ms pause sleeps.
    EXPECT_GE(took, 35);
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
    EXPECT_LT(took, 1000);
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
