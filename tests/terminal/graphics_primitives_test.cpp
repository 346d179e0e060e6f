/*
 * Tests the drawing primitives on TGfxRig's Gfx directly: clear, ink, plot, line, arc, fill and
 * scroll, and the InkBounds rectangle they maintain. Each test builds a rig with a small layer and
 * calls a primitive, often with coordinates at or beyond the 32-bit limits. It then compares
 * pixels with kRed, kGreen, kBlack or a reference picture. Lines are checked both ways round
 * against two independent steppers, NaiveLine in 64 bits and WideProductLine in 128 bits, and
 * against digests of known pictures. Clear, fill and scroll are checked pixel by pixel against
 * their rules, and InkBounds is checked after each of a series of commands.
 */
#include "terminal/graphics_rig.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both helpers take int64_t, so int32_t fields and int constants such as W - 1 can be compared
// without std::min's same-type rule.
int64_t Min(int64_t A, int64_t B) { return A < B ? A : B; }
int64_t Max(int64_t A, int64_t B) { return A > B ? A : B; }

// ---------------------------------------------------------------- clear

struct TRectCase {
    const char* Name;
    int32_t X1, Y1, X2, Y2;
};

class GfxClearRect : public testing::TestWithParam<TRectCase> {};

TEST_P(GfxClearRect, BlackensBothCornersInclusive)
{
    const TRectCase& c = GetParam();
    TGfxRig rig(64, 48);
    // A white background makes every blackened pixel stand out, including any stray one outside
    // the rectangle.
    rig.Layer.fill(kWhite);
    rig.Gfx.GfxClear(c.X1, c.Y1, c.X2, c.Y2);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // The bounds are computed in int64_t, so INT_MIN and INT_MAX corners need no special
            // case. Both corners are inclusive.
            const bool inside = x >= Min(c.X1, c.X2) && x <= Max(c.X1, c.X2) && y >= Min(c.Y1, c.Y2)
                                && y <= Max(c.Y1, c.Y2);
            ASSERT_EQ(rig.At(x, y), inside ? kBlack : kWhite) << x << "," << y;
        }
}

