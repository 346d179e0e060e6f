/*
 * Tests the pure helpers behind the status line. They turn ages in milliseconds, receive-ring
 * fill, paste progress, modem line bits and the connection state into the texts, colours and
 * visibility flags that are shown. Each helper is checked on its own with fixed inputs, especially
 * at the borders where a text, colour or flag changes.
 */
#include "window/status_line.h"

#include "common/byte_ring.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(StatusLine, AgeTexts)
{
    struct Case {
        int64_t age;
        const char* text;
    };
    // Ages below 60000 ms show seconds with tenths truncated (59999 gives "59.9s"). Ages from
    // there to below an hour show "MM:SS", and an hour or more shows " >1h ".
    const Case cases[] = {
        {0, "00.0s"},      {7300, "07.3s"},     {59999, "59.9s"},   {60000, "01:00"},
        {61999, "01:01"},  {3599999, "59:59"},  {3600000, " >1h "}, {INT64_MAX, " >1h "},
        // A heartbeat stamped after the clock was read: never "-0.0s".
        {-1, "00.0s"},     {-12345, "00.0s"},   {INT64_MIN, "00.0s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgeText(c.age), c.text) << c.age;
}

TEST(StatusLine, AgeTextStepChangesExactlyWhenTheTextDoes)
{
    // Every millisecond around the three forms and their borders: a step
    // always stands for one text, and the next age's text differs exactly
    // when its step does.
    std::map<int64_t, std::string> textOfStep;
    // The first span covers negative ages, zero, the seconds-to-minutes border at 60000 and two
    // minutes of "MM:SS". The second span covers the one-hour border.
    const std::pair<int64_t, int64_t> spans[] = {{-3, 125000}, {3595000, 3605000}};
    for (const auto& [from, to] : spans) {
        for (int64_t age = from; age < to; ++age) {
            const std::string text = AgeText(age);
            // emplace keeps the first text seen for a step, so a later age with the same step but
            // a different text fails the assertion.
            const auto [it, added] = textOfStep.emplace(AgeTextStep(age), text);
            ASSERT_EQ(it->second, text) << age;
            ASSERT_EQ(text == AgeText(age + 1), AgeTextStep(age) == AgeTextStep(age + 1)) << age;
        }
    }
    // Negative ages share the step of zero, and ages of an hour or more share the step of 3600000,
    // just as their texts do.
    EXPECT_EQ(AgeTextStep(INT64_MIN), AgeTextStep(0));
    EXPECT_EQ(AgeTextStep(INT64_MAX), AgeTextStep(3600000));
}

TEST(StatusLine, AgeLabelsFollowTheHeartbeatWhileTheWorkerLooksStuck)
{
    EXPECT_FALSE(IsSerialBusy(300));
    EXPECT_TRUE(IsSerialBusy(301));

    // When the first argument is false, the text comes from the last age and no colour is set.
    const TAgeStatus idle = AgeStatus(false, 5000, true, 7300);
    EXPECT_EQ(idle.Text, "07.3s");
    EXPECT_FALSE(idle.Colour.has_value());

    // When the first argument is true, the text comes from the second age instead. It is yellow if
    // the third argument is true and lime if it is false.
    const TAgeStatus inLoop = AgeStatus(true, 5000, true, 7300);
    EXPECT_EQ(inLoop.Text, "05.0s");
    EXPECT_EQ(inLoop.Colour, kStatusYellow);

    const TAgeStatus elsewhere = AgeStatus(true, 5000, false, 7300);
    EXPECT_EQ(elsewhere.Colour, kStatusLime);
}

TEST(StatusLine, CursorStatusText)
{
    EXPECT_EQ(CursorStatusText(0x41, 5, 12, 0x61), "41 row=05 col=12 key=61");
    EXPECT_EQ(CursorStatusText(0, 1, 1, 0), "00 row=01 col=01 key=00");
    EXPECT_EQ(CursorStatusText(0x1B, 24, 81, 254), "1B row=24 col=81 key=FE");
    // Key 255 is shown as the two characters "\n", not as hex. Columns past 80 are printed as
    // given.
    EXPECT_EQ(CursorStatusText(0x0D, 3, 1, 255), "0D row=03 col=01 key=\\n");
}

TEST(StatusLine, RxUse)
{
    struct Case {
        int32_t waiting;
        const char* text;
        TColor colour;
    };
    // RxPercent truncates, so 26214 gives 9 and 26215 gives 10. Gray is below 10, aqua is below
    // 40, and yellow starts at 40. Red is the band here from 70 up, and a ring one byte short of
    // full still shows "99%".
    const Case cases[] = {
        {0, "00%", kStatusGray},           {26214, "09%", kStatusGray},
        {26215, "10%", kStatusAqua},       {104857, "39%", kStatusAqua},
        {104858, "40%", kStatusYellow},    {183501, "70%", kStatusRed},
        {259522, "98%", kStatusRed},       {259523, "99%", kStatusRed},
        {kRxRingSize - 1, "99%", kStatusRed},
    };
    for (const Case& c : cases) {
        const int32_t pct = RxPercent(c.waiting);
        EXPECT_EQ(RxPercentText(pct), c.text) << c.waiting;
        EXPECT_EQ(RxPercentColour(pct), c.colour) << c.waiting;
    }
}

TEST(StatusLine, RxNearlyFullHasHysteresis)
{
    // Draining from full: raised at 259,523, kept down to 249,037, cleared at 249,036.
    struct Step {
        int32_t waiting;
        bool expected;
    };
    // 250000 lies between the raising and clearing points. There it keeps whatever the flag
    // already was: true while draining after the 259523 step, false while filling after the 249036
    // step.
    const Step steps[] = {
        {259522, false}, {259523, true}, {kRxRingSize - 1, true}, {250000, true},
        {249037, true},  {249036, false}, {250000, false},         {259523, true},
        {0, false},
    };
    bool flag = false;
    for (const Step& s : steps) {
        flag = NextRxNearlyFull(RxPercent(s.waiting), flag);
        EXPECT_EQ(flag, s.expected) << s.waiting;
    }
}

TEST(StatusLine, PasteCounter)
{
    // A first argument of 0 shows six zeros without brackets. Otherwise the text is the second
    // argument minus the first plus one, floored at 0 and capped at 999999 even when that
    // difference overflows 32 bits.
    EXPECT_EQ(PasteCounterText(0, 0), "000000");
    EXPECT_EQ(PasteCounterText(0, 50), "000000");
    EXPECT_EQ(PasteCounterText(1, 10), "[000010]");
    EXPECT_EQ(PasteCounterText(10, 10), "[000001]");
    EXPECT_EQ(PasteCounterText(11, 10), "[000000]");
    EXPECT_EQ(PasteCounterText(1, 2000000), "[999999]");
    EXPECT_EQ(PasteCounterText(INT32_MIN, INT32_MAX), "[999999]");
    EXPECT_EQ(PasteCounterColour(501), kStatusLime);
    EXPECT_EQ(PasteCounterColour(500), kStatusAqua);
}

TEST(StatusLine, ModemLines)
{
    // The bits are the Linux TIOCM values for DTR (0x002), RTS (0x004), CTS (0x020) and DSR
    // (0x100). A set bit shows the name in capitals, and an unknown state shows dashes.
    EXPECT_EQ(ModemLinesText(2, 0x002 | 0x004), "DTR RTS cts dsr");
    EXPECT_EQ(ModemLinesText(2, 0x020 | 0x100), "dtr rts CTS DSR");
    EXPECT_EQ(ModemLinesText(2, 0u), "dtr rts cts dsr");
    EXPECT_EQ(ModemLinesText(2, 0xFFFFFFFFu), "DTR RTS CTS DSR");
    EXPECT_EQ(ModemLinesText(2, std::nullopt), "--- --- --- ---");
    // A first argument of 0 shows the lamp test text whatever the bits are.
    EXPECT_EQ(ModemLinesText(0, 0x126u), "## lamp test ##");
}

TEST(StatusLine, Titles)
{
    const auto offline = TitlesFor(0, "", 0);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->Caption, "Kolvane (LINUX)   (build: 8-october-2021)  test");
    EXPECT_EQ(offline->AppTitle, "offline");

    const auto open = TitlesFor(2, "/dev/ttyS0", 9600);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->Caption, "/dev/ttyS0:9600   Kolvane (LINUX)   (build: 8-october-2021)  test");
    EXPECT_EQ(open->AppTitle, "/dev/ttyS0:9600");

    // States 1 and -1 give no titles at all, unlike 0 (offline) and 2 (port and speed).
    EXPECT_FALSE(TitlesFor(1, "/dev/ttyS0", 9600));
    EXPECT_FALSE(TitlesFor(-1, "", 0));
}

