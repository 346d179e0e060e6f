/*
 * Checks the graphics command interpreter through TGfxRig. A command is a DLE, then text, then a
 * CR. Gfx.GfxInterpret takes one byte at a time and returns what is to be shown, and the rig's
 * Command and Feed drive it. The tests compare the shown text, the pixels on the rig's layer, the
 * pen state, the collected diagnostic lines and the reply sent to the host. Executed commands show
 * nothing and drop the LFs that follow their CR. Rejected commands come back byte for byte and
 * draw nothing. Parameterized suites cover spellings, malformed text and number tokens. The
 * remaining tests check the 250-byte limit, diagnostics, the size reply, and that extreme or
 * random numbers finish.
 */
#include "terminal/graphics_rig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

// The byte that opens a command: GfxInterpret holds it back, together with the bytes after it up
// to the CR, instead of passing them on.
const std::string DLE = "\x10";

struct TPoint {
    int X, Y;
};

// Commands that execute: nothing is displayed, the given pixels are drawn.
struct TExecCase {
    // Becomes the suffix of the generated test name.
    const char* Name;
    std::string Text; // between DLE and CR
    std::vector<TPoint> Drawn;
};

class GfxExecutes : public testing::TestWithParam<TExecCase> {};

TEST_P(GfxExecutes, DrawsAndShowsNothing)
{
    const TExecCase& c = GetParam();
    // Each case starts on a fresh rig, so Drawn must list every red pixel the command leaves; the
    // count check below catches any extra one.
    TGfxRig rig;
    EXPECT_EQ(rig.Command(c.Text), "");
    for (const TPoint p : c.Drawn)
        EXPECT_EQ(rig.At(p.X, p.Y), kRed) << p.X << "," << p.Y;
    EXPECT_EQ(rig.Count(kRed), static_cast<int>(c.Drawn.size()));
    // Visible is set once a command executes, even one that draws nothing, such as CLEAR or ?.
    EXPECT_TRUE(rig.Gfx.Visible);
}

// Worked cases: in MinusEndsKeyword, L-5,-5,2,2 reads as L with -5 -5 2 2, and the line from
// (-5,-5) to (2,2) is clipped to its three pixels on the layer. In Truncation, 1.9,2.9,3.9,2
// become 1,2,3,2. MoveToThenDrawTo puts two commands in one text, because Command adds the outer
// DLE and CR.
INSTANTIATE_TEST_SUITE_P(
    Spellings, GfxExecutes,
    testing::Values(
        TExecCase{"Word", "PLOT 10,20", {{10, 20}}},
        TExecCase{"LowerLetter", "p 10 20", {{10, 20}}},
        TExecCase{"LowerWordSemicolons", "plot;10;20", {{10, 20}}},
        TExecCase{"MixedCase", "pLoT\t10\t20", {{10, 20}}},
        TExecCase{"SeparatorsEverywhere", "  ,;LINE ,; 1 2 3 4  ", {{1, 2}, {2, 3}, {3, 4}}},
        TExecCase{"MinusEndsKeyword", "L-5,-5,2,2", {{0, 0}, {1, 1}, {2, 2}}},
        TExecCase{"PlusEndsKeyword", "LINE+10 20 12 20", {{10, 20}, {11, 20}, {12, 20}}},
        TExecCase{"Truncation", "LINE 1.9,2.9,3.9,2", {{1, 2}, {2, 2}, {3, 2}}},
        TExecCase{"NegativeTruncatesUp", "PLOT -0.9 5", {{0, 5}}},
        TExecCase{"Exponent", "P 1e1 2E0", {{10, 2}}},
        TExecCase{"ExtraNumbersIgnored", "PLOT 3 4 5 6 x", {{3, 4}}},
        TExecCase{"DleInsideSeparates", "PLOT 1\x10" "2", {{1, 2}}},
        TExecCase{"MoveToThenDrawTo", "M 4 4\r\x10" "D 6 4", {{4, 4}, {5, 4}, {6, 4}}},
        TExecCase{"Clear", "CLEAR 0,0,10,10,99", {}},
        TExecCase{"SizeQuery", "?", {}},
        TExecCase{"SizeQueryWithNumber", "? 5", {}}),
    [](const testing::TestParamInfo<TExecCase>& i) { return std::string(i.param.Name); });

