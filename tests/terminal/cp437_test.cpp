// The glyph table against the C library's own code page 437 conversion.

#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

TEST(Cp437, UpperHalfMatchesTheCLibraryExceptTheSmallSquare)
{
    // Returns (iconv_t)-1 when the C library has no CP437 conversion.
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Only 128 to 255 are compared; the table is indexed from kCp437First.
    for (int b = 128; b <= 255; ++b) {
        char in = static_cast<char>(b);
        uint32_t out = 0;
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(&out);
        size_t inLeft = 1, outLeft = sizeof out;
        // A return of (size_t)-1 marks a byte the library could not convert.
        ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << b;
        if (b == 254) {
            EXPECT_EQ(out, 0x25A0u); // the library's black square; the table shows the small one
            EXPECT_EQ(Cp437Glyphs[b - kCp437First], 0x25AA);
        } else {
            EXPECT_EQ(Cp437Glyphs[b - kCp437First], out) << "byte " << b;
        }
    }
    iconv_close(cd);
}

// Printable ASCII maps to itself, and 127 up to 255 come from the table. Anything else, such as 0,
// 31, 256 or -1, gives '?'.
TEST(Cp437, GlyphCharCoversEveryByte)
{
    const std::pair<int, char16_t> cases[] = {
        {32, u' '}, {65, u'A'}, {126, u'~'}, {127, 0x2302}, {128, 0x00C7}, {176, 0x2591}, {196, 0x2500},
        {219, 0x2588}, {224, 0x03B1}, {249, 0x2219}, {250, 0x00B7}, {254, 0x25AA}, {255, 0x00A0},
        {0, u'?'}, {31, u'?'}, {256, u'?'}, {-1, u'?'},
    };
    for (const auto& [ch, want] : cases)
        EXPECT_EQ(GlyphChar(ch), want) << ch;
}

} // namespace
