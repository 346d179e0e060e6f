#include "transfer/xmodem_announcement.h"

#include "support/visible_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One step of what the window does with the announcement: F11 or F12
// released, a tick of the main loop, or received bytes handed over by the
// pump (which stops at the byte TakeByte answers true for).
struct TStep {
    enum TKind { Open, Tick, Bytes } Kind;
    int32_t Ms = 0;
    std::string Text;
};
TStep Open() { return {TStep::Open, 0, {}}; }
TStep Tick(int32_t Ms) { return {TStep::Tick, Ms, {}}; }
TStep Bytes(std::string Text) { return {TStep::Bytes, 0, std::move(Text)}; }

struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
    // Afterwards:
    int32_t WatchMs;
    std::string WatchText;
    bool ReceiveSeen;
    bool SendSeen;
    // The bytes the pump took before it stopped (all, when it never did).
    std::string Taken;
};

TEST(XModemAnnouncement, TheWatchCollectsCountsDownAndRecognisesTheTwoLines)
{
    const std::string longLine(40, 'x');
    const TCase cases[] = {
        {"send", {Open(), Bytes("ok\r\nXMODEM SEND\r\nAB")}, 250, "", false, true, "ok\r\nXMODEM SEND\r\n"},
        {"receive", {Open(), Bytes("XMODEM RECEIVE\r\n")}, 250, "", true, false, "XMODEM RECEIVE\r\n"},
        {"split_over_ticks",
         {Open(), Bytes("XMODEM S"), Tick(15), Bytes("END\r\n")},
         235, "", false, true, "XMODEM SEND\r\n"},
        {"bytes_not_collected_between",
         {Open(), Bytes("XMODEM \x01\x1bSEND\r\x7f\n")},
         250, "", false, true, "XMODEM \x01\x1bSEND\r\x7f\n"},
        {"after_a_long_line", {Open(), Bytes(longLine + "XMODEM SEND\r\n")}, 250, "", false, true,
         longLine + "XMODEM SEND\r\n"},
        {"more_than_31_bytes_apart",
         {Open(), Bytes("XMODEM SE" + std::string(30, 'y') + "ND\r\n")},
         250, std::string(27, 'y') + "ND\r\n", false, false, ""},
        {"lf_only", {Open(), Bytes("XMODEM SEND\n")}, 250, "XMODEM SEND\n", false, false, ""},
        {"cr_only", {Open(), Bytes("XMODEM SEND\r")}, 250, "XMODEM SEND\r", false, false, ""},
        {"lower_case", {Open(), Bytes("xmodem send\r\n")}, 250, "xmodem send\r\n", false, false, ""},
        {"watch_closed_after_its_time",
         {Open(), Bytes("XMODEM RECEIV"), Tick(240), Bytes("E"), Tick(15), Bytes("\r\n")},
         0, "", false, false, ""},
        {"time_left_counts_down", {Open(), Tick(15), Tick(15)}, 220, "", false, false, ""},
        {"a_tick_with_the_watch_closed", {Tick(15)}, 0, "", false, false, ""},
        {"opened_again", {Open(), Tick(240), Open(), Tick(15), Bytes("XMODEM SEND\r\n")}, 235, "", false, true,
         "XMODEM SEND\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXModemAnnouncement a;
        std::string taken;
        bool stopped = false;
        for (const TStep& s : c.Steps) {
            switch (s.Kind) {
            case TStep::Open: a.OpenWatch(); break;
            case TStep::Tick: a.CountDown(s.Ms); break;
            case TStep::Bytes:
                // The pump hands over bytes only while the watch is open.
                for (size_t i = 0; i < s.Text.size() && a.WatchOpen() && !stopped; ++i) {
                    taken.push_back(s.Text[i]);
                    stopped = a.TakeByte(static_cast<uint8_t>(s.Text[i]));
                }
                break;
            }
        }
        EXPECT_EQ(a.XModemWatchMs, c.WatchMs);
        EXPECT_EQ(Visible(a.XModemWatchText), Visible(c.WatchText));
        EXPECT_EQ(a.XModemReceiveSeen, c.ReceiveSeen);
        EXPECT_EQ(a.XModemSendSeen, c.SendSeen);
        EXPECT_EQ(a.XModemPending, c.ReceiveSeen || c.SendSeen);
        EXPECT_EQ(a.Announced(), c.ReceiveSeen || c.SendSeen);
        EXPECT_EQ(stopped, a.Announced());
        if (stopped) {
            EXPECT_EQ(Visible(taken), Visible(c.Taken)) << "the pump stops right after the line feed";
        }
    }
}

// The transfer takes what was announced: a cancel from before it is
// forgotten, one during it stays until the next transfer, and each
// direction clears its own announcement when it ends.
TEST(XModemAnnouncement, TheTransferTakesAndClearsItsFlags)
{
    TXModemAnnouncement a;
    a.OpenWatch();
    for (char c : std::string("XMODEM RECEIVE\r\n"))
        a.TakeByte(static_cast<uint8_t>(c));
    a.RequestCancel();
    ASSERT_TRUE(a.XModemPending);

    a.Begin();
    EXPECT_FALSE(a.XModemPending);
    EXPECT_FALSE(a.XModemCancel) << "a cancel before the transfer does not count";
    EXPECT_TRUE(a.XModemRunning);
    EXPECT_TRUE(a.Announced()) << "the pump and the keys stay silent while it runs";

    a.RequestCancel();
    EXPECT_TRUE(a.XModemCancel);
    a.DownloadEnded();
    EXPECT_TRUE(a.XModemReceiveSeen) << "only the upload was announced";
    a.UploadEnded();
    a.End();
    EXPECT_FALSE(a.Announced());
    EXPECT_FALSE(a.XModemRunning);
}

} // namespace
