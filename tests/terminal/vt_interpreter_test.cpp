// The VT interpreter against a real terminal on the offscreen platform:
// bytes in, the bytes handed back, the cursor, attributes, modes, the text
// copy and the pixels out.

#include "common/tick.h"
#include "support/terminal_rig.h"
#include "support/visible_bytes.h"
#include "terminal/vt_interpreter.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Registers a gtest global environment for the whole binary, which takes ownership of the object;
// the pointer is kept only so that the call runs during static initialisation, before any test
// starts.
[[maybe_unused]] auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QGuiApplication>);

// A lone ESC, the first byte of every sequence the interpreter collects.
const std::string kEsc = "\x1b";
// The two-byte CSI introducer; each CSI case below appends its parameters and final byte to it.
const std::string kCsi = "\x1b[";

// Builds N copies of C, both for overlong parameter runs and for expected screen rows.
std::string Repeat(char C, int N) { return std::string(static_cast<size_t>(N), C); }

// --- parameter routines

struct ParamCase {
    // The parameter bytes as they stand between the CSI introducer and the final byte.
    std::string Text;
    // Whether EscParamInt accepts Text; going by the table, only an empty text or a single
    // all-digit field that fits in int32_t is accepted.
    bool IntOk;
    // What EscParamInt leaves in its output on return, 0 whenever it fails.
    int32_t Int;
    // The field count SplitEscParams reports, or -1 when it marks the text as holding a byte other
    // than a digit or ";".
    int32_t Count;
    // Fields one to three as SplitEscParams stores them: an empty, absent or overflowing field
    // reads as 0.
    int32_t Field1;
    int32_t Field2;
    int32_t Field3;
};

