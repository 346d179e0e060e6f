// Character output: the deferred wrap, the scroll region, the C0 controls,
// insert mode, the bell count and the log file.

#include "support/file_text.h"
#include "support/temp_folder.h"
#include "support/terminal_rig.h"

#include <cerrno>
#include <cstring>

namespace {

// The text prefilled in row R: its label and then a pattern to column 80.
std::string Line(int R)
{
    // The label fills columns 1 to 3: for R = 3, "103" drops its first digit to give "R03". The
    // loop then fills columns 4 to 80 with 'a' + (R + c) % 26, so for R = 3 column 4 holds 'h'.
    // The string is kScreenCols long, and no two rows read alike.
    std::string s = "R" + std::to_string(100 + R).substr(1);
    for (int c = 4; c <= kScreenCols; ++c)
        s += static_cast<char>('a' + (R + c) % 26);
    return s;
}

// Every cell gets its row's own text, so after a scroll the row that now shows Line(n) tells where
// row n went.
void Prefill(TTermRig& R)
{
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenCols; ++c)
            R.Term.DrawCell(c, r, Line(r)[c - 1]);
}

// A row as a scroll leaves it at the bottom of the region: 80 spaces.
const std::string kBlank(80, ' ');

// One scenario: the region, cursor and insert mode are set, Bytes are fed, and then the cursor and
// the listed rows are checked. A column of 81 stands for a wrap that is pending after column 80
// was written.
struct TPutCase {
    const char* Name;
    int Top, Bottom;   // scroll region
    int Col, Row;      // cursor before
    bool Insert;
    std::string Bytes;
    int WantCol, WantRow;
    // Each pair is a 1-based row and its full 80-character text; rows left out are not checked.
    std::vector<std::pair<int, std::string>> WantRows;
};

// Col is 1-based, so With(Line(3), 80, "A") swaps only the last character. The length stays the
// same as long as Text fits.
std::string With(std::string S, int Col, std::string_view Text)
{
    S.replace(static_cast<size_t>(Col - 1), Text.size(), Text);
    return S;
}

const std::vector<TPutCase>& PutCases()
{
    // Worked cases. "AB" at (80,24) writes A and leaves the wrap pending; B then scrolls the whole
    // screen, so row 1 shows Line(2), row 23 the old row 24 ending in A, and row 24 holds B at
    // column 1. Three LFs from row 22 lie below the 5 to 20 region, so they stop at row 24 without
    // scrolling. Insert "XY" at column 10 keeps the first 9 characters, then XY, then characters
    // 10 to 78; the last two fall off. Tab stops fall at 9, 17 and so on.
    static const std::vector<TPutCase> cases = {
        {"A at column 80 leaves a wrap pending", 1, 24, 80, 3, false, "A", 81, 3, {{3, With(Line(3), 80, "A")}}},
        {"a byte after the pending wrap starts the next row", 1, 24, 80, 3, false, "AB", 2, 4,
         {{3, With(Line(3), 80, "A")}, {4, With(Line(4), 1, "B")}}},
        {"CR at the pending wrap returns on the same row", 1, 24, 80, 3, false, "A\r", 1, 3, {}},
        {"wrap on the bottom row scrolls the screen", 1, 24, 80, 24, false, "AB", 2, 24,
         {{1, Line(2)}, {23, With(Line(24), 80, "A")}, {24, "B" + kBlank.substr(1)}}},
        {"LF on the bottom margin scrolls the region only", 5, 20, 7, 20, false, "\n", 7, 20,
         {{4, Line(4)}, {5, Line(6)}, {19, Line(20)}, {20, kBlank}, {21, Line(21)}}},
        {"LF below the region stops at row 24 without scrolling", 5, 20, 7, 22, false, "\n\n\n", 7, 24,
         {{5, Line(5)}, {20, Line(20)}, {24, Line(24)}}},
        {"VT and FF move like LF", 5, 20, 7, 19, false, "\x0b\x0c", 7, 20, {{19, Line(20)}, {20, kBlank}}},
        {"LF keeps the pending wrap", 1, 24, 80, 3, false, "A\nB", 2, 5, {{5, With(Line(5), 1, "B")}}},
        {"BS at column 1 does nothing", 1, 24, 1, 3, false, "\b", 1, 3, {{3, Line(3)}}},
        {"BS from a pending wrap goes to column 80", 1, 24, 80, 3, false, "A\b", 80, 3, {}},
        {"BS erases nothing", 1, 24, 10, 3, false, "\b\b", 8, 3, {{3, Line(3)}}},
        {"HT at column 1 draws 8 spaces", 1, 24, 1, 3, false, "\t", 9, 3, {{3, With(Line(3), 1, "        ")}}},
        {"HT at column 8 draws one space", 1, 24, 8, 3, false, "\t", 9, 3, {{3, With(Line(3), 8, " ")}}},
        {"HT at column 80 leaves the wrap pending", 1, 24, 80, 3, false, "\t", 81, 3, {{3, With(Line(3), 80, " ")}}},
        {"HT at a pending wrap on the bottom row scrolls", 1, 24, 80, 24, false, "A\t", 9, 24,
         {{23, With(Line(24), 80, "A")}, {24, kBlank}}},
        {"HT overwrites in insert mode", 1, 24, 3, 3, true, "\t", 9, 3, {{3, With(Line(3), 3, "      ")}}},
        {"insert mode shifts the rest of the line", 1, 24, 10, 3, true, "XY", 12, 3,
         {{3, Line(3).substr(0, 9) + "XY" + Line(3).substr(9, 69)}}},
        {"insert mode at column 80 overwrites", 1, 24, 80, 3, true, "X", 81, 3, {{3, With(Line(3), 80, "X")}}},
        {"CR returns to column 1", 1, 24, 33, 3, false, "\r", 1, 3, {{3, Line(3)}}},
        {"printable bytes 127 and above show as ?", 1, 24, 1, 3, false, "\x7f\xc8\xff", 4, 3,
         {{3, With(Line(3), 1, "???")}}},
    };
    return cases;
}

