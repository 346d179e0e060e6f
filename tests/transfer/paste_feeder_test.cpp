#include "transfer/paste_feeder.h"

#include "serial/serial_link.h"
#include "support/temp_folder.h"
#include "transfer/fake_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

// The feeder with a fake clock and a device that echoes what it gets: every
// string is echoed EchoMs later, a CR as CR LF (when EchoLF), which lowers
// PasteLines as the serial worker does.
class PasteTest : public ::testing::Test {
protected:
    struct TSent {
        TTick At;
        std::string Bytes;
        int32_t LinesAfter;
    };
    struct TEcho {
        TTick At;
        int Lfs;
    };

    TFakeClock Clock;
    TPasteState State;
    std::atomic<int32_t> PasteLines{0};
    std::atomic<TTick> LastRxTick{0};
    TTick LastEscTick = 0;
    int32_t Conn = kConnOpen;
    int32_t Baud = 115200;
    int Refuse = 0;
    bool Echo = true;
    bool EchoLF = true;
    int64_t EchoMs = 40;
    std::vector<std::string> Offered;
    std::vector<TSent> Sent;
    std::deque<TEcho> Echoes;
    int32_t Interval = TPasteFeeder::kIdleInterval;

    // The feeder's view of the device above and of the terminal's stamp.
    struct TLink final : TPasteLink {
        explicit TLink(PasteTest& Test) : Test(Test) {}
        bool TxQueueStr(const TShortBytes& S) override { return Test.Offer(S); }
        int32_t ConnState() const override { return Test.Conn; }
        int32_t ConnBaud() const override { return Test.Baud; }
        std::atomic<int32_t>& PasteLines() override { return Test.PasteLines; }
        TTick LastRxTick() const override { return Test.LastRxTick.load(); }
        TTick& LastEscTick() override { return Test.LastEscTick; }
        PasteTest& Test;
    } Link{*this};
    TPasteFeeder Feeder{State, Link, Clock};

    // The device takes the string unless it is to refuse it, and echoes it.
    bool Offer(const TShortBytes& S)
    {
        Offered.push_back(std::string(S.View()));
        if (Refuse > 0) {
            --Refuse;
            return false;
        }
        Sent.push_back({Clock.T, std::string(S.View()), 0});
        int lfs = 0;
        for (uint8_t c : S)
            lfs += (c == '\r' && EchoLF);
        if (Echo)
            Echoes.push_back({Clock.T + EchoMs, lfs});
        return true;
    }

    // One tick of the transfer timer, then the time to the next one.
    void Tick()
    {
        while (!Echoes.empty() && Echoes.front().At <= Clock.T) {
            LastRxTick = Echoes.front().At;
            for (int i = 0; i < Echoes.front().Lfs; ++i) {
                int32_t n = PasteLines.load();
                while (n > 0 && !PasteLines.compare_exchange_weak(n, n - 1)) {
                }
            }
            Echoes.pop_front();
        }
        const size_t before = Sent.size();
        Interval = Feeder.Tick(Interval);
        if (Sent.size() > before)
            Sent.back().LinesAfter = PasteLines.load();
        Clock.Advance(Interval);
    }
    void TickUntilDone(int Limit = 10000)
    {
        for (int i = 0; i < Limit && State.Pos != 0; ++i)
            Tick();
        ASSERT_EQ(State.Pos, 0);
    }
    // Starts a paste whose first byte goes in character mode, then lets a
    // second pass without ticks, so the rest goes in line mode. The device
    // has just sent something (a prompt).
    void StartInLineMode(const std::string& Text)
    {
        Sent.clear();
        Offered.clear();
        ASSERT_TRUE(StartPaste(State, "#" + Text));
        Tick();
        ASSERT_EQ(Sent.size(), 1u);
        Clock.Advance(1001);
        Echoes.clear();
        LastRxTick = Clock.T;
        Sent.clear();
        Offered.clear();
    }
    std::vector<std::string> Bursts() const
    {
        std::vector<std::string> b;
        for (const TSent& s : Sent)
            b.push_back(s.Bytes);
        return b;
    }
};