// WholeLayerPlusOne and PastTheFarEdge reach beyond the 64 by 48 layer and must be clipped.
// MaxCornerTwice has both corners at x INT_MAX, off the layer, and so blackens nothing.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, GfxClearRect,
    testing::Values(TRectCase{"Ordered", 10, 10, 20, 20}, TRectCase{"Reversed", 20, 20, 10, 10},
                    TRectCase{"MixedCorners", 20, 5, 10, 9}, TRectCase{"OneColumn", 5, 0, 5, 99},
                    TRectCase{"OnePixel", 7, 7, 7, 7}, TRectCase{"WholeLayerPlusOne", 0, 0, 64, 48},
                    TRectCase{"OffLayer", -9, -9, -1, -1}, TRectCase{"PastTheFarEdge", 64, 0, 99, 47},
                    TRectCase{"Limits", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                    TRectCase{"MaxCornerTwice", INT_MAX, 3, INT_MAX, 3}),
    [](const testing::TestParamInfo<TRectCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- ink, plot

struct TInkCase {
    int32_t R, G, B, Width;
    TColor Color;
};

class GfxInkClamp : public testing::TestWithParam<TInkCase> {};

TEST_P(GfxInkClamp, ClampsTheColourKeepsTheWidth)
{
    const TInkCase& c = GetParam();
    TGfxRig rig;
    rig.Gfx.GfxInk(c.R, c.G, c.B, c.Width);
    EXPECT_EQ(rig.Gfx.PenColor, c.Color);
    EXPECT_EQ(rig.Gfx.PenWidth, c.Width);
}

// PenColor packs blue, green and red from the high byte down: 18, 52, 86 give 0x563412. INT_MIN
// clamps to 0 and INT_MAX to 255, while the width is stored unchanged, even when negative or
// INT_MAX.
INSTANTIATE_TEST_SUITE_P(Values, GfxInkClamp,
                         testing::Values(TInkCase{300, -5, 128, 3, 0x8000FF}, TInkCase{0, 0, 0, 0, 0},
                                         TInkCase{255, 255, 255, -7, 0xFFFFFF},
                                         TInkCase{INT_MIN, INT_MAX, 1, INT_MAX, 0x01FF00},
                                         TInkCase{18, 52, 86, 1, 0x563412}));

TEST(GfxPlot, SetsOnePixelWhateverTheWidthBlackAsTransparent)
{
    TGfxRig rig(16, 16);
    // Width 5 is set, yet each plot sets a single pixel. The three plots off the layer set none.
    rig.Gfx.GfxInk(255, 0, 0, 5);
    rig.Gfx.GfxPlot(3, 4);
    rig.Gfx.GfxPlot(-1, 4);
    rig.Gfx.GfxPlot(16, 4);
    rig.Gfx.GfxPlot(INT_MIN, INT_MAX);
    EXPECT_EQ(rig.Count(kRed), 1);
    EXPECT_EQ(rig.At(3, 4), kRed);
    rig.Gfx.GfxInk(0x12, 0x34, 0x56, 1);
    rig.Gfx.GfxPlot(5, 5);
    // The layer pixel carries red in the high colour byte, the reverse of PenColor's order.
    EXPECT_EQ(rig.At(5, 5), 0xFF123456u);
    rig.Gfx.GfxInk(0, 0, 0, 1);
    rig.Gfx.GfxPlot(3, 4);
    // Plotting with a black pen puts kBlack back over the red pixel.
    EXPECT_EQ(rig.At(3, 4), kBlack);
}

// ---------------------------------------------------------------- lines

// Every pixel of a one-pixel line, stepped from end to end without clipping:
// the major coordinate takes every value, the minor one is the exact value
// rounded to nearest, ties away from the end that comes first in (x, y) order.
std::vector<std::pair<int64_t, int64_t>> NaiveLine(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2)
{
    // Putting the smaller end in (x, y) order first makes the result the same whichever way the
    // ends were given.
    if (X2 < X1 || (X2 == X1 && Y2 < Y1)) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
    }
    std::vector<std::pair<int64_t, int64_t>> pixels;
    const int64_t dx = X2 - X1, dy = Y2 - Y1;
    // n, the longer span, is the number of steps, so the major coordinate advances by one each
    // step.
    const int64_t n = Max(std::llabs(dx), std::llabs(dy));
    for (int64_t i = 0; i <= n; ++i) {
        // Position i/n along the line, rounded half away from the start.
        auto along = [&](int64_t d) {
            if (n == 0)
                return int64_t{0};
            // num / (2n) is floor(i|d|/n + 1/2). For dx = 4, dy = 1 at i = 2: num = 2*2*1 + 4 = 8
            // and 8 / 8 = 1, so the exact half rounds away from the start. The sign is applied
            // after dividing, so negative spans round the same way in magnitude.
            const int64_t num = 2 * i * std::llabs(d) + n;
            return (d < 0 ? -1 : 1) * (num / (2 * n));
        };
        pixels.push_back({X1 + along(dx), Y1 + along(dy)});
    }
    return pixels;
}

TEST(GfxLine, ClippedLinesMatchUnclippedStepping)
{
    std::mt19937 random(7);
    // Near coordinates, -20 to 84, put ends on or around the 64 by 48 layer. Far ones, up to 3000
    // away, make long lines whose visible part is a clipped middle section.
    std::uniform_int_distribution<int> coord(-3000, 3000), near(-20, 84);
    for (int n = 0; n < 400; ++n) {
        // Even cases start near the layer, and every third case also ends on a near row.
        const bool close = n % 2 == 0;
        const int x1 = close ? near(random) : coord(random), y1 = close ? near(random) : coord(random);
        const int x2 = coord(random), y2 = n % 3 == 0 ? near(random) : coord(random);
        TGfxRig drawn(64, 48), expected(64, 48), reversed(64, 48);
        drawn.Gfx.GfxLine(x1, y1, x2, y2);
        // Drawing the line reversed must give the same pixels, as NaiveLine's ordering requires.
        reversed.Gfx.GfxLine(x2, y2, x1, y1);
        // The reference steps every pixel, including thousands off the layer, and keeps only those
        // that land on it.
        for (const auto& [x, y] : NaiveLine(x1, y1, x2, y2))
            if (x >= 0 && y >= 0 && x < 64 && y < 48)
                expected.Layer.setPixel(static_cast<int>(x), static_cast<int>(y), kRed);
        ASSERT_EQ(drawn.Picture(), expected.Picture()) << x1 << "," << y1 << " " << x2 << "," << y2;
        ASSERT_EQ(reversed.Picture(), expected.Picture()) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

TEST(GfxLine, PenPositionAndBothEnds)
{
    TGfxRig rig(24, 12);
    rig.Gfx.GfxLine(0, 0, 10, 10);
    rig.Gfx.GfxDrawTo(20, 0);
    EXPECT_EQ(rig.Gfx.PenX, 20);
    EXPECT_EQ(rig.Gfx.PenY, 0);
    EXPECT_EQ(rig.Count(kRed), 21); // two strokes of 11 meeting at (10, 10)
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(rig.At(i, i), kRed);
        EXPECT_EQ(rig.At(20 - i, i), kRed);
    }
    // MoveTo only moves the pen, so the red count stays 21.
    rig.Gfx.GfxMoveTo(5, 11);
    EXPECT_EQ(rig.Count(kRed), 21);
    // A DrawTo to the pen's own position still draws its single pixel.
    rig.Gfx.GfxDrawTo(5, 11);
    EXPECT_EQ(rig.At(5, 11), kRed);
}

// Far ends: the exact pixels, still only the visible ones are stepped.
TEST(GfxLine, LimitsOfTheRange)
{
    TGfxRig rig(64, 48);
    // Every step of this line is diagonal, so (i, i) is hit for i below 48. Its points in columns
    // 48 to 63 fall below the 48 rows.
    rig.Gfx.GfxLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(rig.At(i, i), kRed);
    EXPECT_EQ(rig.Count(kRed), 48);

    TGfxRig flat(64, 48);
    // Halfway from x = INT_MIN to INT_MAX the line steps from row 0 to row 1
    // exactly at x = 0.
    flat.Gfx.GfxLine(INT_MIN, 0, INT_MAX, 1);
    // With n = 2^32 - 1 steps, x = 0 is step 2^31: num = 2^32 + 2^32 - 1 = 2^33 - 1, and dividing
    // by 2n = 2^33 - 2 gives 1. At x = -1, num is 2^33 - 3, which gives 0.
    for (int x = 0; x < 64; ++x) {
        EXPECT_EQ(flat.At(x, 1), kRed);
        EXPECT_EQ(flat.At(x, 0), kBlack);
    }
}

// Lines whose visible part lies billions of steps from their start: the
// rounding of the minor coordinate must be exact there, on 32-bit targets as
// on 64-bit ones. Each case's pixels on a 64x48 layer are given by their
// count and a digest of the layer's picture, taken from 128-bit stepping.
struct TFarLineCase {
    int32_t X1, Y1, X2, Y2;
    int Pixels;
    uint64_t Digest;
};

// gtest calls PrintTo to show a failing case as the LINE command that draws it.
void PrintTo(const TFarLineCase& C, std::ostream* Os)
{
    *Os << "LINE " << C.X1 << " " << C.Y1 << " " << C.X2 << " " << C.Y2;
}

// Reduces the whole picture to one number, so a case can pin the exact pixels without listing
// them.
uint64_t PictureDigest(const std::string& Picture)
{
    uint64_t h = 14695981039346656037u; // FNV-1a
    for (const char c : Picture)
        h = (h ^ static_cast<uint8_t>(c)) * 1099511628211u;
    return h;
}

#ifdef __SIZEOF_INT128__
// The visible pixels of a one-pixel line stepped with 128-bit products, as
// the stepping was first written; only compilers that have them check it.
std::string WideProductLine(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, int W, int H)
{
    // Same ordering as NaiveLine, so ties round the same way.
    if (X2 < X1 || (X2 == X1 && Y2 < Y1)) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
    }
    // Ties go to x-major, so a 45-degree line is stepped along x.
    const bool xMajor = X2 - X1 >= std::llabs(Y2 - Y1);
    const int64_t u1 = xMajor ? X1 : Y1, v1 = xMajor ? Y1 : X1;
    const int64_t du = xMajor ? X2 - X1 : Y2 - Y1, dv = xMajor ? Y2 - Y1 : X2 - X1;
    const int64_t su = du < 0 ? -1 : 1, sv = dv < 0 ? -1 : 1;
    const int64_t adu = std::llabs(du), adv = std::llabs(dv);
    TGfxRig rig(W, H);
    // Only major coordinates on the layer are visited, so a line billions of pixels long costs at
    // most W or H steps.
    for (int64_t u = 0; u < (xMajor ? W : H); ++u) {
        // i is u's step index from the start. After the swap x never decreases, so su is -1 only
        // for a y-major line running upward.
        const int64_t i = su * (u - u1);
        if (i < 0 || i > adu)
            continue;
        // i and adv can each reach about 2^32, so their product needs more than 64 bits. __int128
        // holds it exactly.
        const __int128 num = static_cast<__int128>(2) * i * adv + adu;
        const int64_t off = adu == 0 ? 0 : static_cast<int64_t>(num / (2 * static_cast<__int128>(adu)));
        const int64_t v = v1 + sv * off;
        if (v >= 0 && v < (xMajor ? H : W))
            rig.Layer.setPixel(static_cast<int>(xMajor ? u : v), static_cast<int>(xMajor ? v : u), kRed);
    }
    return rig.Picture();
}
#endif

class GfxFarLine : public testing::TestWithParam<TFarLineCase> {};

TEST_P(GfxFarLine, ExactPixelsBothWays)
{
    const TFarLineCase& c = GetParam();
    TGfxRig drawn(64, 48), reversed(64, 48);
    drawn.Gfx.GfxLine(c.X1, c.Y1, c.X2, c.Y2);
    reversed.Gfx.GfxLine(c.X2, c.Y2, c.X1, c.Y1);
    EXPECT_EQ(drawn.Count(kRed), c.Pixels) << drawn.Picture();
    EXPECT_EQ(PictureDigest(drawn.Picture()), c.Digest) << drawn.Picture();
    // The reversed line must match pixel for pixel.
    EXPECT_EQ(reversed.Picture(), drawn.Picture());
#ifdef __SIZEOF_INT128__
    EXPECT_EQ(drawn.Picture(), WideProductLine(c.X1, c.Y1, c.X2, c.Y2, 64, 48));
#endif
}

// Cases sharing a digest draw the same picture. For example, several spans from different far ends
// all cross the layer on its main diagonal.
INSTANTIATE_TEST_SUITE_P(
    Extremes, GfxFarLine,
    testing::Values(
        TFarLineCase{INT_MIN, INT_MIN, INT_MAX, INT_MAX, 48, 0x01e9f85f2ead0965u},
        TFarLineCase{INT_MAX, -2147483601, -2147483601, INT_MAX, 47, 0xa7d7fb78515c8494u},
        TFarLineCase{INT_MIN, 0, INT_MAX, 1, 64, 0x86160bd877fe0a65u},
        TFarLineCase{INT_MIN, -1, INT_MAX, 48, 64, 0x10d69629719fcfe5u},
        TFarLineCase{INT_MIN, INT_MIN, INT_MAX, 2147483646, 48, 0xbf04f241d1c406e5u},
        TFarLineCase{INT_MIN, -2147483647, INT_MAX, INT_MAX, 48, 0x01e9f85f2ead0965u},
        TFarLineCase{INT_MIN, -2147483600, INT_MAX, 2147483600, 48, 0x01e9f85f2ead0965u},
        TFarLineCase{INT_MIN, 1431655795, INT_MAX, -1431655735, 46, 0xdda159d087cc54a1u},
        TFarLineCase{-2147483647, 5, INT_MAX, 6, 64, 0x7494623a4e0839e5u},
        TFarLineCase{5, -2147483647, 6, INT_MAX, 48, 0x1e85b8ab92909fd5u},
        TFarLineCase{-2147483647, -920350134, INT_MAX, 920350158, 64, 0x7b141cfe9582c00du},
        TFarLineCase{INT_MIN, 1000000007, INT_MAX, -999999937, 64, 0xbf48019fcea4b131u},
        TFarLineCase{0, INT_MIN, 47, INT_MAX, 48, 0xa6c6c9ca769783d5u},
        TFarLineCase{-5, INT_MAX, 60, INT_MIN, 48, 0x81f154d41c8bea35u},
        TFarLineCase{-1431655765, INT_MIN, 1431655795, INT_MAX, 48, 0xbe65b6e67c6b6f55u},
        TFarLineCase{INT_MAX, 2147483646, INT_MIN, -2147483647, 48, 0x01e9f85f2ead0965u},
        TFarLineCase{INT_MIN, 24, INT_MAX, 24, 64, 0x10d69629719fcfe5u},
        TFarLineCase{32, INT_MIN, 32, INT_MAX, 48, 0xce3c29d84a11cc95u},
        TFarLineCase{1, 1, INT_MAX, 1431655764, 63, 0x9891fb89677f891au},
        TFarLineCase{40, INT_MAX, 20, INT_MIN, 48, 0x4ec951304b98d195u},
        TFarLineCase{2147483584, 47, -2147483584, 0, 64, 0x10d69629719fcfe5u},
        TFarLineCase{INT_MIN, INT_MAX, 63, 0, 48, 0xa68fd38a5110a945u}));

#ifdef __SIZEOF_INT128__
TEST(GfxFarLine, RandomFarLinesMatchWideProducts)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> any(INT_MIN, INT_MAX), edge(0, 1000), near(-8, 72);
    // With equal chance, each coordinate lies within 1000 of INT_MIN, within 1000 of INT_MAX, near
    // the layer, or anywhere in the range.
    auto far = [&] {
        const int32_t d = edge(random);
        switch (random() % 4) {
        case 0: return static_cast<int32_t>(INT_MIN + d);
        case 1: return static_cast<int32_t>(INT_MAX - d);
        case 2: return near(random);
        default: return any(random);
        }
    };
    for (int n = 0; n < 3000; ++n) {
        const int32_t x1 = far(), y1 = far(), x2 = far(), y2 = far();
        TGfxRig drawn(64, 48);
        drawn.Gfx.GfxLine(x1, y1, x2, y2);
        ASSERT_EQ(drawn.Picture(), WideProductLine(x1, y1, x2, y2, 64, 48))
            << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}
#endif

// A wide pen makes horizontal and vertical strokes exactly Width pixels thick
// with round ends, at odd and even widths.
TEST(GfxLine, WidePenThickness)
{
    for (int32_t width = 2; width <= 9; ++width) {
        TGfxRig h(64, 48), v(64, 48);
        h.Gfx.GfxInk(255, 0, 0, width);
        v.Gfx.GfxInk(255, 0, 0, width);
        // The horizontal stroke spans x 10 to 50, 41 pixels, and the vertical one y 5 to 40, 36
        // pixels. Column 30 and row 20 cross them away from their ends.
        h.Gfx.GfxLine(10, 20, 50, 20);
        v.Gfx.GfxLine(30, 5, 30, 40);
        int across = 0, acrossV = 0, along = 0, alongV = 0;
        for (int i = 0; i < 48; ++i) {
            across += h.At(30, i) == kRed;
            alongV += v.At(30, i) == kRed;
        }
        for (int i = 0; i < 64; ++i) {
            acrossV += v.At(i, 20) == kRed;
            along += h.At(i, 20) == kRed;
        }
        EXPECT_EQ(across, width) << width;
        EXPECT_EQ(acrossV, width) << width;
        // Round ends add about half the width beyond each end point.
        EXPECT_GE(along, 41 + 2 * ((width - 1) / 2)) << width;
        EXPECT_LE(along, 41 + width + 1) << width;
        EXPECT_GE(alongV, 36 + 2 * ((width - 1) / 2)) << width;
    }
}

TEST(GfxLine, WidePenIsARoundDotAtAPoint)
{
    TGfxRig rig;
    rig.Gfx.GfxInk(255, 0, 0, 101);
    rig.Gfx.GfxLine(320, 192, 320, 192);
    // Width 101 gives radius 50.5 and an area of about 8012 pixels. The count may differ from that
    // by 2%.
    const double area = std::numbers::pi * 50.5 * 50.5;
    EXPECT_NEAR(rig.Count(kRed), area, area * 0.02);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 640; ++x)
            if (rig.At(x, y) == kRed) {
                ASSERT_LT(std::hypot(x - 320, y - 192), 50.5);
            }
    EXPECT_EQ(rig.Gfx.PenWidth, 101);
}

