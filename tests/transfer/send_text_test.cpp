/*
 * Table-driven tests for the two text helpers used before an XModem upload. PrepareSendText
 * rewrites a string in place; KeepSub and Pad128 choose whether a SUB is kept and whether the
 * result is padded with NULs to a multiple of 128. TextAsLines turns CR, LF and CR LF endings into
 * one LF per line. The last check feeds TextAsLines' output to PrepareSendText, the same order the
 * interop upload test uses to build its expected file.
 */
#include "transfer/send_text.h"

#include "support/visible_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Out is what In must become after PrepareSendText runs with KeepSub and Pad128; Name is printed
// when a case fails.
struct TCase {
    const char* Name;
    std::string In;
    bool KeepSub;
    bool Pad128;
    std::string Out;
};

TEST(PrepareSendText, NormalisesText)
{
    const std::string nul(1, '\0');
    // For the padding cases, 129 x plus the appended CR makes 130 bytes, so 126 NULs bring it to
    // 256; 127 x plus CR is already 128 and gets none. Empty or all-blank input stays empty even
    // with Pad128 set.
    const TCase cases[] = {
        {"empty stays empty", "", false, true, ""},
        {"final CR appended", "abc", false, false, "abc\r"},
        {"trailing spaces go", "abc  ", false, false, "abc\r"},
        {"spaces before CR LF go", "a  \r\nb", false, false, "a\rb\r"},
        {"LF LF keeps a blank line", "a\n\nb", false, false, "a\r\rb\r"},
        {"LFs after CR fold away", "a\r\n\nb", false, false, "a\rb\r"},
        {"SUB kept, no CR after it", "x\x1a", true, false, "x\x1a"},
        {"SUB dropped for upload", "x\x1a", false, false, "x\r"},
        {"HT before CR stays", "A\t\r", false, false, "A\t\r"},
        {"spaces before HT stay", "A \t \r", false, false, "A \t\r"},
        {"NUL then space before CR", "A" + nul + " \r", false, false, "A\r"},
        {"UTF-8 e-acute loses bit 7", "\xC3\xA9", false, false, "C)\r"},
        {"bit 7 LF and CR act as line ends", "a\x8D\x8A" "b", false, false, "a\rb\r"},
        {"CR control LF keeps the LF", "a\r\x01\nb", false, false, "a\r\rb\r"},
        {"DEL stays", "a\x7f", false, false, "a\x7f\r"},
        {"only blanks and other controls", " \x01\x02  \x1b", false, true, ""},
        {"a lone HT is kept", " \t\x01 ", false, false, " \t\r"},
        {"only spaces and NULs", "   " + nul + "  ", false, true, ""},
        {"130 bytes pad to 256", std::string(129, 'x'), false, true,
         std::string(129, 'x') + "\r" + std::string(126, '\0')},
        {"128 bytes stay 128", std::string(127, 'x'), false, true, std::string(127, 'x') + "\r"},
    };
    for (const TCase& c : cases) {
        std::string s = c.In;
        PrepareSendText(s, c.KeepSub, c.Pad128);
        // Both sides are compared through Visible, and the case name goes into the failure
        // message.
        EXPECT_EQ(Visible(s), Visible(c.Out)) << c.Name;
    }
}

TEST(PrepareSendText, LongRunsInOnePass)
{
    // Runs far longer than any line: every LF after the CR and every space
    // before the next CR must go, whatever their number.
    std::string s = "a\r" + std::string(100000, '\n') + "b" + std::string(100000, ' ') + "\r";
    PrepareSendText(s, false, false);
    EXPECT_EQ(s, "a\rb\r");
}

TEST(TextAsLines, EachLineEndsInLF)
{
    const struct {
        std::string In;
        std::string Out;
    } cases[] = {
        {"", ""},
        {"a", "a\n"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb", "a\nb\n"},
        {"a\r\n\nb", "a\n\nb\n"},
        {"\n", "\n"},
    };
    // Each failure message shows the case's input through Visible.
    for (const auto& c : cases)
        EXPECT_EQ(Visible(TextAsLines(c.In)), Visible(c.Out)) << Visible(c.In);

    // Read as lines, a blank line after CR LF survives the normaliser.
    std::string s = TextAsLines("a\r\n\r\nb");
    // TextAsLines gives "a\n\nb\n" here; the "LF LF keeps a blank line" case shows that this pair
    // of LFs becomes a blank line.
    PrepareSendText(s, false, false);
    EXPECT_EQ(s, "a\r\rb\r");
}

} // namespace
