/*
 * Table-driven tests for the window's pure decision helpers: which menu items are enabled, the
 * connect step with its remembered settings and one-shot quick reconnect, line-format parsing,
 * copying the screen shadow as text, checking a font's cell size against the work area, and
 * applying a font colour with the black/white swap. Each case feeds plain values and compares the
 * result, plus any state the helper writes through references, reporting the case's inputs or name
 * on failure.
 */
#include "window/menu_logic.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

TEST(MenuState, ItemsFollowConnectionLoggingAndPaste)
{
    struct TCase {
        int32_t ConnState;
        bool Logging;
        int32_t PastePos;
        TMenuState Expected; // Connect, Disconnect, Log, StopLog, Paste, CancelPaste, PasteSources
    };
    // State 2 enables Disconnect and PasteSources while 0 enables Connect; logging swaps Log for
    // StopLog and a non-zero paste position swaps Paste for CancelPaste, whatever the connection
    // state.
    const TCase cases[] = {
        {0, false, 0, {true, false, true, false, true, false, false}},
        {2, false, 0, {false, true, true, false, true, false, true}},
        {2, true, 17, {false, true, false, true, false, true, true}},
        {0, true, 3, {true, false, false, true, false, true, false}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MenuStateFor(c.ConnState, c.Logging, c.PastePos), c.Expected)
            << c.ConnState << " " << c.Logging << " " << c.PastePos;
}

// Lets the whole remembered connection be compared in one check; the braced argument built from
// its members lets PrepareConnect clear them, as the forgotten cases expect.
struct TRemembered {
    std::string Port;
    int32_t Baud;
    TLineFormat Format;
    bool operator==(const TRemembered&) const = default;
};

// The remembered connection is the last one that worked: a quick reconnect
// does not forget it (a failure must not reach the configuration file); it
// only spends the quick reconnect, so the next one shows the dialog.
TEST(PrepareConnect, HeartbeatPrefillAndQuickReconnect)
{
    const TRemembered complete{"/dev/ttyUSB0", 115200, "7-E-2"};
    const TRemembered forgotten{"", 0, "8-N-1"};
    const TPortSettings untouched{"/dev/old", 300, "5-O-2"};
    const TPortSettings prefilled{"/dev/ttyUSB0", 115200, "7-E-2"};
    struct TCase {
        const char* Name;
        bool Sender;
        int64_t Age;
        TRemembered Last;
        bool Spent;
        TConnectStep Step;
        TRemembered LastAfter;
        bool SpentAfter;
        TPortSettings DialogAfter;
    };
    // An age above 300 reports busy and changes nothing, while 300 exactly does not; an empty port
    // or zero rate resets both the remembered values and the dialog to empty, 0, 8-N-1; a set
    // spent flag turns a quick reconnect into the dialog; a negative age acts like zero.
    const TCase cases[] = {
        {"worker stuck", true, 301, complete, false, TConnectStep::ReportBusy, complete, false, untouched},
        {"stuck, quick", false, 301, forgotten, false, TConnectStep::ReportBusy, forgotten, false, untouched},
        {"300 ms is no hang", true, 300, complete, false, TConnectStep::ShowDialog, complete, false, prefilled},
        {"quick reconnect", false, 0, complete, false, TConnectStep::QuickReconnect, complete, true, prefilled},
        {"quick after a failed one", false, 0, complete, true, TConnectStep::ShowDialog, complete, true, prefilled},
        {"menu after a failed quick one", true, 0, complete, true, TConnectStep::ShowDialog, complete, true, prefilled},
        {"quick, nothing remembered", false, 0, {"", 9600, "7-E-2"}, false, TConnectStep::ShowDialog, forgotten, false,
         {"", 0, "8-N-1"}},
        {"remembered without rate", true, 0, {"/dev/ttyS0", 0, "7-E-2"}, false, TConnectStep::ShowDialog, forgotten,
         false, {"", 0, "8-N-1"}},
        {"negative age", false, -5, complete, false, TConnectStep::QuickReconnect, complete, true, prefilled},
    };
    for (const TCase& c : cases) {
        TRemembered last = c.Last;
        bool spent = c.Spent;
        // Starting every case from untouched proves that a busy report leaves the dialog fields
        // unwritten.
        TPortSettings dialog = untouched;
        EXPECT_EQ(PrepareConnect(c.Sender, c.Age, {last.Port, last.Baud, last.Format}, spent, dialog), c.Step)
            << c.Name;
        EXPECT_EQ(last, c.LastAfter) << c.Name;
        EXPECT_EQ(spent, c.SpentAfter) << c.Name;
        EXPECT_EQ(dialog.Port, c.DialogAfter.Port) << c.Name;
        EXPECT_EQ(dialog.Baud, c.DialogAfter.Baud) << c.Name;
        EXPECT_EQ(dialog.Format, c.DialogAfter.Format) << c.Name;
    }
}

TEST(OpenPortArgs, FromTheFormatCharacters)
{
    struct TCase {
        const char* Format;
        TOpenPortArgs Args;
    };
    // N, O and E map to parity 0, 1 and 2; any other letter, lowercase included, gives -1; an
    // empty or incomplete format falls back to 8, 0, 1.
    const TCase cases[] = {
        {"8-N-1", {8, 0, 1}}, {"7-E-2", {7, 2, 2}}, {"8-O-1", {8, 1, 1}}, {"5-E-2", {5, 2, 2}},
        {"8-X-1", {8, -1, 1}}, {"8-n-1", {8, -1, 1}}, {"", {8, 0, 1}}, {"7-E", {8, 0, 1}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(OpenPortArgs(c.Format), c.Args) << c.Format;
}

using TShadow = std::array<std::array<uint8_t, 81>, 25>;

// Text starts at column 1 of the 25 x 81 grid, so column 0 and row 0 stay blank and the copy reads
// rows 1 to 24, columns 1 to 80.
TShadow ShadowOf(std::initializer_list<std::pair<int, std::string>> Rows)
{
    TShadow s;
    for (auto& row : s)
        row.fill(' ');
    for (const auto& [row, text] : Rows)
        for (size_t i = 0; i < text.size(); ++i)
            s[row][1 + i] = static_cast<uint8_t>(text[i]);
    return s;
}

TEST(SelectCopyText, RowsWithoutTrailingBlanks)
{
    // 24 blank rows give 23 newlines: rows are separated rather than terminated, and empty rows
    // are kept.
    EXPECT_EQ(SelectCopyText(ShadowOf({}), 24, 80), std::string(23, '\n'));

    TShadow zeros{};
    EXPECT_EQ(SelectCopyText(zeros, 24, 80), std::string(23, '\n')) << "bytes below 32 count as blanks";

    const std::string full = std::string(79, 'x') + "Z";
    // The 80-character row ending in Z shows that column 80 is copied; row 24 keeps its leading
    // and inner blanks.
    std::string text = SelectCopyText(ShadowOf({{1, "AB"}, {2, full}, {24, " a  b"}}), 24, 80);
    EXPECT_EQ(text, "AB\n" + full + std::string(22, '\n') + " a  b");

    // Byte 7 becomes a blank between C and D, and byte 27 at the row's end is trimmed as a
    // trailing blank; rows 1 and 2 contribute the first two newlines, so "C D" starts at offset 2.
    TShadow controls = ShadowOf({{3, "C"}});
    controls[3][2] = 7;
    controls[3][3] = 'D';
    controls[3][4] = 27;
    text = SelectCopyText(controls, 24, 80);
    EXPECT_EQ(text.substr(2, 4), "C D\n");
}

TEST(FontFit, SmallLargeAndExact)
{
    // A window of cell 10 x 20 with a 13-pixel status line, on a 1920 x 1040
    // work area behind a 2-pixel frame and a 30-pixel title bar.
    TFontFitInput in;
    // The window exceeds the layer by 4 x 21 pixels, and the usable area is 1920 - 2 * 2 = 1916 by
    // 1040 - 30 - 2 = 1008, which gives the need and have figures below.
    in.WindowWidth = 804;
    in.WindowHeight = 501;
    in.LayerWidth = 800;
    in.LayerHeight = 480;
    in.FrameX = 2;
    in.FrameY = 30;
    in.WorkWidth = 1920;
    in.WorkHeight = 1040;
    struct TCase {
        int32_t CellW;
        int32_t CellH;
        int32_t Code;
        std::array<int32_t, 4> Data;
    };
    // have width 1916 (need 4 + 80 w), have height 1008 (need 21 + 24 h)
    const TCase cases[] = {
        {7, 20, 14, {}},
        {8, 16, 0, {}},
        {23, 20, 0, {}},                     // 1844
        {24, 20, 15, {1924, 501, 1916, 1008}},
        {10, 41, 0, {}},                     // 1005
        {10, 42, 15, {804, 1029, 1916, 1008}},
    };
    for (const TCase& c : cases) {
        in.CellW = c.CellW;
        in.CellH = c.CellH;
        const TFontFit fit = CheckFontFit(in);
        EXPECT_EQ(fit.ErrCode, c.Code) << c.CellW << "x" << c.CellH;
        EXPECT_EQ(fit.ErrData, c.Data) << c.CellW << "x" << c.CellH;
        if (c.Code == 0) {
            EXPECT_EQ(fit.NeedWidth, 4 + 80 * c.CellW);
            EXPECT_EQ(fit.NeedHeight, 21 + 24 * c.CellH);
        }
    }
    // A need exactly equal to what is there still fits.
    in.CellW = 20;
    in.CellH = 20;
    // Need is 4 + 80 * 20 = 1604 wide and 21 + 24 * 20 = 501 high, matching exactly 1608 - 4 and
    // 533 - 32.
    in.WorkWidth = 1604 + 4;
    in.WorkHeight = 501 + 32;
    EXPECT_EQ(CheckFontFit(in).ErrCode, 0);
    in.WorkWidth -= 1;
    EXPECT_EQ(CheckFontFit(in).ErrCode, 15);
}

TEST(FontColour, SwapAndColours)
{
    struct TState {
        TPalette16 Palette = DefaultPalette;
        bool Swap = false;
        int32_t DefaultFg = 7;
        int32_t FgIndex = 3;
        // The braced argument lets ApplyFontColour update the palette, swap flag and both colour
        // indices in place.
        void Apply(int32_t V) { ApplyFontColour(V, {Palette, Swap, DefaultFg, FgIndex}); }
    };
    TPalette16 swapped = DefaultPalette;
    // Value 8 swaps white into slot 0 and black into slot 15 and sets FgIndex to 7 but leaves
    // DefaultFg alone; a colour such as 1 or 7 clears the swap and sets both indices.
    swapped[0] = 0xFFFFFF;
    swapped[15] = 0x000000;

    TState s;
    s.Apply(8);
    EXPECT_TRUE(s.Swap);
    EXPECT_EQ(s.Palette, swapped);
    EXPECT_EQ(s.DefaultFg, 7);
    EXPECT_EQ(s.FgIndex, 7);
    s.Apply(8); // undone and done again
    EXPECT_TRUE(s.Swap);
    EXPECT_EQ(s.Palette, swapped);
    s.Apply(1); // "Red" while swapped
    EXPECT_FALSE(s.Swap);
    EXPECT_EQ(s.Palette, DefaultPalette);
    EXPECT_EQ(s.DefaultFg, 1);
    EXPECT_EQ(s.FgIndex, 1);
    s.Apply(8);
    s.Apply(7); // "WHITE" removes the swap
    EXPECT_FALSE(s.Swap);
    EXPECT_EQ(s.Palette, DefaultPalette);
    EXPECT_EQ(s.DefaultFg, 7);

    // Values outside the handled set change nothing, not even an existing swap.
    for (int32_t v : {0, 9, -1}) {
        TState other;
        other.Swap = true;
        other.Apply(v);
        EXPECT_TRUE(other.Swap);
        EXPECT_EQ(other.DefaultFg, 7);
        EXPECT_EQ(other.FgIndex, 3);
    }

    // A configured colour that is not pure black or white complements per channel.
    TPalette16 p = DefaultPalette;
    // Each channel is complemented: 0xFF - 0x10 = 0xEF, 0xFF - 0x20 = 0xDF, 0xFF - 0x30 = 0xCF.
    p[0] = 0x102030;
    SwapBlackAndWhite(p);
    EXPECT_EQ(p[0], 0xEFDFCF);
}

} // namespace