TEST_F(PasteTest, StartNormalisesAndRefusesASecondPaste)
{
    EXPECT_FALSE(StartPaste(State, " \x01  \x02"));
    EXPECT_EQ(State.Pos, 0);
    EXPECT_TRUE(StartPaste(State, "a\r\nb\x1a"));
    EXPECT_EQ(State.Buf, "a\rb\x1a");
    EXPECT_EQ(State.Len, 4);
    EXPECT_EQ(State.Pos, 1);
    EXPECT_FALSE(StartPaste(State, "other"));
    EXPECT_EQ(State.Buf, "a\rb\x1a");

    State.Cancel();
    const TTempFolder folder;
    const std::string path = folder.File("lines.txt");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("10 A\r\n\r\n20 B", f);
    std::fclose(f);
    EXPECT_TRUE(StartPasteFile(State, path));
    EXPECT_EQ(State.Buf, "10 A\r\r20 B\r");
    State.Cancel();
    std::remove(path.c_str());
    EXPECT_FALSE(StartPasteFile(State, path));
    EXPECT_EQ(State.Pos, 0);
}

TEST_F(PasteTest, BeginsInCharacterModeWithAPauseAfterEachCR)
{
    ASSERT_TRUE(StartPaste(State, "ab\rcd"));
    const TTick t0 = Clock.T;
    TickUntilDone();

    ASSERT_EQ(Bursts(), (std::vector<std::string>{"a", "b", "\r", "c", "d", "\r"}));
    EXPECT_EQ(Sent[0].At, t0);
    EXPECT_EQ(Sent[1].At, t0 + 15);
    EXPECT_EQ(Sent[2].At, t0 + 30);
    // After the CR: it must be 300 ms old and the device quiet for 300 ms
    // (its echo came 40 ms after the CR).
    const TTick quietFrom = Sent[2].At + EchoMs;
    EXPECT_GE(Sent[3].At, quietFrom + 300);
    EXPECT_LT(Sent[3].At, quietFrom + 300 + 15);
    EXPECT_EQ(Sent[4].At, Sent[3].At + 15);
    EXPECT_EQ(PasteLines.load(), 0);
    EXPECT_EQ(Feeder.PasteStartTick, t0);
    EXPECT_EQ(Feeder.PasteLastSendTick, Sent.back().At);
}

TEST_F(PasteTest, LineModeWaitsForTheEchoedLF)
{
    StartInLineMode("line1\rline2\rline3\r");
    TickUntilDone();
    ASSERT_EQ(Bursts(), (std::vector<std::string>{"line1\r", "line2\r", "line3\r"}));
    for (size_t i = 1; i < Sent.size(); ++i) {
        EXPECT_GE(Sent[i].At, Sent[i - 1].At + EchoMs);
        EXPECT_LT(Sent[i].At, Sent[i - 1].At + EchoMs + 15);
    }
}

TEST_F(PasteTest, LineModeWaitsForQuietWhenNoLFComes)
{
    EchoLF = false;
    EchoMs = 10;
    StartInLineMode("line1\rline2\r");
    TickUntilDone();
    ASSERT_EQ(Bursts(), (std::vector<std::string>{"line1\r", "line2\r"}));
    // The echo of the line came 10 ms after it; then 180 ms of quiet.
    EXPECT_GT(Sent[1].At, Sent[0].At + 10 + 180);
    EXPECT_LE(Sent[1].At, Sent[0].At + 10 + 180 + 15);
}

TEST_F(PasteTest, AnEscapeSequenceReturnsToCharacterMode)
{
    StartInLineMode("aaaa\rbbbb\rcccc\rdddd\reeee\rffff\rgggg\r");
    Tick();
    ASSERT_EQ(Bursts(), (std::vector<std::string>{"aaaa\r"}));
    // The device's output executed an escape sequence.
    LastEscTick = Clock.T;
    const TTick escAt = Clock.T;
    TickUntilDone();
    std::vector<std::string> b = Bursts();
    ASSERT_GE(b.size(), 6u);
    EXPECT_EQ(b[1], "b");
    EXPECT_EQ(b[5], "\r");
    // Once the second is over, whole lines again.
    EXPECT_EQ(b.back(), "gggg\r");
    for (const TSent& s : Sent) {
        if (s.At >= escAt && s.At <= escAt + 1000) {
            EXPECT_LE(s.Bytes.size(), 1u);
        }
    }
}