// A pen wider than the layer covers what it reaches: the whole layer here,
// although the stroke lies far outside it.
TEST(GfxLine, HugePenWidthCoversTheLayer)
{
    TGfxRig rig;
    rig.Gfx.GfxInk(255, 0, 0, INT_MAX);
    // The stroke lies five to six million rows above the layer, but the pen's radius, about half
    // INT_MAX, reaches past all of it.
    rig.Gfx.GfxLine(-100000, -5000000, 700000, -6000000);
    EXPECT_EQ(rig.Count(kRed), 640 * 384);
    EXPECT_EQ(rig.Gfx.PenWidth, INT_MAX);
}

// ---------------------------------------------------------------- arcs

struct TArcRig : TGfxRig {
    // A 200 by 200 layer holds the 100-unit test ellipses with room for wide pens.
    TArcRig() : TGfxRig(200, 200) {}
    // Lists the red pixels in row order, so each drawn pixel can be checked against a shape.
    std::vector<std::pair<int, int>> Pixels() const
    {
        std::vector<std::pair<int, int>> p;
        for (int y = 0; y < Layer.height(); ++y)
            for (int x = 0; x < Layer.width(); ++x)
                if (At(x, y) == kRed)
                    p.push_back({x, y});
        return p;
    }
};

TEST(GfxArc, UpperRightQuarter)
{
    TArcRig rig;
    // Angle 0 is at the right end (100, 50) and 90 at the top (50, 0). With y growing downward,
    // angles turn toward the top.
    rig.Gfx.GfxArc(0, 0, 100, 100, 0, 90);
    EXPECT_EQ(rig.At(50, 0), kRed);
    EXPECT_EQ(rig.At(100, 50), kRed);
    // At 45 degrees the exact point is (50 + 35.36, 50 - 35.36) = (85.36, 14.64), between the two
    // pixels checked.
    EXPECT_EQ(rig.At(85, 14), kRed); // near 45 degrees
    EXPECT_EQ(rig.At(86, 15), kRed);
    for (const auto& [x, y] : rig.Pixels()) {
        EXPECT_GE(x, 50);
        EXPECT_LE(y, 50);
        // Every pixel lies within 0.75 of radius 50 around (50, 50), and inside the upper-right
        // quarter.
        EXPECT_NEAR(std::hypot(x - 50, y - 50), 50, 0.75);
    }
    EXPECT_EQ(rig.Gfx.PenX, 0); // the pen position stays
}