// Every byte below 33 separates; DEL (127) does not.
TEST(GfxInterpret, ControlBytesAreSeparatorsButDelIsNot)
{
    TGfxRig rig;
    // Bytes 1 and 2 split PLOT, 7 and 8 just as spaces would.
    EXPECT_EQ(rig.Command("PLOT\x01" "7\x02" "8"), "");
    EXPECT_EQ(rig.At(7, 8), kRed);
    // DEL glued between 7 and 8 makes a token that is no number, so the whole command, with its
    // DLE and CR, is echoed.
    const std::string del = "PLOT 7\x7f" "8";
    EXPECT_EQ(rig.Command(del), DLE + del + "\r");
}

// Commands that cannot be executed come back whole and draw nothing.
struct TRejectCase {
    const char* Name;
    std::string Text;
};

class GfxRejects : public testing::TestWithParam<TRejectCase> {};

TEST_P(GfxRejects, ComeBackWholeWithFailLine)
{
    const TRejectCase& c = GetParam();
    TGfxRig rig;
    // Turns on the PASS/FAIL lines that DiagText collects.
    rig.Host.DiagLines = true;
    EXPECT_EQ(rig.Command(c.Text), DLE + c.Text + "\r");
    EXPECT_EQ(rig.DiagText(), "FAIL: <DLE>" + c.Text + "\n");
    // 640 by 384 is the default rig's layer. Every pixel still black shows that the rejected
    // command drew nothing.
    EXPECT_EQ(rig.Count(kBlack), 640 * 384);
    EXPECT_FALSE(rig.Gfx.Visible);
    // No LF is swallowed after a reject, and the next command works.
    EXPECT_EQ(rig.Feed("\n"), "\n");
    EXPECT_EQ(rig.Command("P 1 1"), "");
    EXPECT_EQ(rig.At(1, 1), kRed);
}

// QueryGlued fails because ? must stand apart from its number. SignFirst puts a number where the
// keyword belongs. WordTooLong and AbbreviatedWord show that only a full word or its single letter
// is accepted. In HighByteKeyword, byte 0xe9 is at least 33, so it is no separator and joins the
// word.
INSTANTIATE_TEST_SUITE_P(
    Malformed, GfxRejects,
    testing::Values(
        TRejectCase{"Empty", ""},
        TRejectCase{"OnlySeparators", "  ,; ;, "},
        TRejectCase{"NumberMissing", "LINE 1,2,3"},
        TRejectCase{"NotANumber", "LINE 1,2,x,4"},
        TRejectCase{"UnknownWord", "CIRCLE 1 2 3"},
        TRejectCase{"UnknownLetter", "B 1 2"},
        TRejectCase{"WordWithoutNumbers", "PLOT"},
        TRejectCase{"LetterWithoutNumbers", "p"},
        TRejectCase{"QueryGlued", "?5"},
        TRejectCase{"SignFirst", "-5 3"},
        TRejectCase{"WordTooLong", "LINES 1 2 3 4"},
        TRejectCase{"AbbreviatedWord", "PL 1 2"},
        TRejectCase{"SignInsideNumber", "PLOT 1-2 3"},
        TRejectCase{"HighByteKeyword", "PLOT\xe9 1 2"}),
    [](const testing::TestParamInfo<TRejectCase>& i) { return std::string(i.param.Name); });

// Numbers are read the same in every locale, truncated toward zero, and
// anything that does not truncate to a 32-bit value is refused.
struct TNumberCase {
    const char* Token;
    bool Ok;
    int32_t Value;
};

class GfxNumbers : public testing::TestWithParam<TNumberCase> {};

TEST_P(GfxNumbers, ReadOrRefused)
{
    const TNumberCase& c = GetParam();
    TGfxRig rig;
    // The token under test becomes MOVETO's X. Y is a fixed 7, so PenY shows that the rest of the
    // command was read.
    const std::string text = std::string("MOVETO ") + c.Token + " 7";
    const std::string shown = rig.Command(text);
    if (c.Ok) {
        EXPECT_EQ(shown, "");
        EXPECT_EQ(rig.Gfx.PenX, c.Value);
        EXPECT_EQ(rig.Gfx.PenY, 7);
    } else {
        EXPECT_EQ(shown, DLE + text + "\r");
        // A refused command leaves the pen at its starting 0.
        EXPECT_EQ(rig.Gfx.PenX, 0);
    }
}