TEST(CharOutput, PutCharCases)
{
    for (const auto& c : PutCases()) {
        SCOPED_TRACE(c.Name);
        TTermRig r;
        Prefill(r);
        // The region and cursor are written straight into the fields, so each case starts exactly
        // where it says.
        r.Term.Cursor.ScrollTop = c.Top;
        r.Term.Cursor.ScrollBottom = c.Bottom;
        r.Term.Cursor.CurCol = c.Col;
        r.Term.Cursor.CurRow = c.Row;
        r.Term.Cursor.InsertMode = c.Insert;
        r.Put(c.Bytes);
        EXPECT_EQ(r.Term.Cursor.CurCol, c.WantCol);
        EXPECT_EQ(r.Term.Cursor.CurRow, c.WantRow);
        for (const auto& [row, text] : c.WantRows)
            EXPECT_EQ(r.Row(row), text) << "row " << row;
        // LastChar keeps the raw last byte, controls included. In the '?' case it is 255, not '?'.
        EXPECT_EQ(r.Term.Cursor.LastChar, static_cast<uint8_t>(c.Bytes.back()));
    }
}

TEST(CharOutput, IgnoredControlsChangeOnlyLastChar)
{
    for (int ch = 0; ch < 32; ++ch) {
        // BEL and BS through CR have effects of their own, tested elsewhere; every other C0 byte
        // must be a no-op apart from LastChar.
        if (ch == 7 || (ch >= 8 && ch <= 13))
            continue;
        TTermRig r;
        Prefill(r);
        r.Term.GotoCell(40, 12);
        // Cleared after GotoCell, so any change can only come from PutChar.
        r.Term.Cursor.CursorMoved = false;
        const auto shadow = r.Term.TextShadow;
        const QImage before = r.Term.Image1.copy();
        r.Term.PutChar(static_cast<uint8_t>(ch));
        EXPECT_EQ(r.Term.Cursor.LastChar, ch);
        EXPECT_EQ(r.Term.Cursor.CurCol, 40) << ch;
        EXPECT_EQ(r.Term.Cursor.CurRow, 12) << ch;
        EXPECT_FALSE(r.Term.Cursor.CursorMoved) << ch;
        EXPECT_TRUE(r.Term.TextShadow == shadow) << ch;
        EXPECT_TRUE(r.Term.Image1 == before) << ch;
        EXPECT_EQ(r.Term.BellCount.load(), 0);
    }
}

// Only a change of cell counts. From (5,5), a printed byte, CR, LF and BS all move; BEL and 0x01
// do not.
TEST(CharOutput, CursorMovedOnlyWhenTheCellChanges)
{
    const std::pair<std::string, bool> cases[] = {
        {"A", true}, {"\x07", false}, {"\r", true}, {"\n", true}, {"\b", true}, {"\x01", false},
    };
    for (const auto& [bytes, moved] : cases) {
        TTermRig r;
        r.Term.GotoCell(5, 5);
        r.Term.Cursor.CursorMoved = false;
        r.Put(bytes);
        // The byte is shown as a number, so a failure names the control.
        EXPECT_EQ(r.Term.Cursor.CursorMoved, moved) << static_cast<int>(bytes[0]);
    }
}

