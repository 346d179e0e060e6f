/*
 * Table tests of ParseControlString, where a slash and up to three decimal digits make one byte
 * and a doubled slash makes a literal slash; any other use of a slash rejects the whole input with
 * empty bytes.
 */
#include "input/control_string.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlString, Notation)
{
    struct TRow {
        const char* Input;
        bool Ok;
        std::string Bytes;
    };
    // Values wrap modulo 256: /256 gives 0 and /300 gives 44, a comma; /1234 takes three digits,
    // 123 = 0x7b, and leaves 4 as text.
    const TRow rows[] = {
        {"/27[2J", true, "\x1b[2J"},
        {"/13/10", true, "\r\n"},
        {"abc/13", true, "abc\r"},
        {"///65", true, "/A"},
        {"//", true, "/"},
        {"/1234", true, "\x7b" "4"},
        {"/256", true, std::string(1, '\0')},
        {"/0", true, std::string(1, '\0')},
        {"/300", true, ","},
        {"/7x", true, "\x07x"},
        {"/027", true, "\x1b"},
        {"", true, ""},
        {"a/b", false, ""},
        {"abc/", false, ""},
        {"/", false, ""},
        {"/65/", false, ""},
        {"/ 1", false, ""},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Input);
        const TControlString got = ParseControlString(r.Input);
        EXPECT_EQ(got.Ok, r.Ok);
        EXPECT_EQ(got.Bytes, r.Bytes);
    }
}

TEST(ControlString, LongerThanAQueuedStringIsKeptWhole)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "/65";
    EXPECT_EQ(ParseControlString(text).Bytes, std::string(300, 'A'));
}

} // namespace