// Each parameter text goes through both readers, so the single-number reader and the field
// splitter are checked against the same inputs.
TEST(EscParams, ReadTheParameterTextThreeWays)
{
    // Leading zeros are allowed however many there are, "2147483648" is one past int32_t and
    // fails, and "1;?2" shows that the first field is stored before the "?" marks the text as not
    // digits.
    const ParamCase cases[] = {
        {"", true, 0, 0, 0, 0, 0},
        {"5", true, 5, 1, 5, 0, 0},
        {"007", true, 7, 1, 7, 0, 0},
        {"12;40", false, 0, 2, 12, 40, 0},
        {";7", false, 0, 2, 0, 7, 0},
        {"3;", false, 0, 2, 3, 0, 0},
        {";;", false, 0, 3, 0, 0, 0},
        {"1;2;3", false, 0, 3, 1, 2, 3},
        {"?25", false, 0, -1, 0, 0, 0},
        {"1;?2", false, 0, -1, 1, 0, 0},
        {"2147483647", true, 2147483647, 1, 2147483647, 0, 0},
        {"2147483648", false, 0, 1, 0, 0, 0},
        {"99999999999999999999;5", false, 0, 2, 0, 5, 0},
        {"00000000000000000000042", true, 42, 1, 42, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("parameters \"" + c.Text + "\"");
        // Starting at -99 shows that EscParamInt writes its output on failure as well, since every
        // failing row expects 0.
        int32_t n = -99;
        EXPECT_EQ(TVtInterpreter::EscParamInt(c.Text, n), c.IntOk);
        EXPECT_EQ(n, c.Int);
        TVtInterpreter::TEscParams f;
        TVtInterpreter::SplitEscParams(c.Text, f);
        // The count is compared only when Digits is set; otherwise the row holds -1.
        EXPECT_EQ(f.Digits ? f.Count : -1, c.Count); // -1: a byte other than digits and ";"
        // Values is read one-based, and fields past Count read as 0, so three fixed columns cover
        // texts with fewer fields.
        auto field = [&f](int32_t I) { return I <= f.Count ? f.Values[static_cast<size_t>(I - 1)] : 0; };
        EXPECT_EQ(field(1), c.Field1);
        EXPECT_EQ(field(2), c.Field2);
        EXPECT_EQ(field(3), c.Field3);
    }
}

// --- the grammar: when a collected sequence goes on, ends, or is too long

TEST(VtGrammar, OneMoreByteCollectsEndsOrOverrunsTheSequence)
{
    using S = TEscStep;
    // The bytes collected so far, the next byte, and the step EscStep must return for it.
    struct TCase {
        std::string Collected;
        char Byte;
        TEscStep Want;
    };
    // Outside a sequence only ESC starts one. After ESC only "[" keeps collecting, and any other
    // byte ends the sequence, ESC and CR included. After CSI only digits, ";" and "?" collect. The
    // length cases: CSI plus 247 sevens is 249 bytes, so the next byte is the 250th and is handled
    // normally; with 248 sevens the 251st byte is TooLong whatever its value.
    const TCase cases[] = {
        {"", '\x1b', S::Collect},
        {"", 'A', S::Plain},
        {"", '[', S::Plain},
        {"", '\0', S::Plain},
        {"", '\xff', S::Plain},
        {kEsc, '[', S::Collect},
        {kEsc, '7', S::EscEnd},
        {kEsc, 'x', S::EscEnd},
        {kEsc, '?', S::EscEnd},
        {kEsc, ';', S::EscEnd},
        {kEsc, '\x1b', S::EscEnd},
        {kEsc, '\r', S::EscEnd},
        {kCsi, '0', S::Collect},
        {kCsi, '9', S::Collect},
        {kCsi, ';', S::Collect},
        {kCsi, '?', S::Collect},
        {kCsi, '/', S::CsiEnd}, // the neighbours of the digits
        {kCsi, ':', S::CsiEnd},
        {kCsi, '>', S::CsiEnd},
        {kCsi, 'H', S::CsiEnd},
        {kCsi, '[', S::CsiEnd},
        {kCsi, '\x1b', S::CsiEnd},
        {kCsi, '\r', S::CsiEnd},
        {kCsi + "?1000;", '1', S::Collect},
        {kCsi + "?1000;1", 'h', S::CsiEnd},
        {kCsi + Repeat('7', 247), '7', S::Collect}, // the 250th byte
        {kCsi + Repeat('7', 247), 'H', S::CsiEnd},
        {kCsi + Repeat('7', 248), '7', S::TooLong}, // the 251st, whatever it is
        {kCsi + Repeat('7', 248), 'H', S::TooLong},
        {kCsi + Repeat('7', 248), '\x1b', S::TooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Visible(c.Collected) + " then " + Visible(std::string(1, c.Byte)));
        // EscStep is a static function of the collected bytes and one byte, so it is checked
        // without a terminal.
        EXPECT_EQ(TVtInterpreter::EscStep(TShortBytes(c.Collected), static_cast<uint8_t>(c.Byte)), c.Want);
    }
}

// --- the filter: what comes back and what diagnostics mode 2 prints

struct FilterCase {
    // Label shown in the failure trace.
    const char* Name;
    // The bytes fed to the interpreter.
    std::string In;
    // The bytes the interpreter hands back instead of executing: plain text, and every rejected
    // sequence in full.
    std::string Out;
    // The diagnostics lines: PASS or FAIL, then the sequence with its leading ESC written as <ESC>
    // and every later byte, even a second ESC or a CR, written raw.
    std::string Diag;
};

TEST(VtFilter, HandsBackPlainBytesAndRejectedSequencesWhole)
{
    // A sequence ends at its first byte outside the grammar, and that byte goes back with it. In
    // "ESC inside", the ESC that ends the first sequence is part of the rejected bytes and does
    // not start a new one, so "[2J" comes back as plain text and only one FAIL line is printed.
    // The L case is accepted even though the cursor row lies outside the region.
    const FilterCase cases[] = {
        {"plain text passes", "ab\r\n\x07", "ab\r\n\x07", ""},
        {"ESC alone", kEsc, "", ""},
        {"ESC x", kEsc + "x", kEsc + "x", "FAIL: <ESC>x\n"},
        {"ESC ESC", kEsc + kEsc, kEsc + kEsc, "FAIL: <ESC>\x1b\n"},
        {"cursor home", kCsi + "1;1H", "", "PASS: <ESC>[1;1H\n"},
        {"three fields of H", kCsi + "1;2;3H", kCsi + "1;2;3H", "FAIL: <ESC>[1;2;3H\n"},
        {"CR inside", kCsi + "1\r", kCsi + "1\r", "FAIL: <ESC>[1\r\n"},
        {"ESC inside", kCsi + "1" + kCsi + "2J", kCsi + "1" + kEsc + "[2J", "FAIL: <ESC>[1\x1b\n"},
        {"unknown final", kCsi + "5z", kCsi + "5z", "FAIL: <ESC>[5z\n"},
        {"DSR 5", kCsi + "5n", kCsi + "5n", "FAIL: <ESC>[5n\n"},
        {"SGR with ?", kCsi + "?1m", kCsi + "?1m", "FAIL: <ESC>[?1m\n"},
        {"SGR 38;5;196", kCsi + "38;5;196m", "", "PASS: <ESC>[38;5;196m\n"},
        {"r with one field", kCsi + "2r", kCsi + "2r", "FAIL: <ESC>[2r\n"},
        {"two modes at once", kCsi + "?1000;1006h", kCsi + "?1000;1006h", "FAIL: <ESC>[?1000;1006h\n"},
        {"empty mode", kCsi + "h", kCsi + "h", "FAIL: <ESC>[h\n"},
        {"count past 32 bits", kCsi + "2147483648A", kCsi + "2147483648A", "FAIL: <ESC>[2147483648A\n"},
        {"two counts", kCsi + "1;2A", kCsi + "1;2A", "FAIL: <ESC>[1;2A\n"},
        {"J 3", kCsi + "3J", kCsi + "3J", "FAIL: <ESC>[3J\n"},
        {"L outside the region, then text", kCsi + "3Lxy", "xy", "PASS: <ESC>[3L\n"},
        {"text after a rejected sequence", kEsc + "xyz", kEsc + "xyz", "FAIL: <ESC>x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh rig per case, so no mode, region or escape state carries over.
        TTermRig t;
        // Turns the diagnostics lines on; the next test relies on their being off by default.
        t.Host.DiagLines = true;
        // Region 5..20 with the cursor on row 2 puts the cursor above the region for the "L
        // outside the region" case.
        t.Region(5, 20);
        t.Goto(3, 2); // outside the region for the L case
        EXPECT_EQ(Visible(t.Interpret(c.In)), Visible(c.Out));
        EXPECT_EQ(Visible(t.DiagLines()), Visible(c.Diag));
        // A lone ESC is the only input that may leave the interpreter still collecting.
        EXPECT_FALSE(t.Term.Vt.InEscape && c.In != kEsc);
    }
}

TEST(VtFilter, PrintsNothingWhileDiagnosticsLinesAreOff)
{
    TTermRig t;
    // One accepted and one rejected sequence, so both kinds of line would appear if printing were
    // on.
    t.Interpret(kCsi + "1;1H" + kEsc + "x");
    EXPECT_EQ(t.DiagLines(), "");
}

TEST(VtFilter, StampsLastEscTickOnlyWhenASequenceIsExecuted)
{
    TTermRig t;
    // Zeroed so that the rejected sequence on the next line can be shown to leave it alone.
    t.Term.LastEscTick = 0;
    t.Interpret(kEsc + "x");
    EXPECT_EQ(t.Term.LastEscTick, 0u);
    // Without a reading from the feeder the interpreter reads the clock.
    const TTick before = NowTick();
    t.Interpret(kCsi + "H");
    EXPECT_GE(t.Term.LastEscTick, before);
    EXPECT_LE(t.Term.LastEscTick, NowTick());
    // Bytes fed in runs with a reading are stamped with that reading.
    auto feedAt = [&t](const std::string& Bytes, TTick Now) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(Bytes.data());
        for (int32_t i = 0; i < static_cast<int32_t>(Bytes.size());)
            i += t.Term.FeedRun(bytes + i, static_cast<int32_t>(Bytes.size()) - i, Now);
    };
    // Plain text on both sides of the sequence; only the executed SGR sets the stamp, to exactly
    // the given reading.
    feedAt("ab" + kCsi + "1mcd", 12345);
    EXPECT_EQ(t.Term.LastEscTick, 12345u);
    feedAt(kCsi + "2;3H", 23456);
    EXPECT_EQ(t.Term.LastEscTick, 23456u);
    feedAt(kEsc + "x", 34567);
    EXPECT_EQ(t.Term.LastEscTick, 23456u) << "a rejected sequence stamps nothing";
    // A run's reading does not outlive the run.
    const TTick later = NowTick();
    for (uint8_t b : kCsi + "4H")
        t.Term.Feed(b);
    EXPECT_GE(t.Term.LastEscTick, later);
}

TEST(VtFilter, RejectsTheTwoHundredFiftyFirstByte)
{
    TTermRig t;
    t.Goto(30, 12);
    // 2 introducer bytes plus 248 digits make 250 bytes, the most that can be collected.
    const std::string collecting = kCsi + Repeat('7', 248); // 250 bytes
    EXPECT_EQ(t.Interpret(collecting), "");
    EXPECT_TRUE(t.Term.Vt.InEscape);
    // The 251st byte ends collection with TooLong, and the whole 251 bytes come back even though
    // "H" is a valid final.
    EXPECT_EQ(t.Interpret("H"), collecting + "H"); // even a valid final byte
    EXPECT_FALSE(t.Term.Vt.InEscape);
    // The rejected H did not move the cursor from column 30.
    EXPECT_EQ(t.Term.Cursor.CurCol, 30);

    // 250 bytes with the final: executed; the oversized field counts as 0.
    EXPECT_EQ(t.Interpret(kCsi + Repeat('7', 247) + "H"), "");
    EXPECT_EQ(t.Term.Cursor.CurCol, 1);
    EXPECT_EQ(t.Term.Cursor.CurRow, 1);
}

// --- cursor movement

struct MoveCase {
    // Label, scroll region, start column and row, the parameters plus final byte, and the expected
    // cursor.
    const char* Name;
    int32_t Top, Bottom, Col, Row;
    std::string Seq;
    int32_t WantCol, WantRow;
};

TEST(VtCursor, MovesWithinScreenRegionAndLine)
{
    // INT32_MAX, so counts added to or taken from a position must not overflow.
    const std::string big = "2147483647";
    // A's and B's margins stop the cursor only when it starts inside the region; from outside it
    // runs to row 1 or 24. Column 81 marks a pending wrap: D and C both land on column 80. H and f
    // ignore the region, so home is (1, 1) even with region 5..20, and a lone field sets only the
    // row.
    const MoveCase cases[] = {
        {"up inside the region stops at the top margin", 5, 20, 10, 7, "10A", 10, 5},
        {"up above the region stops at row 1", 5, 20, 10, 3, "10A", 10, 1},
        {"down inside the region stops at the bottom margin", 5, 20, 10, 7, "100B", 10, 20},
        {"down below the region stops at row 24", 5, 20, 10, 22, "10B", 10, 24},
        {"up 0 counts as 1", 1, 24, 10, 7, "0A", 10, 6},
        {"left 9", 1, 24, 10, 7, "9D", 1, 7},
        {"left 10", 1, 24, 10, 7, "10D", 1, 7},
        {"left 11", 1, 24, 10, 7, "11D", 1, 7},
        {"left 12", 1, 24, 10, 7, "12D", 1, 7},
        {"left 0 counts as 1", 1, 24, 10, 7, "0D", 9, 7},
        {"left from a pending wrap", 1, 24, 81, 7, "D", 80, 7},
        {"right stops at 80", 1, 24, 75, 7, "10C", 80, 7},
        {"right from a pending wrap", 1, 24, 81, 7, "C", 80, 7},
        {"home", 5, 20, 30, 12, "H", 1, 1},
        {"home, empty fields", 5, 20, 30, 12, ";H", 1, 1},
        {"home, zero fields", 5, 20, 30, 12, "0;0H", 1, 1},
        {"position clamps to the screen", 5, 20, 30, 12, "99;99H", 80, 24},
        {"row only", 5, 20, 30, 12, "5H", 1, 5},
        {"row and column with f", 5, 20, 30, 12, "7;33f", 33, 7},
        {"huge up", 1, 24, 10, 20, big + "A", 10, 1},
        {"huge down", 1, 24, 10, 2, big + "B", 10, 24},
        {"huge down below the region", 5, 20, 10, 22, big + "B", 10, 24},
        {"huge right", 1, 24, 10, 2, big + "C", 80, 2},
        {"huge left", 1, 24, 10, 2, big + "D", 1, 2},
        {"huge position", 1, 24, 10, 2, big + ";" + big + "H", 80, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTermRig t;
        t.Region(c.Top, c.Bottom);
        t.Goto(c.Col, c.Row);
        // Cleared so the final check shows that each of these sequences sets the flag.
        t.Term.Cursor.CursorMoved = false;
        EXPECT_EQ(t.Interpret(kCsi + c.Seq), "");
        EXPECT_EQ(t.Term.Cursor.CurCol, c.WantCol);
        EXPECT_EQ(t.Term.Cursor.CurRow, c.WantRow);
        EXPECT_TRUE(t.Term.Cursor.CursorMoved);
    }
}

// --- erasing

struct EraseCase {
    // The parameters plus final byte, and the cursor position it is sent from.
    std::string Seq;
    int32_t Col, Row;
    // Rows 2..4 of the screen after the sequence, blank cells as ".".
    std::string Row2, Row3, Row4;
};

TEST(VtErase, ClearsTheNamedCellsAndKeepsTheCursor)
{
    // A full row of x, the picture every untouched row keeps.
    const std::string full = Repeat('x', 80);
    // A row with a run of blank cells, for example blanks(9, 71, 0) for K at column 10: columns 10
    // to 80 are 71 cells.
    auto blanks = [](int Lead, int Dots, int Tail) {
        return Repeat('x', Lead) + Repeat('.', Dots) + Repeat('x', Tail);
    };
    // 1K and 1J clear up to and including the cursor cell, so at column 10 the run is 10 cells. X
    // clears from the cursor without wrapping, so 2147483647X stops at column 80. At a pending
    // wrap (column 81), K and 3X each clear only column 80.
    const EraseCase cases[] = {
        {"K", 10, 3, full, blanks(9, 71, 0), full},
        {"0K", 10, 3, full, blanks(9, 71, 0), full},
        {"1K", 10, 3, full, blanks(0, 10, 70), full},
        {"2K", 10, 3, full, blanks(0, 80, 0), full},
        {"J", 10, 3, full, blanks(9, 71, 0), Repeat('.', 80)},
        {"1J", 10, 3, Repeat('.', 80), blanks(0, 10, 70), full},
        {"2J", 10, 3, Repeat('.', 80), Repeat('.', 80), Repeat('.', 80)},
        {"X", 10, 3, full, blanks(9, 1, 70), full},
        {"5X", 10, 3, full, blanks(9, 5, 66), full},
        {"2147483647X", 10, 3, full, blanks(9, 71, 0), full},
        {"K", 81, 3, full, blanks(79, 1, 0), full}, // a pending wrap acts as column 80
        {"3X", 81, 3, full, blanks(79, 1, 0), full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Seq + " at column " + std::to_string(c.Col));
        TTermRig t;
        // Every cell is filled with x first, so a blank can only come from the erase.
        for (int32_t r = 1; r <= 24; ++r)
            for (int32_t k = 1; k <= 80; ++k)
                t.Term.DrawCell(k, r, 'x');
        t.Goto(c.Col, c.Row);
        EXPECT_EQ(t.Interpret(kCsi + c.Seq), "");
        // Blank cells read back as spaces; they become dots so the expected rows can be read.
        auto dotted = [&](int32_t r) {
            std::string s = t.Row(r);
            for (char& ch : s)
                if (ch == ' ')
                    ch = '.';
            return s;
        };
        EXPECT_EQ(dotted(2), c.Row2);
        EXPECT_EQ(dotted(3), c.Row3);
        EXPECT_EQ(dotted(4), c.Row4);
        // Erasing never moves the cursor, not even from the pending-wrap column 81.
        EXPECT_EQ(t.Term.Cursor.CurCol, c.Col);
        EXPECT_EQ(t.Term.Cursor.CurRow, c.Row);
    }
}

// --- SGR

TEST(VtSgr, AppliesFieldsLeftToRight)
{
    struct Case {
        std::string Params;
        TTextAttr Want;
        bool Accepted;
    };
    // Start: fg 3, bg 4, underline, reverse; the defaults are 2 on 0.
    const TTextAttr start{3, 4, kStyleUnderline, false, true};
    // What SGR 0 leaves given the defaults set below: foreground 2, background 0, no style, dim
    // and reverse off.
    const TTextAttr reset{2, 0, 0, false, false};
    // Fields run left to right, so "31;0" ends at the reset while "1;31" adds bold and sets
    // foreground 1. An empty or oversized field acts as 0, that is a reset, before the field after
    // it: "99999999999;33" gives foreground 3 on background 0. The extended forms 38;5;196 and a
    // bare 38;48 are accepted but change nothing, 39 and 49 restore the defaults, and "?1" is
    // rejected with the attributes left untouched.
    const Case cases[] = {
        {"1;31", {1, 4, kStyleUnderline | kStyleBold, false, true}, true},
        {"31;0", reset, true},
        {"", reset, true},
        {"0", reset, true},
        {";32", {2, 0, 0, false, false}, true}, // an empty field is 0
        {"99999999999;33", {3, 0, 0, false, false}, true}, // so is an oversized one
        {"38;5;196", start, true},
        {"5", start, true},
        {"2", {3, 4, kStyleUnderline, true, true}, true},
        {"4;7", start, true},
        {"37;40", {7, 0, kStyleUnderline, false, true}, true},
        {"30;47", {0, 7, kStyleUnderline, false, true}, true},
        {"39;49", {2, 0, kStyleUnderline, false, true}, true},
        {"38;48", start, true},
        {"?1", start, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("SGR \"" + c.Params + "\"");
        TTermRig t;
        // The defaults are set here so that resets and 39/49 have known targets that differ from
        // the start colours.
        t.Term.DefaultFg = 2;
        t.Term.DefaultBg = 0;
        t.Term.Attr = start;
        const std::string seq = kCsi + c.Params + "m";
        // An accepted sequence hands back nothing; a rejected one comes back whole.
        EXPECT_EQ(t.Interpret(seq), c.Accepted ? "" : seq);
        EXPECT_EQ(t.Term.Attr.FgIndex, c.Want.FgIndex);
        EXPECT_EQ(t.Term.Attr.BgIndex, c.Want.BgIndex);
        EXPECT_EQ(t.Term.Attr.TextStyle, c.Want.TextStyle);
        EXPECT_EQ(t.Term.Attr.DimAttr, c.Want.DimAttr);
        EXPECT_EQ(t.Term.Attr.ReverseAttr, c.Want.ReverseAttr);
    }
}

// --- scroll region

TEST(VtRegion, SetsValidRegionsAndHomesTheCursor)
{
    struct Case {
        std::string Params;
        bool Accepted;
        int32_t Top, Bottom, Col, Row;
    };
    // Start: region 3..18, cursor at (40, 10).
    const Case cases[] = {
        {"", true, 1, 24, 1, 1},
        {"5;20", true, 5, 20, 1, 1},
        {"0;30", true, 1, 24, 1, 1},
        {";10", true, 1, 10, 1, 1},
        {"5;5", true, 3, 18, 1, 1},
        {"20;5", true, 3, 18, 1, 1},
        {"30;40", true, 3, 18, 1, 1},
        {"23;24", true, 23, 24, 1, 1},
        {"2147483647;2147483647", true, 3, 18, 1, 1},
        {"2", false, 3, 18, 40, 10},
        {"1;2;3", false, 3, 18, 40, 10},
        {"?5;10", false, 3, 18, 40, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("r \"" + c.Params + "\"");
        TTermRig t;
        t.Region(3, 18);
        t.Goto(40, 10);
        const std::string seq = kCsi + c.Params + "r";
        EXPECT_EQ(t.Interpret(seq), c.Accepted ? "" : seq);
        EXPECT_EQ(t.Term.Cursor.ScrollTop, c.Top);
        EXPECT_EQ(t.Term.Cursor.ScrollBottom, c.Bottom);
        EXPECT_EQ(t.Term.Cursor.CurCol, c.Col);
        EXPECT_EQ(t.Term.Cursor.CurRow, c.Row);
    }
}

// --- modes

TEST(VtModes, SetAndResetTheMouseBitsInExclusivePairs)
{
    struct Case {
        // Sent one by one because a combined "?1000;1006h" is rejected, as the filter table shows.
        std::vector<std::string> Modes; // each sent as its own sequence
        int32_t Mouse;
    };
    // ?9 and ?1000 replace each other, and so do ?1006 and ?1015. A reset clears only its own bit:
    // ?9l with ?1000 set leaves 0x0110. Insert mode and cursor visibility leave the mouse bits
    // alone.
    const Case cases[] = {
        {{"?9h"}, 0x0001},
        {{"?1000h"}, 0x0010},
        {{"?1000h", "?9h"}, 0x0001},
        {{"?9h", "?1000h"}, 0x0010},
        {{"?1000h", "?1006h"}, 0x0110},
        {{"?1000h", "?1015h"}, 0x1010},
        {{"?9h", "?1006h", "?1015h"}, 0x1001},
        {{"?1015h", "?1006h"}, 0x0100},
        {{"?1000h", "?1006h", "?1000l"}, 0x0100},
        {{"?1000h", "?1006h", "?9l"}, 0x0110},
        {{"?9h", "?1015h", "?1015l"}, 0x0001},
        {{"?9h", "?1006h", "?1015l"}, 0x0101},
        {{"?9h", "4h", "?25l"}, 0x0001},
    };
    for (const auto& c : cases) {
        std::string all;
        for (const auto& m : c.Modes)
            all += m + " ";
        SCOPED_TRACE(all);
        TTermRig t;
        for (const auto& m : c.Modes)
            EXPECT_EQ(t.Interpret(kCsi + m), "");
        EXPECT_EQ(t.Term.MouseMode, c.Mouse);
    }
}

TEST(VtModes, SwitchInsertModeAndCursorVisibility)
{
    TTermRig t;
    EXPECT_EQ(t.Interpret(kCsi + "4h"), "");
    EXPECT_TRUE(t.Term.Cursor.InsertMode);
    EXPECT_EQ(t.Interpret(kCsi + "?25l"), "");
    EXPECT_FALSE(t.Term.Cursor.CursorOn);
    EXPECT_EQ(t.Interpret(kCsi + "4l" + kCsi + "?25h"), "");
    EXPECT_FALSE(t.Term.Cursor.InsertMode);
    EXPECT_TRUE(t.Term.Cursor.CursorOn);
    // Unknown or misformed modes: insert mode with "?", cursor visibility without it, a space
    // inside, an unlisted mode, two fields, and "04h", which is rejected even though the parameter
    // reader reads "007" as 7.
    for (const char* bad : {"?4h", "25h", "?1000 h", "?1001h", "04h", "?25;4l"}) {
        SCOPED_TRACE(bad);
        // Each rejected mode comes back whole.
        EXPECT_EQ(t.Interpret(kCsi + bad), kCsi + bad);
        EXPECT_EQ(t.Term.MouseMode, 0);
    }
    // The rejected forms left both flags as the accepted sequences set them.
    EXPECT_FALSE(t.Term.Cursor.InsertMode);
    EXPECT_TRUE(t.Term.Cursor.CursorOn);
}

// --- cursor-position report

// Whether the report may go out (online, no paste) is the host's to decide.
TEST(VtReport, GivesTheCursorCell)
{
    struct Case {
        const char* Name;
        int32_t Col;
        std::string Sent;
    };
    // The report is ESC [ row ; column R. A pending wrap is reported as column 81, not folded to
    // 80.
    const Case cases[] = {
        {"in the row", 7, "\x1b[3;7R"},
        {"wrap pending", 81, "\x1b[3;81R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTermRig t;
        t.Goto(c.Col, 3);
        // The request itself is executed, so nothing is handed back for display.
        EXPECT_EQ(t.Interpret(kCsi + "6n"), "");
        EXPECT_FALSE(t.Term.Vt.InEscape);
        // The report reaches the host through the rig's outgoing bytes, not through the
        // handed-back text.
        EXPECT_EQ(Visible(t.Sent()), Visible(c.Sent));
    }
}

// --- save and restore

TEST(VtSaveRestore, OneSaveServesOneRestore)
{
    TTermRig t;
    t.Term.Attr = {5, 2, kStyleBold, true, false};
    // Column 81 leaves a wrap pending when the save is made.
    t.Goto(81, 6); // a wrap is pending
    t.Term.Cursor.InsertMode = false;
    EXPECT_EQ(t.Interpret(kEsc + "7"), "");
    // Attributes, insert mode and position are all changed before restoring, so the checks show
    // what the restore brings back.
    t.Term.Attr = TTextAttr{};
    t.Term.Cursor.InsertMode = true;
    t.Goto(10, 20);
    EXPECT_EQ(t.Interpret(kEsc + "8"), "");
    // The saved column 81 comes back as 80; the pending wrap is not restored.
    EXPECT_EQ(t.Term.Cursor.CurCol, 80);
    EXPECT_EQ(t.Term.Cursor.CurRow, 6);
    EXPECT_EQ(t.Term.Attr.FgIndex, 5);
    EXPECT_EQ(t.Term.Attr.BgIndex, 2);
    EXPECT_EQ(t.Term.Attr.TextStyle, kStyleBold);
    EXPECT_TRUE(t.Term.Attr.DimAttr);
    EXPECT_TRUE(t.Term.Cursor.InsertMode); // not part of the save

    // A second restore with no new save must leave the cursor and attributes untouched.
    t.Goto(10, 20);
    t.Term.Attr = TTextAttr{};
    EXPECT_EQ(t.Interpret(kEsc + "8"), "");
    EXPECT_EQ(t.Term.Cursor.CurCol, 10);
    EXPECT_EQ(t.Term.Cursor.CurRow, 20);
    // 7 is what the default-constructed TTextAttr assigned above holds, so this shows that the
    // restore did not bring the saved colour back.
    EXPECT_EQ(t.Term.Attr.FgIndex, 7);
}

TEST(VtSaveRestore, RestoreWithoutSaveChangesNothing)
{
    TTermRig t;
    // Reverse is set so that a restore falling back to defaults would show here.
    t.Term.Attr = {5, 2, kStyleBold, true, true};
    t.Goto(33, 4);
    // With no save made, ESC 8 is still accepted, so nothing comes back, and it moves nothing.
    EXPECT_EQ(t.Interpret(kEsc + "8"), "");
    EXPECT_EQ(t.Term.Cursor.CurCol, 33);
    EXPECT_EQ(t.Term.Cursor.CurRow, 4);
    EXPECT_EQ(t.Term.Attr.FgIndex, 5);
    EXPECT_TRUE(t.Term.Attr.ReverseAttr);
}

// --- index, next line, reverse index

TEST(VtIndex, MovesOrScrollsTheRegionAtItsMargins)
{
    struct Case {
        const char* Name;
        std::string Seq;
        int32_t Col, Row;
        int32_t WantCol, WantRow;
        std::string Column1;
    };
    // The first column of each row as LetterRows sets it, one letter per row from A on row 1 to X
    // on row 24.
    const std::string still = "ABCDEFGHIJKLMNOPQRSTUVWX";
    // Rows 5..19 now hold F..T, row 20 is blank, and the rows outside 5..20 are unmoved.
    const std::string up = "ABCDFGHIJKLMNOPQRST.UVWX";   // region 5..20 one row up
    // Row 5 is blank and rows 6..20 hold E..S.
    const std::string down = "ABCD.EFGHIJKLMNOPQRSUVWX"; // region 5..20 one row down
    // At the bottom margin IND and NEL scroll the region up, and IND below the region scrolls it
    // too while the cursor stays on row 22. At the top margin RI scrolls the region down, and so
    // does RI above it. Anywhere else the cursor moves one row; NEL also goes to column 1.
    const Case cases[] = {
        {"IND inside", kEsc + "D", 7, 10, 7, 11, still},
        {"IND on the bottom margin", kEsc + "D", 7, 20, 7, 20, up},
        {"IND below the region", kEsc + "D", 7, 22, 7, 22, up},
        {"IND above the region", kEsc + "D", 7, 2, 7, 3, still},
        {"NEL inside", kEsc + "E", 7, 10, 1, 11, still},
        {"NEL on the bottom margin", kEsc + "E", 7, 20, 1, 20, up},
        {"RI inside", kEsc + "M", 7, 10, 7, 9, still},
        {"RI on the top margin", kEsc + "M", 7, 5, 7, 5, down},
        {"RI above the region", kEsc + "M", 7, 2, 7, 2, down},
        {"RI below the region", kEsc + "M", 7, 22, 7, 21, still},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTermRig t;
        t.LetterRows();
        t.Region(5, 20);
        t.Goto(c.Col, c.Row);
        EXPECT_EQ(t.Interpret(c.Seq), "");
        EXPECT_EQ(t.Term.Cursor.CurCol, c.WantCol);
        EXPECT_EQ(t.Term.Cursor.CurRow, c.WantRow);
        EXPECT_EQ(t.FirstColumn(), c.Column1);
    }
}

// --- insert and delete: one move of min(n, span) against n single moves

struct TwoTerminals {
    // Receives the sequence under test.
    TTermRig Fast;
    // Driven by the single-step scroll and shift primitives to build the expected picture.
    TTermRig Slow;
    TwoTerminals()
    {
        // Both terminals start from the same pattern, so any difference comes from the operations.
        Fast.Pattern();
        Slow.Pattern();
    }
    void ExpectSame()
    {
        // Compares the rendered pixels as well as the text copy, so the two paths must agree on
        // both.
        EXPECT_TRUE(Fast.Term.Image1 == Slow.Term.Image1) << "pixels differ";
        for (int32_t r = 1; r <= 24; ++r)
            EXPECT_EQ(Fast.Row(r), Slow.Row(r)) << "row " << r;
    }
};

TEST(VtInsertDelete, OneMoveGivesThePictureOfRepeatedSingleMoves)
{
    struct Case {
        char Final;
        int32_t Top, Bottom, Col, Row;
        // int64_t, so that INT32_MAX counts and the loops over them stay in range.
        int64_t Count;
    };
    // Counts on each side of 16, 24 and 80, plus 0 and INT32_MAX.
    const std::vector<int64_t> counts = {0, 1, 2, 3, 7, 15, 16, 17, 23, 24, 25, 79, 80, 81, 2147483647};
    std::vector<Case> cases;
    // L and M at column 30 over six region and row pairs, including the first and last row of a
    // region and the two-row region 23..24.
    for (char f : {'L', 'M'})
        for (auto [top, bottom, row] : {std::array{1, 24, 1}, std::array{1, 24, 9}, std::array{5, 20, 5},
                                         std::array{5, 20, 12}, std::array{5, 20, 20}, std::array{23, 24, 24}})
            for (int64_t n : counts)
                cases.push_back({f, top, bottom, 30, row, n});
    // P and @ on row 7 with the full-screen region, from column 1 through column 80 and the
    // pending-wrap column 81.
    for (char f : {'P', '@'})
        for (int32_t col : {1, 10, 79, 80, 81})
            for (int64_t n : counts)
                cases.push_back({f, 1, 24, col, 7, n});

    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.Final) + " count " + std::to_string(c.Count) + " region " +
                     std::to_string(c.Top) + ".." + std::to_string(c.Bottom) + " at (" + std::to_string(c.Col) +
                     ", " + std::to_string(c.Row) + ")");
        TwoTerminals two;
        for (TTermRig* t : {&two.Fast, &two.Slow}) {
            t->Region(c.Top, c.Bottom);
            t->Goto(c.Col, c.Row);
        }
        // The whole count goes in as one sequence and must be executed.
        EXPECT_EQ(two.Fast.Interpret(kCsi + std::to_string(c.Count) + c.Final), "");

        // The single moves, repeated as often as they can still change the picture.
        const int64_t n = c.Count == 0 ? 1 : c.Count;
        TTerminal& s = two.Slow.Term;
        if (c.Final == 'L' || c.Final == 'M') {
            // Each step scrolls columns 1..80 from the cursor row to the bottom margin by one row.
            // At most 24 steps are taken because no span has more than 24 rows; with region 5..20
            // and the cursor on row 12, any count of 9 or more already leaves rows 12..20 blank.
            for (int64_t i = 0; i < std::min<int64_t>(n, 24); ++i)
                s.ScrollTextRect(1, c.Row, 80, c.Bottom, c.Final == 'L' ? -1 : +1);
        } else {
            // Each step shifts the cells from the cursor column to column 80 by one place, right
            // for @ and left for P. At most 80 steps, because a row has 80 cells.
            for (int64_t i = 0; i < std::min<int64_t>(n, 80); ++i)
                s.ShiftTextLine(c.Col, 80, c.Row, c.Final == '@' ? +1 : -1);
        }
        two.ExpectSame();
        // Inserting and deleting never move the cursor.
        EXPECT_EQ(two.Fast.Term.Cursor.CurCol, c.Col);
        EXPECT_EQ(two.Fast.Term.Cursor.CurRow, c.Row);
    }
}

TEST(VtInsertDelete, LinesOutsideTheRegionChangeNothing)
{
    // Rows 2 and 22 lie above and below the region 5..20 set below.
    for (int32_t row : {2, 22}) {
        for (const char* seq : {"3L", "3M", "2147483647L"}) {
            SCOPED_TRACE(std::string(seq) + " at row " + std::to_string(row));
            TwoTerminals two;
            two.Fast.Region(5, 20);
            two.Fast.Goto(10, row);
            // L and M are still accepted there. The trailing "ab" is only handed back, and the
            // picture must stay the same as the untouched Slow terminal's.
            EXPECT_EQ(two.Fast.Interpret(kCsi + seq + "ab"), "ab");
            two.ExpectSame();
        }
    }
}

// --- the whole receive road: what a rejected or executed sequence leaves on the screen

TEST(VtRoad, SequencesReachTheScreenAsTheyShould)
{
    struct Case {
        const char* Name;
        std::string In;
        // Compared as a prefix, so the trailing blank shows where the written text stops.
        std::string Row1; // the start of row 1
        // Expected cursor column; every case must end on row 1.
        int32_t Col;
    };
    // In the CR case, ESC [ 1 CR is rejected and handed back. The ESC leaves no cell, "[" and "1"
    // print in columns 1 and 2, the CR returns to column 1, and Z overwrites "[", leaving the
    // cursor at column 2. Insert mode pushes "cdef" right. 2P at column 2 deletes "bc", 2@ opens
    // two blanks, and a huge P blanks the rest of the row.
    const Case cases[] = {
        {"position then overwrite", "abc" + kCsi + "1;2HX", "aXc ", 3},
        {"a CR ends a sequence and still acts", kCsi + "1\rZ", "Z1 ", 2},
        {"an ESC ends a sequence; what follows is text", kCsi + "1" + kCsi + "2J", "[1[2J ", 6},
        {"insert mode", "abcdef" + kCsi + "1;3H" + kCsi + "4hXY", "abXYcdef ", 5},
        {"insert mode ended", "abcdef" + kCsi + "1;3H" + kCsi + "4h" + kCsi + "4lXY", "abXYef ", 5},
        {"delete characters", "abcdef" + kCsi + "1;2H" + kCsi + "2P", "adef ", 2},
        {"insert characters", "abcdef" + kCsi + "1;2H" + kCsi + "2@", "a  bcdef ", 2},
        {"huge delete", "abcdef" + kCsi + "1;2H" + kCsi + "2147483647P", "a    ", 2},
        {"rejected x", kEsc + "xy", "xy ", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTermRig t;
        // Each byte goes through Feed, the whole receive path, so handed-back bytes are drawn as
        // text.
        for (unsigned char b : c.In)
            t.Term.Feed(b);
        EXPECT_EQ(t.Row(1).substr(0, c.Row1.size()), c.Row1);
        EXPECT_EQ(t.Term.Cursor.CurCol, c.Col);
        EXPECT_EQ(t.Term.Cursor.CurRow, 1);
    }
}

// --- random streams: nothing vanishes, the state stays in its ranges

TEST(VtRandom, EveryByteComesBackOrBelongsToAnExecutedSequence)
{
    TTermRig t;
    // Mostly well-formed sequences with random parameters, mixed with
    // random bytes that cut into them.
    uint32_t seed = 2024;
    // One linear congruential step, taking the state from bit 8 upward modulo Range. The fixed
    // seed makes the stream the same on every run.
    auto next = [&seed](uint32_t Range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % Range;
    };
    // CSI finals, including the report request and the mode and region finals.
    const std::string finals = "ABCDHfJKLMPX@mnrhl";
    // ESC finals. "x" is rejected, and "[" turns the sequence into a CSI that the next byte
    // continues.
    const std::string escFinals = "78DEMx[";
    const char* const modes[] = {"4", "?9", "?1000", "?1006", "?1015", "?25"};
    std::string stream;
    // Out of ten draws, six build a general CSI, one a mode sequence, one an ESC sequence and two
    // a burst of random bytes.
    while (stream.size() < 400000) {
        const uint32_t kind = next(10);
        if (kind < 6) {
            stream += kCsi;
            // A quarter of the CSIs get "?", which most finals reject.
            if (next(4) == 0)
                stream += "?";
            const uint32_t fields = next(4);
            for (uint32_t f = 0; f < fields; ++f) {
                if (f)
                    stream += ";";
                // One field in eight is INT32_MAX; the rest are 0..29.
                stream += next(8) == 0 ? "2147483647" : std::to_string(next(30));
            }
            stream += finals[next(static_cast<uint32_t>(finals.size()))];
        } else if (kind == 6) {
            stream += kCsi + modes[next(6)] + (next(2) ? "h" : "l");
        } else if (kind == 7) {
            stream += kEsc + escFinals[next(static_cast<uint32_t>(escFinals.size()))];
        } else {
            // Zero to five bytes of any value, ESC and NUL included, that can cut into or start
            // sequences.
            for (uint32_t k = next(6); k > 0; --k)
                stream += static_cast<char>(next(256));
        }
    }
    std::string held; // the bytes of the sequence being collected
    // Every sum of one of {0, ?9 bit, ?1000 bit} with one of {0, ?1006 bit, ?1015 bit}, the only
    // values the exclusive pairs can produce.
    const int32_t allowedMouse[] = {0, 1, 16, 256, 257, 272, 4096, 4097, 4112};
    for (unsigned char b : stream) {
        // Read before the byte, to tell a byte that ends a sequence from one that was never inside
        // one.
        const bool wasCollecting = t.Term.Vt.InEscape;
        // The handed-back bytes, read from Handed only when VTInterpret reports that there are
        // some.
        const std::string out = t.Term.Vt.VTInterpret(b) ? std::string(t.Term.Vt.Handed.View()) : "";
        // Still collecting: nothing may come back yet, and the collected run never exceeds 250
        // bytes.
        if (t.Term.Vt.InEscape) {
            ASSERT_EQ(out, "");
            held += static_cast<char>(b);
            ASSERT_LE(held.size(), 250u);
        } else if (!wasCollecting && b != 27) {
            // A byte outside any sequence comes back alone, unchanged.
            ASSERT_EQ(out, std::string(1, static_cast<char>(b)));
        } else {
            // Collection just ended with this byte, so it is added before the run is compared.
            held += static_cast<char>(b);
            // Executed: nothing comes back; rejected: all of it, ESC first.
            ASSERT_TRUE(out.empty() || out == held) << Visible(held) << " gave " << Visible(out);
            // Every collected run began with the ESC that started it.
            ASSERT_EQ(held[0], '\x1b');
            held.clear();
        }
        const TCursorState& c = t.Term.Cursor;
        // The cursor stays within the 80 by 24 screen, and the region keeps at least two rows.
        ASSERT_TRUE(c.CurCol >= 1 && c.CurCol <= 80 && c.CurRow >= 1 && c.CurRow <= 24);
        ASSERT_TRUE(c.ScrollTop >= 1 && c.ScrollTop < c.ScrollBottom && c.ScrollBottom <= 24);
        ASSERT_NE(std::find(std::begin(allowedMouse), std::end(allowedMouse), t.Term.MouseMode),
                  std::end(allowedMouse));
        // Colour indices stay within 0..7, so forms such as 38;5;196 never store their large
        // values.
        ASSERT_TRUE(t.Term.Attr.FgIndex >= 0 && t.Term.Attr.FgIndex <= 7);
        ASSERT_TRUE(t.Term.Attr.BgIndex >= 0 && t.Term.Attr.BgIndex <= 7);
        t.Drain();
    }
}

} // namespace