// 1e-400 underflows to 0 and is accepted, while 1e400 is refused. 2147483647.99 truncates to
// INT_MAX and is kept, but 2147483648 is one past it and refused. Hex, inf, nan and doubled signs
// are never read as numbers.
INSTANTIATE_TEST_SUITE_P(
    Tokens, GfxNumbers,
    testing::Values(
        TNumberCase{"12", true, 12}, TNumberCase{"-12", true, -12}, TNumberCase{"+12", true, 12},
        TNumberCase{"1.9", true, 1}, TNumberCase{"-1.9", true, -1}, TNumberCase{".5", true, 0},
        TNumberCase{"5.", true, 5}, TNumberCase{"1e1", true, 10}, TNumberCase{"1E+2", true, 100},
        TNumberCase{"25e-1", true, 2}, TNumberCase{"007", true, 7}, TNumberCase{"1e-400", true, 0},
        TNumberCase{"-0.00001e-99999", true, 0}, TNumberCase{"2147483647", true, INT_MAX},
        TNumberCase{"2147483647.99", true, INT_MAX}, TNumberCase{"-2147483648", true, INT_MIN},
        TNumberCase{"-2147483648.9", true, INT_MIN}, TNumberCase{"2147483648", false, 0},
        TNumberCase{"-2147483649", false, 0}, TNumberCase{"1e10", false, 0}, TNumberCase{"1e400", false, 0},
        TNumberCase{"99999999999999999999", false, 0}, TNumberCase{"inf", false, 0},
        TNumberCase{"-inf", false, 0}, TNumberCase{"infinity", false, 0}, TNumberCase{"nan", false, 0},
        TNumberCase{"+-5", false, 0}, TNumberCase{"++5", false, 0}, TNumberCase{"+", false, 0},
        TNumberCase{"0x10", false, 0}, TNumberCase{"1e", false, 0}, TNumberCase{".", false, 0},
        TNumberCase{"1.2.3", false, 0}, TNumberCase{"1e1.5", false, 0}, TNumberCase{"$10", false, 0}));

TEST(GfxInterpret, BytesOutsideACommandPassUnchanged)
{
    TGfxRig rig;
    // Without a DLE the interpreter stays idle, so each of the other 255 byte values comes
    // straight back as itself. Byte 16 is skipped because it would open a command.
    for (int b = 0; b < 256; ++b)
        if (b != 16) {
            EXPECT_EQ(std::string(rig.Gfx.GfxInterpret(static_cast<uint8_t>(b)).View()), std::string(1, static_cast<char>(b)));
        }
}

TEST(GfxInterpret, LineFeedsAfterAnExecutedCommandAreDropped)
{
    TGfxRig rig;
    // The three LFs after the CR are dropped, but the LF after X passes, since X ended the run. In
    // the second feed the extra CR ends the run, so the LF after it is shown too.
    EXPECT_EQ(rig.Feed(DLE + "PLOT 10,20\r\n\n\nX\n"), "X\n");
    EXPECT_EQ(rig.At(10, 20), kRed);
    EXPECT_EQ(rig.Feed(DLE + "P 1 1\r\r\n"), "\r\n");
}

TEST(GfxInterpret, DiagnosticsShowTheCommandAsReceived)
{
    TGfxRig rig;
    rig.Host.DiagLines = true;
    // The inner DLE acts as a separator. The diagnostic writes it as the raw byte, and only the
    // leading DLE as <DLE>.
    rig.Feed(DLE + "PLOT 1" + DLE + "2\r");
    rig.Command("?");
    rig.Command("x");
    EXPECT_EQ(rig.DiagText(), "PASS: <DLE>PLOT 1\x10" "2\nPASS: <DLE>?\nFAIL: <DLE>x\n");
    const std::string before = rig.DiagText();
    // With DiagLines off, neither a pass nor a fail adds a line.
    rig.Host.DiagLines = false;
    rig.Command("P 2 2");
    rig.Command("x");
    EXPECT_EQ(rig.DiagText(), before);
}