TEST(GfxArc, OtherThreeQuartersAndWholeCircle)
{
    TArcRig quarter, rest, whole, same;
    quarter.Gfx.GfxArc(0, 0, 100, 100, 0, 90);
    // Going from 90 back to 0 takes the long way: the three quarters outside the upper right.
    rest.Gfx.GfxArc(0, 0, 100, 100, 90, 0);
    // Equal start and end angles draw the full ellipse, whatever the angle. The same case also
    // swaps the corners.
    whole.Gfx.GfxArc(0, 0, 100, 100, 45, 45);
    same.Gfx.GfxArc(100, 100, 0, 0, 200, 200);
    for (const auto& [x, y] : rest.Pixels())
        EXPECT_FALSE(x > 50 && y < 50) << x << "," << y;
    EXPECT_EQ(rest.At(0, 50), kRed);
    EXPECT_EQ(rest.At(50, 100), kRed);
    EXPECT_EQ(rest.At(50, 0), kRed);
    EXPECT_EQ(rest.At(100, 50), kRed);
    // The two parts make the whole circle; the order of the corners does not matter.
    rest.Gfx.GfxArc(0, 0, 100, 100, 0, 90);
    EXPECT_EQ(rest.Layer, whole.Layer);
    EXPECT_EQ(same.Layer, whole.Layer);
    // A closed, symmetric outline: every pixel has two neighbours and mirror images.
    for (const auto& [x, y] : whole.Pixels()) {
        int neighbours = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                neighbours += (dx || dy) && whole.At(x + dx, y + dy) == kRed;
        EXPECT_GE(neighbours, 2) << x << "," << y;
        EXPECT_EQ(whole.At(100 - x, y), kRed);
        EXPECT_EQ(whole.At(x, 100 - y), kRed);
        // The diagonal mirror At(y, x) holds because the rectangle is square.
        EXPECT_EQ(whole.At(y, x), kRed);
    }
}

