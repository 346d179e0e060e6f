// When the resting main loop wakes: the next change of a text or of the
// cursor that the clock alone brings; and when a stream's next repaint is
// due.

#include "window/main_loop_schedule.h"
#include "window/status_line.h"

#include <gtest/gtest.h>

namespace {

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
        TRestView View;
        std::optional<int64_t> Ms;
    };
    auto view = [](bool Blinks, bool Open, bool Ages, int64_t RxAge, int64_t TxAge) {
        TRestView v;
        v.Now = kNow;
        v.CursorBlinks = Blinks;
        v.PortOpen = Open;
        v.AgesShown = Ages;
        v.LastRxTick = kNow - static_cast<TTick>(RxAge);
        v.LastTxTick = kNow - static_cast<TTick>(TxAge);
        return v;
    };
    TRestView stuckSoon = view(false, false, false, 0, 0);
    stuckSoon.PassStart = kNow - 250;
    TRestView stuckNow = view(false, false, false, 0, 0);
    stuckNow.PassStart = kNow - 400;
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