TEST(GfxInterpret, The251stByteRejectsAtOnce)
{
    TGfxRig rig;
    rig.Host.DiagLines = true;
    // DLE plus 249 bytes fills the 250 held bytes. The 251st, B, is passed out with everything
    // held, while the fail line shows the held bytes without B.
    const std::string body(249, 'A');
    EXPECT_EQ(rig.Feed(DLE + body), "");
    EXPECT_EQ(rig.Feed("B"), DLE + body + "B");
    EXPECT_EQ(rig.DiagText(), "FAIL: <DLE>" + body + "\n");
    // After the overflow the interpreter is idle again and swallows no LF.
    EXPECT_EQ(rig.Feed("Z\n"), "Z\n");
    // Even when the 251st byte is the CR of a valid command.
    const std::string plot = "PLOT 1 2" + std::string(241, ' ');
    EXPECT_EQ(rig.Feed(DLE + plot + "\r"), DLE + plot + "\r");
    // 250 bytes with the CR still execute.
    const std::string fits = "PLOT 1 2" + std::string(240, ' ');
    EXPECT_EQ(rig.Feed(DLE + fits + "\r"), "");
    EXPECT_EQ(rig.At(1, 2), kRed);
}

TEST(GfxInterpret, ArcAnglesAreTruncatedToWholeDegrees)
{
    TGfxRig byCommand, direct;
    // 90.7 reaches GfxArc as 90, so both layers match. The count check keeps two empty layers from
    // passing.
    EXPECT_EQ(byCommand.Command("ARC 0 0 100 100 0 90.7"), "");
    direct.Gfx.GfxArc(0, 0, 100, 100, 0, 90);
    EXPECT_EQ(byCommand.Layer, direct.Layer);
    EXPECT_GT(direct.Count(kRed), 50);
}

TEST(GfxInterpret, InkAndScrollReachThePrimitives)
{
    TGfxRig rig;
    // 300 clamps to 255, -5 to 0 and 128 stays, giving 0x8000FF with blue in the high byte. The
    // width is kept as given.
    EXPECT_EQ(rig.Command("ink 300 -5 128 3"), "");
    EXPECT_EQ(rig.Gfx.PenColor, 0x8000FF);
    EXPECT_EQ(rig.Gfx.PenWidth, 3);
    EXPECT_EQ(rig.Command("I 0 255 0 1"), "");
    EXPECT_EQ(rig.Command("PLOT 0 0"), "");
    // The green pixel at (0,0) moves by (3,2), and its old place turns black.
    EXPECT_EQ(rig.Command("scroll 0 0 9 9 3 2"), "");
    EXPECT_EQ(rig.At(3, 2), kGreen);
    EXPECT_EQ(rig.At(0, 0), kBlack);
    // The fill spreads from black over everything that is not green, so the whole layer ends
    // green.
    EXPECT_EQ(rig.Command("F 5 5"), "");
    EXPECT_EQ(rig.Count(kGreen), 640 * 384);
    EXPECT_EQ(rig.Command("C 0 0 639 383"), "");
    EXPECT_EQ(rig.Count(kBlack), 640 * 384);
}

// Whether a reply may go out (online, no paste) is the host's to decide.
struct TReplyCase {
    const char* Name;
    int W, H;
    std::string Sent;
};

class GfxSizeReply : public testing::TestWithParam<TReplyCase> {};

TEST_P(GfxSizeReply, IsTheLayersSize)
{
    const TReplyCase& c = GetParam();
    TGfxRig rig(c.W, c.H);
    rig.Host.DiagLines = true;
    // The LF right after the executed CR is dropped, so nothing is shown. The reply, the layer's
    // width and height and a CR, goes to the host instead.
    EXPECT_EQ(rig.Feed(DLE + "?\r\n"), "");
    EXPECT_EQ(rig.Sent(), c.Sent);
    EXPECT_TRUE(rig.Gfx.Visible);
    EXPECT_EQ(rig.DiagText(), "PASS: <DLE>?\n");
}

INSTANTIATE_TEST_SUITE_P(
    States, GfxSizeReply,
    testing::Values(TReplyCase{"DefaultCell", 640, 384, "640, 384\r"},
                    TReplyCase{"OtherCell", 720, 456, "720, 456\r"}),
    [](const testing::TestParamInfo<TReplyCase>& i) { return std::string(i.param.Name); });