TEST_F(PasteTest, BurstSizesFollowTheLineSpeed)
{
    const struct {
        int32_t Baud;
        std::vector<size_t> Sizes;
    } cases[] = {
        {115200, {80, 80, 41}},
        {230400, {40, 40, 40, 40, 40, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Baud);
        State.Cancel();
        Baud = c.Baud;
        Echo = false;  // a silent device: bursts go at every tick
        StartInLineMode(std::string(200, 'p') + "\r");
        TickUntilDone();
        ASSERT_EQ(Sent.size(), c.Sizes.size());
        for (size_t i = 0; i < Sent.size(); ++i) {
            ASSERT_EQ(Sent[i].Bytes.size(), c.Sizes[i]);
            // Only the burst holding the CR waits for an echo.
            EXPECT_EQ(Sent[i].LinesAfter, i + 1 == Sent.size() ? 1 : 0);
        }
        EXPECT_EQ(Sent.back().Bytes.back(), '\r');
    }
}

TEST_F(PasteTest, TabAndSubEndABurstWithoutAwaitingAnEcho)
{
    Echo = false;
    StartInLineMode("ab\tcd\x1a" "ef\r");
    TickUntilDone();
    ASSERT_EQ(Bursts(), (std::vector<std::string>{"ab\t", "cd\x1a", "ef\r"}));
    EXPECT_EQ(Sent[0].LinesAfter, 0);
    EXPECT_EQ(Sent[1].LinesAfter, 0);
    EXPECT_EQ(Sent[2].LinesAfter, 1);
    EXPECT_EQ(Sent[1].At, Sent[0].At + 15);
}

TEST_F(PasteTest, PasteStartedOfflineIsDiscarded)
{
    Conn = kConnClosed;
    ASSERT_TRUE(StartPaste(State, "PRINT 1"));
    Tick();
    EXPECT_EQ(State.Pos, 0);
    EXPECT_TRUE(Offered.empty());
    EXPECT_EQ(Interval, TPasteFeeder::kPasteInterval);
    Tick();
    EXPECT_EQ(Interval, TPasteFeeder::kIdleInterval);
}

TEST_F(PasteTest, PortClosingMidwayDiscardsThePaste)
{
    ASSERT_TRUE(StartPaste(State, "abcdef"));
    Tick();
    Tick();
    Conn = kConnClosed;
    Tick();
    EXPECT_EQ(State.Pos, 0);
    EXPECT_EQ(Bursts(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(PasteTest, RefusedBytesAreOfferedAgain)
{
    // Character mode: the refused first byte goes at the next tick.
    Refuse = 1;
    ASSERT_TRUE(StartPaste(State, "xy"));
    Tick();
    Tick();
    EXPECT_EQ(Offered, (std::vector<std::string>{"x", "x"}));
    TickUntilDone();
    EXPECT_EQ(Bursts(), (std::vector<std::string>{"x", "y", "\r"}));

    // Line mode: the refused burst keeps its raised count and goes again once
    // the device has been quiet.
    StartInLineMode("line1\rline2\r");
    Refuse = 1;
    Tick();
    EXPECT_EQ(PasteLines.load(), 1);
    TickUntilDone();
    EXPECT_EQ(Offered, (std::vector<std::string>{"line1\r", "line1\r", "line2\r"}));
    EXPECT_EQ(Bursts(), (std::vector<std::string>{"line1\r", "line2\r"}));
}

TEST_F(PasteTest, CancelStopsAtOnce)
{
    ASSERT_TRUE(StartPaste(State, "abcdef"));
    Tick();
    Tick();
    State.Cancel();
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(Bursts(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Interval, TPasteFeeder::kIdleInterval);
}

TEST_F(PasteTest, EndsOneTickAfterTheLastByte)
{
    ASSERT_TRUE(StartPaste(State, "x"));
    Tick();  // "x"
    Tick();  // CR
    EXPECT_EQ(State.Pos, 3);
    EXPECT_EQ(Interval, TPasteFeeder::kPasteInterval);
    Tick();
    EXPECT_EQ(State.Pos, 0);
    EXPECT_EQ(Interval, TPasteFeeder::kPasteInterval);
    Tick();
    EXPECT_EQ(Interval, TPasteFeeder::kIdleInterval);
    EXPECT_EQ(Bursts(), (std::vector<std::string>{"x", "\r"}));
}

} // namespace