TEST(GfxArc, EllipseTouchesItsRectangle)
{
    TArcRig rig;
    // Corners x 10 to 111 and y 20 to 71 are measured below with centre (60.5, 45.5) and half-axes
    // 50.5 and 25.5.
    rig.Gfx.GfxArc(10, 20, 111, 71, 0, 0);
    EXPECT_EQ(rig.At(10, 45), kRed);
    EXPECT_EQ(rig.At(111, 46), kRed);
    for (const auto& [x, y] : rig.Pixels()) {
        EXPECT_TRUE(x >= 10 && x <= 111 && y >= 20 && y <= 71) << x << "," << y;
        const double u = (x - 60.5) / 50.5, v = (y - 45.5) / 25.5;
        EXPECT_NEAR(u * u + v * v, 1.0, 0.06) << x << "," << y;
    }
    // Flat rectangles give their one row or column; a point gives its pixel.
    TArcRig flat;
    flat.Gfx.GfxArc(5, 7, 15, 7, 0, 0);
    flat.Gfx.GfxArc(3, 30, 3, 20, 0, 0);
    flat.Gfx.GfxArc(50, 50, 50, 50, 0, 0);
    // Rows x 5 to 15 and columns y 20 to 30 give 11 pixels each, and the point gives 1.
    EXPECT_EQ(flat.Count(kRed), 11 + 11 + 1);
}

