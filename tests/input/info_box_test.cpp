/*
 * Checks the text of the information box: DurationText's units and padding, and
 * InformationBoxText's lines for a closed and an open port, each centred between six spaces and
 * ended by a carriage return.
 */
#include "input/info_box.h"

#include <gtest/gtest.h>

namespace {

TEST(DurationText, Table)
{
    constexpr int64_t s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
    struct TRow {
        int64_t Ms;
        const char* Want;
    };
    // Below a second the text is milliseconds, below a minute whole seconds cut down with a
    // singular for 1, then minutes, hours and days with two-digit fields; negative input stays in
    // milliseconds.
    const TRow rows[] = {
        {0, "0 ms"},
        {999, "999 ms"},
        {1000, "1 second"},
        {1999, "1 second"},
        {2000, "2 seconds"},
        {59999, "59 seconds"},
        {60000, "1m 00s"},
        {h - 1, "59m 59s"},
        {h, "1h 00m 00s"},
        {d - 1, "23h 59m 59s"},
        {d, "1 day, 00h 00m 00s"},
        {d + 2 * h + 3 * m + 4 * s, "1 day, 02h 03m 04s"},
        {2 * d, "2 days, 00h 00m 00s"},
        {400 * d + 5 * s, "400 days, 00h 00m 05s"},
        {-5, "-5 ms"},
    };
    for (const TRow& r : rows)
        EXPECT_EQ(DurationText(r.Ms), r.Want) << r.Ms;
}

TEST(InformationBox, PortClosedShowsFontAndCell)
{
    TInfoBoxData d;
    d.FontName = "DejaVu Sans Mono";
    d.CellW = 9;
    d.CellH = 17;
    d.ConnectedMs = 5000; // not shown while closed
    EXPECT_EQ(InformationBoxText(d), "\r      DejaVu Sans Mono      \r      (9 x 17)      \r");
}

// An open port adds a blank line, the connection time and the last receive and transmit ages,
// another blank line and the paste time, and a last blank line before the device name.
TEST(InformationBox, PortOpenAddsAgesPasteAndDevice)
{
    TInfoBoxData d;
    d.FontName = "Mono";
    d.CellW = 8;
    d.CellH = 16;
    d.PortOpen = true;
    d.ConnectedMs = 3600000;
    d.RxAgoMs = 250;
    d.TxAgoMs = 61000;
    // The paste took 112345 - 100000 = 12345 ms, shown cut to tenths as 12.3 seconds.
    d.PasteStartTick = 100000;
    d.PasteLastSendTick = 112345;
    d.TtyName = "/dev/ttyUSB0";
    const std::string want = "\r"
                             "      Mono      \r"
                             "      (8 x 16)      \r"
                             "\r"
                             "      connected for 1h 00m 00s      \r"
                             "      last RxD was 250 ms ago      \r"
                             "      last TxD was 1m 01s ago      \r"
                             "\r"
                             "      last paste took 12.3 seconds      \r"
                             "\r"
                             "      TTYname :  /dev/ttyUSB0      \r";
    EXPECT_EQ(InformationBoxText(d), want);
}

TEST(InformationBox, PasteSecondsAreCutToTenths)
{
    struct TRow {
        TTick Start, Last;
        const char* Want;
    };
    // Tenths are cut, not rounded: 999 ms gives 0.9 and 50 ms gives 0.0.
    const TRow rows[] = {
        {5000, 5000, "0.0"},   // before any paste both ticks are the same
        {5000, 5999, "0.9"},
        {5000, 5050, "0.0"},
        {5000, 4000, "0.0"},   // negative counts as 0
        {0, 1ull << 40, "2147483.6"}, // an absurd span is held, never negative
    };
    for (const TRow& r : rows) {
        TInfoBoxData d;
        d.PortOpen = true;
        d.PasteStartTick = r.Start;
        d.PasteLastSendTick = r.Last;
        const std::string text = InformationBoxText(d);
        EXPECT_NE(text.find(std::string("last paste took ") + r.Want + " seconds"), std::string::npos) << text;
    }
}

} // namespace
