/*
 * Checks the integer parser's accepted forms and its failure rule, and the line reader's splitting
 * at LF, CRLF and lone CR.
 */
#include "common/text_convert.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* text;
    bool ok;
    int32_t value;
};

// Leading blanks and one sign are allowed; $, x, X and 0x mark hex, % binary and & octal; hex may
// fill all 32 bits, so $FFFFFFFF reads as -1, while decimal is held to the int32 range.
TEST(TextToInt32, AcceptsEveryWrittenForm)
{
    const NumberCase cases[] = {
        {"0", true, 0},
        {"255", true, 255},
        {"+17", true, 17},
        {"-17", true, -17},
        {" \t 42", true, 42},
        {"$FF", true, 255},
        {"xff", true, 255},
        {"X10", true, 16},
        {"0x800000", true, 0x800000},
        {"0XaB", true, 0xAB},
        {"%101", true, 5},
        {"&17", true, 15},
        {"$FFFFFFFF", true, -1},
        {"$1000000", true, 0x1000000},
        {"-$10", true, -16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"007", true, 7},
    };
    for (const auto& c : cases) {
        int32_t v = 12345;
        EXPECT_EQ(TextToInt32(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(TextToInt32, RejectsMalformedText)
{
    // Trailing blanks, digits outside the base ("%102", "&8"), decimal beyond int32 and hex beyond
    // 32 bits all fail, and the output keeps its prior 99.
    for (const char* text : {"", " ", "+", "$", "0x", "%", "&", "12 ", "12\t", "1a", "%102", "&8", "$G",
                             "2147483648", "-2147483649", "$100000000", "--1", "1.5"}) {
        int32_t v = 99;
        EXPECT_FALSE(TextToInt32(text, v)) << '"' << text << '"';
        EXPECT_EQ(v, 99) << text;
    }
}

TEST(TLineReader, SplitsAtEveryLineEndAndGivesEmptyLinesPastTheEnd)
{
    // "\r\n\r" yields "d" and then an empty line before "e"; reads past the end return "".
    TLineReader reader("a\nb\r\nc\rd\r\n\re");
    for (const char* expected : {"a", "b", "c", "d", "", "e", "", ""})
        EXPECT_EQ(reader.ReadLine(), expected);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(TLineReader, FinalLineEndDoesNotAddALine)
{
    TLineReader reader("x\r\n");
    EXPECT_EQ(reader.ReadLine(), "x");
    EXPECT_TRUE(reader.AtEnd());
}

} // namespace