TEST(GfxArc, WidePenRing)
{
    TArcRig rig;
    rig.Gfx.GfxInk(255, 0, 0, 5);
    // Radius 50 around (100, 100) with width 5 makes a ring from 47.5 to 52.5, five pixels at x =
    // 100, y 48 to 52.
    rig.Gfx.GfxArc(50, 50, 150, 150, 0, 0);
    for (const auto& [x, y] : rig.Pixels()) {
        const double d = std::hypot(x - 100, y - 100);
        EXPECT_TRUE(d > 47.5 && d < 52.5) << x << "," << y;
    }
    for (int y = 48; y <= 52; ++y)
        EXPECT_EQ(rig.At(100, y), kRed);
    EXPECT_EQ(rig.At(100, 47), kBlack);
    EXPECT_EQ(rig.At(100, 53), kBlack);

    TArcRig part;
    part.Gfx.GfxInk(255, 0, 0, 5);
    part.Gfx.GfxArc(50, 50, 150, 150, 0, 90);
    for (const auto& [x, y] : part.Pixels())
        EXPECT_TRUE(x >= 97 && y <= 103) << x << "," << y;
    EXPECT_EQ(part.At(100, 50), kRed);
    EXPECT_EQ(part.At(150, 100), kRed);
}

// Only the visible part of an arc is ever visited: a circle two billion
// pixels across whose lowest row crosses the layer.
TEST(GfxArc, HugeEllipseShowsItsVisiblePart)
{
    TGfxRig rig;
    // The circle's lowest point is at cy + r = 100. Across the 320 columns either side of the
    // centre it rises only about 320^2 / (2r), some 0.00005 of a pixel, so row 100 holds all 640
    // red pixels.
    const int32_t r = 1000000100, cy = -1000000000;
    rig.Gfx.GfxArc(320 - r, cy - r, 320 + r, cy + r, 0, 0);
    for (int x = 0; x < 640; ++x)
        EXPECT_EQ(rig.At(x, 100), kRed) << x;
    EXPECT_EQ(rig.Count(kRed), 640);

    TGfxRig inside;
    // This full-range outline is about INT_MAX from the layer. Neither it nor the ring of width
    // INT_MAX, reaching about half INT_MAX inward, touches the layer.
    inside.Gfx.GfxArc(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0);
    inside.Gfx.GfxInk(0, 0, 255, INT_MAX);
    inside.Gfx.GfxArc(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 30, 200);
    EXPECT_EQ(inside.Count(kBlack), 640 * 384);
}

// ---------------------------------------------------------------- fill

struct TFillCase {
    const char* Name;
    std::vector<std::string> Outline; // commands drawn in green first
    int SeedX, SeedY;
    int Green;                        // green pixels afterwards; -1: not counted
    // Pixels that must stay black: outside the outline or beyond it.
    std::vector<std::pair<int, int>> Untouched;
};

class GfxFillInside : public testing::TestWithParam<TFillCase> {};

TEST_P(GfxFillInside, StopsAtTheOutline)
{
    const TFillCase& c = GetParam();
    TGfxRig rig(200, 120);
    // The outline is drawn in green, the pen colour, which is also the colour where the fill
    // stops.
    rig.Command("INK 0 255 0 1");
    for (const std::string& cmd : c.Outline)
        ASSERT_EQ(rig.Command(cmd), "") << cmd;
    rig.Gfx.GfxFill(c.SeedX, c.SeedY);
    if (c.Green >= 0) {
        EXPECT_EQ(rig.Count(kGreen), c.Green);
    }
    // A negative seed x puts the seed off the layer, where there is no pixel to check.
    if (c.SeedX >= 0) {
        EXPECT_EQ(rig.At(c.SeedX, c.SeedY), kGreen);
    }
    for (const auto& [x, y] : c.Untouched)
        EXPECT_EQ(rig.At(x, y), kBlack) << x << "," << y;
}