TEST(StatusLine, OnlineLampFlashesWhileHeld)
{
    // While held, the lamp is yellow on even phases and lime on odd ones. When not held it is
    // always lime.
    const TColor held[] = {kStatusYellow, kStatusLime, kStatusYellow, kStatusLime};
    for (int32_t phase = 0; phase < 4; ++phase) {
        EXPECT_EQ(OnlineLampColour(false, phase), kStatusLime) << phase;
        EXPECT_EQ(OnlineLampColour(true, phase), held[phase]) << phase;
    }
}

TEST(StatusLine, Visibility)
{
    struct Case {
        int32_t conn;
        bool busy, lampTest, logging, paste;
        TStatusVisibility expected;
    };
    // State 2 shows the ages and the lines, being busy alone shows only the ages, and the lamp
    // test shows all four groups.
    const Case cases[] = {
        {0, false, false, false, false, {false, false, false, false}},
        {2, false, false, false, false, {true, true, false, false}},
        {0, true, false, false, false, {true, false, false, false}},
        {0, false, false, true, false, {false, false, true, false}},
        {0, false, false, false, true, {false, false, false, true}},
        {0, false, true, false, false, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        const TStatusVisibility v = StatusVisibility(c.conn, c.busy, c.lampTest, c.logging, c.paste);
        EXPECT_EQ(v.Ages, c.expected.Ages);
        EXPECT_EQ(v.Lines, c.expected.Lines);
        EXPECT_EQ(v.Logging, c.expected.Logging);
        EXPECT_EQ(v.Paste, c.expected.Paste);
    }
}

} // namespace