TEST(CharOutput, BellCountStopsAtSixteen)
{
    // Pairs of bells sent and count wanted: from 16 on, the count stays at 16.
    const std::pair<int, int> cases[] = {{1, 1}, {15, 15}, {16, 16}, {17, 16}, {20, 16}};
    for (const auto& [bells, want] : cases) {
        TTermRig r;
        r.Put(std::string(static_cast<size_t>(bells), '\x07'));
        EXPECT_EQ(r.Term.BellCount.load(), want) << bells;
        // Host.Bells must match the capped count, so a bell past 16 wakes nothing.
        EXPECT_EQ(r.Host.Bells, want) << "the bell worker is woken for every bell counted, and only then";
    }
}

struct TLogRig : TTermRig {
    // The log opens in binary mode, so CR and LF reach the file unchanged.
    TLogRig()
    {
        Path = Folder.File("screen.log");
        Term.LogFile = std::fopen(Path.c_str(), "wb");
        Term.Logging = true;
    }
    ~TLogRig()
    {
        // Runs before the members are destroyed, so the log is closed before the temporary folder
        // goes.
        Term.StopLogging();
    }
    TTempFolder Folder;
    std::string Path;
};

TEST(CharOutput, LogHoldsDisplayedTextFlushedAfterEachCR)
{
    TLogRig r;
    r.Put("AB");
    // Nothing is written through until a CR flushes the stream.
    EXPECT_EQ(FileText(r.Path), "");
    r.Put("\r");
    EXPECT_EQ(FileText(r.Path), "AB\r");
    r.Put("\n");
    // The LF after the last CR shows up only once StopLogging closes the file, which also clears
    // Logging and LogFile.
    r.Term.StopLogging();
    EXPECT_EQ(FileText(r.Path), "AB\r\n");
    EXPECT_FALSE(r.Term.Logging);
    EXPECT_EQ(r.Term.LogFile, nullptr);
}

TEST(CharOutput, LogTakesPrintableAsciiAndHtLfCrOnly)
{
    TLogRig r;
    std::string want;
    for (int ch = 0; ch < 256; ++ch) {
        // Each of the 256 byte values goes through PutChar once. BEL, BS, VT, FF and bytes from
        // 127 up act on the screen but stay out of the log.
        r.Term.PutChar(static_cast<uint8_t>(ch));
        if ((ch >= 32 && ch <= 126) || ch == 9 || ch == 10 || ch == 13)
            want += static_cast<char>(ch);
    }
    // Stopping flushes the bytes written after the last CR before the file is read.
    r.Term.StopLogging();
    EXPECT_EQ(FileText(r.Path), want);
}

// A failed write stops logging and is reported once, with the system's
// reason; the display goes on.
TEST(CharOutput, LogWriteFailureStopsLoggingAndIsReportedOnce)
{
    struct TCase {
        const char* Name;
        const char* Path;
        const char* Mode;
        int Errno;
    };
    // A full device fails at the flush after CR; a stream opened for reading
    // fails at the first byte.
    const TCase cases[] = {{"flush fails", "/dev/full", "wb", ENOSPC}, {"write fails", "/dev/null", "rb", EBADF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTermRig r;
        r.Term.LogFile = std::fopen(c.Path, c.Mode);
        ASSERT_NE(r.Term.LogFile, nullptr);
        r.Term.Logging = true;
        // The display keeps working after the failure: the rows still show AB and CD.
        r.Put("AB\r\nCD");
        EXPECT_FALSE(r.Term.Logging);
        EXPECT_EQ(r.Term.LogFile, nullptr);
        EXPECT_EQ(r.Trimmed(1), "AB");
        EXPECT_EQ(r.Trimmed(2), "CD");
        // The failure comes back only as an errno in LogWriteErrors, never as a general message.
        EXPECT_TRUE(r.Host.Messages.empty());
        ASSERT_EQ(r.Host.LogWriteErrors.size(), 1u);
        EXPECT_EQ(r.Host.LogWriteErrors[0], c.Errno) << std::strerror(r.Host.LogWriteErrors[0]);
        // A later CR finds logging off, so no second error is reported.
        r.Put("EF\r\n");
        EXPECT_EQ(r.Host.LogWriteErrors.size(), 1u) << "reported once";
    }
}

TEST(CharOutput, ShowTextPutsEveryByte)
{
    TTermRig r;
    // An empty view draws nothing and leaves the cursor at column 1.
    r.Term.ShowText("");
    EXPECT_EQ(r.Term.Cursor.CurCol, 1);
    // The explicit length keeps the NUL. PutChar ignores it as a control, so the row reads "ab".
    r.Term.ShowText(std::string_view("a\0b", 3));
    EXPECT_EQ(r.Trimmed(1), "ab");
    EXPECT_EQ(r.Term.Cursor.LastChar, 'b');
}

} // namespace