// Box is 21 by 11, covering x 10 to 30 and y 10 to 20 with the outline. Diamond holds |x-50| +
// |y-50| <= 40, which is 2*40*41 + 1 = 3281 pixels. In SeedOnOutline the seed is already green, so
// only the 200-pixel line is green; in SeedOutside the off-layer seed paints nothing.
INSTANTIATE_TEST_SUITE_P(
    Outlines, GfxFillInside,
    testing::Values(
        TFillCase{"Box", {"L 10 10 30 10", "D 30 20", "D 10 20", "D 10 10"}, 20, 15, 21 * 11, {{5, 5}, {31, 15}}},
        // One-pixel diagonal steps only touch at corners: a fill through
        // diagonal neighbours would leak out.
        TFillCase{"Diamond",
                  {"L 50 10 90 50", "D 50 90", "D 10 50", "D 50 10"},
                  50,
                  50,
                  2 * 40 * 41 + 1,
                  {{0, 0}, {50, 9}, {29, 29}, {71, 71}, {91, 50}}},
        TFillCase{"ShallowSlopes", {"L 0 0 150 40", "D 0 80", "D 0 0"}, 5, 40, -1, {{160, 40}, {100, 10}, {100, 70}}},
        TFillCase{"Circle", {"A 100 10 180 90 0 0"}, 140, 50, -1, {{100, 10}, {180, 90}, {101, 20}}},
        TFillCase{"SeedOnOutline", {"L 0 5 199 5"}, 7, 5, 200, {{7, 4}, {7, 6}}},
        TFillCase{"SeedOutside", {"L 0 5 199 5"}, -1, 50, 200, {{7, 50}}},
        TFillCase{"NoOutline", {}, 199, 119, 200 * 120, {}}),
    [](const testing::TestParamInfo<TFillCase>& i) { return std::string(i.param.Name); });

TEST(GfxFill, PaintsEveryOtherColourAndStopsOnlyAtThePen)
{
    TGfxRig rig(40, 20);
    rig.Gfx.GfxInk(255, 0, 0, 1);
    // The red line is painted over, since only the pen colour stops the fill.
    rig.Gfx.GfxLine(5, 5, 8, 5); // red inside the green box
    rig.Gfx.GfxInk(0, 255, 0, 1);
    rig.Gfx.GfxLine(0, 0, 20, 0);
    rig.Gfx.GfxDrawTo(20, 10);
    rig.Gfx.GfxDrawTo(0, 10);
    rig.Gfx.GfxDrawTo(0, 0);
    rig.Gfx.GfxFill(3, 3);
    EXPECT_EQ(rig.Count(kRed), 0);
    // x 0 to 20 and y 0 to 10, the box included, make 231 pixels.
    EXPECT_EQ(rig.Count(kGreen), 21 * 11);
    // A black pen fills within black borders: on a red layer it erases.
    TGfxRig erase(40, 20);
    erase.Layer.fill(kRed);
    erase.Gfx.GfxInk(0, 0, 0, 1);
    erase.Gfx.GfxLine(10, 0, 10, 19);
    erase.Gfx.GfxFill(3, 3);
    // Columns 0 to 10 over 20 rows, the black wall included, make 220 pixels.
    EXPECT_EQ(erase.Count(kBlack), 11 * 20);
}

// A maze of walls with alternating gaps: one long winding region that a
// recursive fill would follow pixel by pixel.
TEST(GfxFill, WindingRegionOfTheWholeLayer)
{
    TGfxRig rig;
    rig.Gfx.GfxInk(0, 255, 0, 1);
    int walls = 0;
    for (int x = 1; x < 640; x += 2) {
        const bool gapAtTop = (x / 2) % 2 == 0;
        // Walls at odd x leave a one-pixel gap alternately at row 0 and row 383, so each free
        // column joins its neighbours only through one end.
        rig.Gfx.GfxLine(x, gapAtTop ? 1 : 0, x, gapAtTop ? 383 : 382);
        walls += 383;
    }
    rig.Gfx.GfxFill(0, 0);
    // The fill reaches every free pixel, and with the green walls that covers the layer.
    EXPECT_EQ(rig.Count(kGreen), 640 * 384);
    EXPECT_EQ(walls, 320 * 383);
}

// ---------------------------------------------------------------- scroll

struct TScrollCase {
    const char* Name;
    int32_t X1, Y1, X2, Y2, DX, DY;
};

class GfxScrollMoves : public testing::TestWithParam<TScrollCase> {};

// Every pixel of the rectangle (clipped to the layer) takes the value from
// DX, DY back, or black when that lies outside the rectangle; nothing outside
// the rectangle changes.
TEST_P(GfxScrollMoves, PixelExact)
{
    const TScrollCase& c = GetParam();
    constexpr int W = 12, H = 10;
    TGfxRig rig(W, H);
    // Each pixel gets its own value, y in the second byte and x + 1 in the low byte, so a pixel
    // moved to the wrong place shows. The + 1 keeps every low byte nonzero.
    auto original = [](int64_t x, int64_t y) { return static_cast<uint32_t>(0xFF000000u | (y << 8) | (x + 1)); };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            rig.Layer.setPixel(x, y, original(x, y));
    rig.Gfx.GfxScroll(c.X1, c.Y1, c.X2, c.Y2, c.DX, c.DY);
    // The rectangle is clipped to the layer in int64_t, so INT_MIN and INT_MAX corners cannot
    // overflow.
    const int64_t l = Max(Min(c.X1, c.X2), 0), r = Min(Max(c.X1, c.X2), W - 1);
    const int64_t t = Max(Min(c.Y1, c.Y2), 0), b = Min(Max(c.Y1, c.Y2), H - 1);
    auto inRect = [&](int64_t x, int64_t y) { return x >= l && x <= r && y >= t && y <= b; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The source is computed in int64_t because x - INT_MIN exceeds int. For Left, with DX
            // = -3: at x = 8 the source x is 11, past r = 10, so the pixel turns black; at x = 1
            // it reads (4, y).
            const int64_t sx = x - int64_t{c.DX}, sy = y - int64_t{c.DY};
            const uint32_t want = !inRect(x, y) ? original(x, y) : inRect(sx, sy) ? original(sx, sy) : kBlack;
            ASSERT_EQ(rig.At(x, y), want) << x << "," << y;
        }
}