// Device numbers at the limits of the 32-bit range must not make any command
// slow: every one of these finishes with work bounded by the layer. The time
// bound is far above what any of them takes even under emulation; it catches
// a loop that runs over the numbers instead of over the layer's pixels.
TEST(GfxInterpret, HugeNumbersFinish)
{
    // One rig runs all commands in order. After the INK with width INT_MAX, every later stroke
    // uses that huge pen until the INK with INT_MIN.
    TGfxRig rig;
    const char* commands[] = {
        "LINE -2147483648 -2147483648 2147483647 2147483647",
        "LINE 2147483647 -2147483648 -2147483648 2147483647",
        "LINE -2147483648 100 2147483647 101",
        "ARC -2147483648 -2147483648 2147483647 2147483647 0 0",
        "ARC -2147483648 -2147483648 2147483647 2147483647 -2147483648 2147483647",
        "ARC -2147483648 0 2147483647 383 45 300",
        "CLEAR -2147483648 -2147483648 2147483647 2147483647",
        "SCROLL -2147483648 -2147483648 2147483647 2147483647 -2147483648 -2147483648",
        "SCROLL -2147483648 -2147483648 2147483647 2147483647 2147483647 1",
        "SCROLL 0 0 639 383 -639 383",
        "FILL 320 200",
        "INK 0 0 255 2147483647",
        "LINE -2147483648 -2147483648 2147483647 2147483647",
        "ARC -2147483648 -2147483648 2147483647 2147483647 10 20",
        "ARC 0 0 639 383 10 20",
        "DRAWTO 2147483647 -2147483648",
        "INK 0 0 255 -2147483648",
        "LINE 2147483647 2147483647 -2147483648 -2147483648",
        "ARC -2147483648 0 2147483647 383 45 300",
        "FILL -2147483648 2147483647",
    };
    constexpr auto kBound = std::chrono::seconds(1);
    for (const char* c : commands) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(rig.Command(c), "") << c;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, kBound) << c << " took "
                                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
}

// Random commands with numbers anywhere in the 32-bit range and beyond, mixed
// with stray bytes: everything finishes, and whatever comes back is either
// one passed byte or a whole rejected command.
TEST(GfxInterpret, RandomCommandsAndBytes)
{
    // A 200 by 120 layer keeps the 2000 commands quick. The fixed seed feeds the same bytes on
    // every run.
    TGfxRig rig(200, 120);
    std::mt19937 random(99);
    // X is no command, so those texts are rejected. The lowercase letters are the single-letter
    // forms.
    const char* words[] = {"CLEAR", "INK", "LINE", "PLOT", "ARC", "FILL", "MOVETO", "DRAWTO", "SCROLL", "?",
                           "c", "i", "l", "p", "a", "f", "m", "d", "s", "X"};
    const std::vector<std::string> edges = {"0", "1", "-1", "2147483647", "-2147483648", "2147483648", "1e9",
                                            "-1e9", "3.7", "1e400", "nan", "65535", "-65536", "300", "100"};
    // Half the numbers come from the edge list: limits, values past 32 bits, nan and huge
    // exponents. The other half are whole numbers from -100 to 299, mostly on the layer.
    auto number = [&]() -> std::string {
        if (random() % 2)
            return edges[random() % edges.size()];
        return std::to_string(static_cast<int>(random() % 400) - 100);
    };
    for (int n = 0; n < 2000; ++n) {
        std::string text = words[random() % 20];
        const int count = static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i)
            text += (random() % 3 ? " " : ",") + number();
        // One text in ten gets a random byte, possibly DLE, CR or DEL, inserted at a random place.
        if (random() % 10 == 0)
            text.insert(random() % (text.size() + 1), 1, static_cast<char>(random() % 256));
        // The closing CR twice ends anything a stray DLE left open.
        const std::string bytes = DLE + text + "\r\r";
        for (const char c : bytes) {
            // Bytes go to the interpreter one at a time, so each non-empty piece is checked on its
            // own: it must be a run of the bytes fed for this text.
            const std::string piece(rig.Gfx.GfxInterpret(static_cast<uint8_t>(c)).View());
            if (!piece.empty()) {
                EXPECT_NE(bytes.find(piece), std::string::npos) << text;
            }
        }
    }
}

} // namespace
