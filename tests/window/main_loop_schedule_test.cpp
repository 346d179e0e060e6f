// The main loop's decisions: whether the 15 ms tick is needed; when the
// resting loop wakes, at the next change of a text or of the cursor that the
// clock alone brings; and when a stream's next repaint is due.

#include "window/main_loop_schedule.h"

#include "common/port_state.h"
#include "window/status_line.h"

#include <gtest/gtest.h>

namespace {

// A loop with nothing under way: the window in front without a dialog, the
// titles shown, the last bytes and keys long ago.
TLoopSnapshot Quiet()
{
    TLoopSnapshot s;
    s.Now = 1000000;
    s.LastRxTick = s.LastTxTick = s.LastKeyTick = s.LastInputTick = s.Now - 60000;
    s.AppActive = true;
    s.ConnState = s.ShownConnState = kConnOpen;
    return s;
}

// Each thing under way keeps the tick on by itself; the recent stamps only
// for their time.
TEST(MainLoopUnderWay, EachThingUnderWayKeepsTheTickAndNothingElseDoes)
{
    const struct {
        const char* Name;
        void (*Set)(TLoopSnapshot&);
        bool UnderWay;
    } cases[] = {
        {"quiet", [](TLoopSnapshot&) {}, false},
        {"bytes_waiting", [](TLoopSnapshot& S) { S.RxWaiting = true; }, true},
        {"bytes_just_came", [](TLoopSnapshot& S) { S.LastRxTick = S.Now - (kRecentRxMs - 1); }, true},
        {"bytes_came_a_while_ago", [](TLoopSnapshot& S) { S.LastRxTick = S.Now - kRecentRxMs; }, false},
        {"paste", [](TLoopSnapshot& S) { S.PasteRunning = true; }, true},
        {"transfer_pending", [](TLoopSnapshot& S) { S.TransferPending = true; }, true},
        {"transfer_announced", [](TLoopSnapshot& S) { S.TransferAnnounced = true; }, true},
        {"transfer_running", [](TLoopSnapshot& S) { S.TransferRunning = true; }, true},
        {"fade", [](TLoopSnapshot& S) { S.FadeInActive = true; }, true},
        {"bell_pop_up", [](TLoopSnapshot& S) { S.BellPopUpShown = true; }, true},
        {"hold_lamp", [](TLoopSnapshot& S) { S.Hold = true; }, true},
        {"announcement_watch", [](TLoopSnapshot& S) { S.WatchOpen = true; }, true},
        {"scroll_off", [](TLoopSnapshot& S) { S.ScrollUpActive = true; }, true},
        {"key_just_pressed", [](TLoopSnapshot& S) { S.LastKeyTick = S.Now - (kRecentInputMs - 1); }, true},
        {"key_a_while_ago", [](TLoopSnapshot& S) { S.LastKeyTick = S.Now - kRecentInputMs; }, false},
        {"button_just_pressed", [](TLoopSnapshot& S) { S.LastInputTick = S.Now - (kRecentInputMs - 1); }, true},
        {"button_a_while_ago", [](TLoopSnapshot& S) { S.LastInputTick = S.Now - kRecentInputMs; }, false},
        {"worker_stuck", [](TLoopSnapshot& S) { S.SerialBusy = true; }, true},
        {"cursor_moved", [](TLoopSnapshot& S) { S.CursorMoved = true; }, true},
        {"repaint_held", [](TLoopSnapshot& S) { S.PaintDeferred = true; }, true},
        // The logo is to come or go when it does not stand as activation
        // and dialogs ask.
        {"logo_to_go", [](TLoopSnapshot& S) { S.LogoShown = true; }, true},
        {"logo_to_come_inactive", [](TLoopSnapshot& S) { S.AppActive = false; }, true},
        {"logo_to_come_for_a_dialog", [](TLoopSnapshot& S) { S.DialogOpen = true; }, true},
        {"logo_shown_inactive", [](TLoopSnapshot& S) { S.AppActive = false; S.LogoShown = true; }, false},
        {"logo_shown_for_a_dialog", [](TLoopSnapshot& S) { S.DialogOpen = true; S.LogoShown = true; }, false},
        {"titles_not_yet_set", [](TLoopSnapshot& S) { S.ShownConnState = -1; }, true},
        {"port_closed_since_the_titles", [](TLoopSnapshot& S) { S.ConnState = kConnClosed; }, true},
        // What changes by the clock alone is for the rest's wake.
        {"blink_and_ages", [](TLoopSnapshot& S) { S.CursorBlinks = S.AgesShown = true; }, false},
        {"worker_in_a_pass", [](TLoopSnapshot& S) { S.PassStart = S.Now - 10; }, false},
    };
    for (const auto& c : cases) {
        TLoopSnapshot s = Quiet();
        c.Set(s);
        EXPECT_EQ(MainLoopUnderWay(s), c.UnderWay) << c.Name;
        const TLoopDecision next = DecideMainLoop(s);
        EXPECT_EQ(next.Tick, c.UnderWay) << c.Name;
        if (c.UnderWay) {
            EXPECT_FALSE(next.WakeMs.has_value()) << c.Name << ": the tick runs, no rest to wake from";
        } else {
            EXPECT_EQ(next.WakeMs, MsToNextVisibleChange(s)) << c.Name;
        }
    }
}

TEST(MsToNextAgeStep, EndsExactlyWhereTheAgeTextChanges)
{
    const struct {
        int64_t Age;
        std::optional<int64_t> Ms;
    } cases[] = {
        {-30, 130}, {0, 100}, {99, 1}, {100, 100}, {59950, 50}, {59999, 1},
        {60000, 1000}, {61500, 500}, {3599999, 1}, {3600000, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MsToNextAgeStep(c.Age), c.Ms) << c.Age;
        if (c.Ms) {
            EXPECT_EQ(AgeTextStep(c.Age), AgeTextStep(c.Age + *c.Ms - 1)) << c.Age;
            EXPECT_NE(AgeTextStep(c.Age), AgeTextStep(c.Age + *c.Ms)) << c.Age;
        }
    }
}

TEST(MsToNextVisibleChange, TheEarliestChangeOfWhatIsShown)
{
    constexpr TTick kNow = 1000000 + 130; // 130 ms into a second of the clock
    struct TCase {
        const char* Name;
        TLoopSnapshot View;
        std::optional<int64_t> Ms;
    };
    auto view = [](bool Blinks, bool Open, bool Ages, int64_t RxAge, int64_t TxAge) {
        TLoopSnapshot v;
        v.Now = kNow;
        v.CursorBlinks = Blinks;
        v.ConnState = Open ? kConnOpen : kConnClosed;
        v.AgesShown = Ages;
        v.LastRxTick = kNow - static_cast<TTick>(RxAge);
        v.LastTxTick = kNow - static_cast<TTick>(TxAge);
        return v;
    };
    TLoopSnapshot stuckSoon = view(false, false, false, 0, 0);
    stuckSoon.PassStart = kNow - 250;
    TLoopSnapshot stuckNow = view(false, false, false, 0, 0);
    stuckNow.PassStart = kNow - 400;
    // 130 ms into phase 0 of the clock's second; the cursor moved in a
    // hiding phase shows until that phase ends.
    TLoopSnapshot movedOffPhase = view(true, false, false, 0, 0);
    movedOffPhase.Now = kNow + 500;
    movedOffPhase.CursorShownOffPhase = true;
    TLoopSnapshot movedLastOffPhase = movedOffPhase;
    movedLastOffPhase.Now = kNow + 750;
    const TCase cases[] = {
        {"nothing", view(false, false, false, 0, 0), std::nullopt},
        {"blink_half_second", view(true, false, false, 0, 0), 370},
        {"modem_lines_read", view(true, true, false, 0, 0), 250},
        {"ages_hidden", view(false, false, false, 5050, 5050), std::nullopt},
        {"rx_tenths", view(true, true, true, 5070, 9000), 30},
        {"tx_tenths", view(false, false, true, 7000, 5020), 80},
        {"whole_seconds", view(false, false, true, 90400, 120000), 600},
        // Changes a few ms apart share a wake, where the later is due: an
        // age text waits as long as one tick would have made it wait.
        {"ages_share", view(false, false, true, 5070, 5060), 40},
        {"ages_too_far_apart", view(false, false, true, 5070, 5050), 30},
        {"age_waits_for_blink", view(true, false, true, 90640, 120000), 370},
        {"age_before_blink", view(true, false, true, 90650, 120000), 350},
        {"age_after_blink", view(true, false, true, 90625, 120000), 370},
        // The modem lines are read at any wake before they are due.
        {"modem_lines_read_with_age", view(false, true, true, 89760, 120000), 240},
        {"worker_turns_busy", stuckSoon, 51},
        {"worker_busy_already", stuckNow, 1},
        {"cursor_moved_in_hiding_phase", movedOffPhase, 120},
        {"cursor_moved_in_last_hiding_phase", movedLastOffPhase, 120},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MsToNextVisibleChange(c.View), c.Ms) << c.Name;
}

TEST(FrameMsFor, OneFrameRoundedUpSoThatNoTwoRepaintsShareOne)
{
    const struct {
        double Hz;
        int64_t Ms;
    } cases[] = {
        {60.0, 17}, {59.94, 17}, {50.0, 20}, {75.0, 14}, {144.0, 7}, {30.0, 34},
        // A screen that gives no rate, or nonsense, counts as 60 Hz.
        {0.0, 17}, {1.0, 17}, {-60.0, 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameMsFor(c.Hz), c.Ms) << c.Hz;
}

TEST(MsToFrameDue, TheRestOfTheFrameSinceTheLastRepaint)
{
    constexpr TTick kNow = 500000;
    const struct {
        const char* Name;
        TTick LastPaint;
        int64_t Ms;
    } cases[] = {
        {"just_repainted", kNow, 17},
        {"a_tick_later", kNow - 15, 2},
        {"one_ms_short", kNow - 16, 1},
        {"due_now", kNow - 17, 0},
        {"overdue", kNow - 40, 0},
        {"never_repainted", 0, 0},
        // Never held for more than a frame, whatever the stamp says.
        {"stamped_ahead", kNow + 60000, 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MsToFrameDue(kNow, c.LastPaint, 17), c.Ms) << c.Name;
}

} // namespace