// PartlyOutside and BeyondRightEdge clip the rectangle to the layer before moving. ByWidth moves
// by the full width of 10 and leaves the rectangle all black. OutsideLayer changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Directions, GfxScrollMoves,
    testing::Values(TScrollCase{"Left", 1, 1, 10, 8, -3, 0}, TScrollCase{"Right", 1, 1, 10, 8, 3, 0},
                    TScrollCase{"Up", 1, 1, 10, 8, 0, -2}, TScrollCase{"Down", 1, 1, 10, 8, 0, 2},
                    TScrollCase{"UpLeft", 1, 1, 10, 8, -3, -2}, TScrollCase{"UpRight", 1, 1, 10, 8, 3, -2},
                    TScrollCase{"DownLeft", 1, 1, 10, 8, -3, 2}, TScrollCase{"DownRight", 1, 1, 10, 8, 3, 2},
                    TScrollCase{"ReversedCorners", 10, 8, 1, 1, -1, 1}, TScrollCase{"ByOne", 0, 0, 11, 9, 1, 1},
                    TScrollCase{"Nothing", 1, 1, 10, 8, 0, 0},
                    TScrollCase{"ByWidthLessOne", 1, 1, 10, 8, -9, 0},
                    TScrollCase{"ByWidth", 1, 1, 10, 8, 10, 0}, TScrollCase{"ByHeight", 1, 1, 10, 8, 0, -8},
                    TScrollCase{"PastWidth", 1, 1, 10, 8, -50, 1}, TScrollCase{"Limits", 1, 1, 10, 8, INT_MIN, INT_MIN},
                    TScrollCase{"LimitsPositive", 1, 1, 10, 8, INT_MAX, 0},
                    TScrollCase{"PartlyOutside", -5, -5, 8, 20, -2, 3},
                    TScrollCase{"BeyondRightEdge", 4, 2, 100, 7, -3, 0},
                    TScrollCase{"WholeRange", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 5, -4},
                    TScrollCase{"OutsideLayer", 20, 20, 30, 30, 1, 1}, TScrollCase{"SingleColumn", 5, 0, 5, 9, 0, 3}),
    [](const testing::TestParamInfo<TScrollCase>& i) { return std::string(i.param.Name); });


// The window composes the layer only inside its ink bounds: every pixel that
// is not transparent lies in them after each command, and they stay tight
// for a drawing in a corner and empty once the layer is cleared whole.
TEST(GfxInkBounds, HoldEveryPixelThatShows)
{
    struct TStep {
        const char* Command;
        std::optional<QRect> Bounds; // as expected after it, where it is known
    };
    // QRect() is empty. QRect(600, 10, 21, 21) covers x 600 to 620 and y 10 to 30 inclusive, and
    // the plot at (5, 6) extends it to the corner from (5, 6) to (620, 30).
    const TStep steps[] = {
        {"I 255,0,0,1", QRect()},
        {"L 600 10 620 30", QRect(600, 10, 21, 21)},
        {"P 5 6", QRect(QPoint(5, 6), QPoint(620, 30))},
        {"C 0 0 639 383", QRect()},
        {"I 0,0,0,1", {}},
        {"L 0 0 100 100", {}}, // black: transparent, however counted
        {"C 0 0 1000 1000", QRect()},
        {"I 0,255,0,3", {}},
        {"A 100 100 140 130 0 180", {}},
        {"S 90 90 200 200 50 40", {}}, // the arc moved down and right
        {"S 0 0 639 383 -600 0", {}},  // off the left edge but for its end
        {"C 0 0 300 383", {}},         // a part cleared
        {"L 300 200 340 200", {}},
        {"L 300 220 340 220", {}},
        {"L 300 200 300 220", {}},
        {"L 340 200 340 220", {}},
        {"F 320 210", {}},
        {"F 5 5", {}}, // the whole layer around the box
        {"C 0 0 639 383", QRect()},
    };
    TGfxRig rig;
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Command);
        // The steps run in order on one rig, so each step's bounds build on those before it.
        rig.Command(step.Command);
        const QRect bounds = rig.Gfx.InkBounds;
        int outside = 0;
        for (int y = 0; y < rig.Layer.height(); ++y)
            for (int x = 0; x < rig.Layer.width(); ++x)
                outside += rig.At(x, y) != kBlack && !bounds.contains(x, y);
        EXPECT_EQ(outside, 0) << "pixels showing outside " << bounds.x() << "," << bounds.y() << " "
                              << bounds.width() << "x" << bounds.height();
        if (step.Bounds) {
            EXPECT_EQ(bounds, *step.Bounds);
        }
    }
}

} // namespace
