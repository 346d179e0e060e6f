// The box, block and shade characters drawn by rule: at every cell size each
// arm of a line leaves its cell where the same arm of the next cell arrives,
// junctions hold together, and blocks and shades fill the cell.

#include "terminal/box_glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TMask {
    int W, H;
    std::vector<uint8_t> V;
    uint8_t At(int X, int Y) const { return V[static_cast<size_t>(Y * W + X)]; }
    bool Lit(int X, int Y) const { return At(X, Y) != 0; }
    // The lit pixels of column X or row Y as a string of '#' and '.'.
    std::string Column(int X) const
    {
        std::string s;
        for (int y = 0; y < H; ++y)
            s += Lit(X, y) ? '#' : '.';
        return s;
    }
    std::string Row(int Y) const
    {
        std::string s;
        for (int x = 0; x < W; ++x)
            s += Lit(x, Y) ? '#' : '.';
        return s;
    }
};

TMask Glyph(int Ch, int W, int H)
{
    TMask m{W, H, std::vector<uint8_t>(static_cast<size_t>(W * H), 0xAA)};
    DrawBoxGlyph(Ch, W, H, m.V.data());
    return m;
}

// Cells of the sizes fonts give (the default font's 10 x 19 among them),
// odd and even both ways, from one-pixel lines to lines several pixels
// thick; from the narrowest with room for a double line and a pixel on
// either side of it.
std::vector<std::pair<int, int>> CellSizes()
{
    std::vector<std::pair<int, int>> sizes;
    for (int w = 5; w <= 32; ++w)
        for (const int h : {2 * w - 1, 2 * w, 2 * w + 1})
            sizes.emplace_back(w, h);
    return sizes;
}

// The style of each line's arms, up, down, left, right (0 none, 1 light, 2
// double), and how many separate strokes the character is made of.
struct TLineCase {
    int Ch;
    int Up, Down, Left, Right;
    int Strokes;
};

const TLineCase kLines[] = {
    {179, 1, 1, 0, 0, 1}, {180, 1, 1, 1, 0, 1}, {181, 1, 1, 2, 0, 1}, {182, 2, 2, 1, 0, 2}, {183, 0, 2, 1, 0, 1},
    {184, 0, 1, 2, 0, 1}, {185, 2, 2, 2, 0, 3}, {186, 2, 2, 0, 0, 2}, {187, 0, 2, 2, 0, 2}, {188, 2, 0, 2, 0, 2},
    {189, 2, 0, 1, 0, 1}, {190, 1, 0, 2, 0, 1}, {191, 0, 1, 1, 0, 1}, {192, 1, 0, 0, 1, 1}, {193, 1, 0, 1, 1, 1},
    {194, 0, 1, 1, 1, 1}, {195, 1, 1, 0, 1, 1}, {196, 0, 0, 1, 1, 1}, {197, 1, 1, 1, 1, 1}, {198, 1, 1, 0, 2, 1},
    {199, 2, 2, 0, 1, 2}, {200, 2, 0, 0, 2, 2}, {201, 0, 2, 0, 2, 2}, {202, 2, 0, 2, 2, 3}, {203, 0, 2, 2, 2, 3},
    {204, 2, 2, 0, 2, 3}, {205, 0, 0, 2, 2, 2}, {206, 2, 2, 2, 2, 4}, {207, 1, 0, 2, 2, 2}, {208, 2, 0, 1, 1, 1},
    {209, 0, 1, 2, 2, 2}, {210, 0, 2, 1, 1, 1}, {211, 2, 0, 0, 1, 1}, {212, 1, 0, 0, 2, 1}, {213, 0, 1, 0, 2, 1},
    {214, 0, 2, 0, 1, 1}, {215, 2, 2, 1, 1, 1}, {216, 1, 1, 2, 2, 1}, {217, 1, 0, 1, 0, 1}, {218, 0, 1, 0, 1, 1},
};

// Separate groups of lit pixels, neighbours across and down joining.
int Strokes(const TMask& M)
{
    std::vector<bool> seen(M.V.size(), false);
    int groups = 0;
    for (int start = 0; start < M.W * M.H; ++start) {
        if (seen[static_cast<size_t>(start)] || M.V[static_cast<size_t>(start)] == 0)
            continue;
        ++groups;
        std::vector<int> todo{start};
        seen[static_cast<size_t>(start)] = true;
        while (!todo.empty()) {
            const int p = todo.back();
            todo.pop_back();
            const int x = p % M.W, y = p / M.W;
            const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= M.W || ny >= M.H)
                    continue;
                const auto q = static_cast<size_t>(ny * M.W + nx);
                if (!seen[q] && M.V[q] != 0) {
                    seen[q] = true;
                    todo.push_back(static_cast<int>(q));
                }
            }
        }
    }
    return groups;
}

// The runs of '#' in a profile, as (first, length).
std::vector<std::pair<int, int>> Runs(const std::string& Profile)
{
    std::vector<std::pair<int, int>> runs;
    const int n = static_cast<int>(Profile.size());
    for (int i = 0; i < n;) {
        int end = i;
        while (end < n && Profile[static_cast<size_t>(end)] == '#')
            ++end;
        if (end > i)
            runs.emplace_back(i, end - i);
        i = std::max(end, i + 1);
    }
    return runs;
}

TEST(BoxGlyphs, StraightLinesAreCentredStrokesWithTheLightLineInTheDoubleGap)
{
    for (const auto& [w, h] : CellSizes()) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const int t = BoxLineWidth(w);
        EXPECT_GE(t, 1);
        const struct {
            int Ch;
            bool Across;
        } straight[] = {{196, true}, {205, true}, {179, false}, {186, false}};
        for (const auto& s : straight) {
            const TMask m = Glyph(s.Ch, w, h);
            // Every column of a horizontal line (row of a vertical one) is the same.
            const std::string first = s.Across ? m.Column(0) : m.Row(0);
            for (int i = 1; i < (s.Across ? w : h); ++i)
                ASSERT_EQ(s.Across ? m.Column(i) : m.Row(i), first) << "byte " << s.Ch << " at " << i;
            const auto runs = Runs(first);
            const int length = s.Across ? h : w;
            if (s.Ch == 196 || s.Ch == 179) {
                ASSERT_EQ(runs.size(), 1u) << first;
                EXPECT_EQ(runs[0].second, t) << first;
                // Centred: the space before and after differ by a pixel at most.
                EXPECT_LE(std::abs(runs[0].first - (length - runs[0].first - t)), 1) << first;
            } else {
                ASSERT_EQ(runs.size(), 2u) << first;
                EXPECT_EQ(runs[0].second, t) << first;
                EXPECT_EQ(runs[1].second, t) << first;
                // The gap is the light line's place.
                const TMask light = Glyph(s.Across ? 196 : 179, w, h);
                const auto lightRun = Runs(s.Across ? light.Column(0) : light.Row(0))[0];
                EXPECT_EQ(runs[0].first + t, lightRun.first) << first;
                EXPECT_EQ(runs[1].first, lightRun.first + t) << first;
            }
        }
    }
}

// What makes lines join: every arm leaves its edge exactly where the straight
// line of its style does, and an edge without an arm is empty. So whatever
// two characters stand side by side or one above the other, an arm meets the
// arm of the same style in the next cell.
TEST(BoxGlyphs, EveryArmLeavesItsEdgeWhereTheStraightLineOfItsStyleDoes)
{
    for (const auto& [w, h] : CellSizes()) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const std::string noRow(static_cast<size_t>(w), '.');
        const std::string noColumn(static_cast<size_t>(h), '.');
        const std::string across[] = {noColumn, Glyph(196, w, h).Column(0), Glyph(205, w, h).Column(0)};
        const std::string along[] = {noRow, Glyph(179, w, h).Row(0), Glyph(186, w, h).Row(0)};
        for (const auto& c : kLines) {
            const TMask m = Glyph(c.Ch, w, h);
            EXPECT_EQ(m.Row(0), along[c.Up]) << "top edge of byte " << c.Ch;
            EXPECT_EQ(m.Row(h - 1), along[c.Down]) << "bottom edge of byte " << c.Ch;
            EXPECT_EQ(m.Column(0), across[c.Left]) << "left edge of byte " << c.Ch;
            EXPECT_EQ(m.Column(w - 1), across[c.Right]) << "right edge of byte " << c.Ch;
        }
    }
}

// Inside the cell the arms join at the middle as the character shows: a
// corner's strokes turn into each other, a light line stops at a double
// line's near stroke at a T and crosses it at a cross, a double line parts
// where another's gap passes. Counting the separate strokes catches an arm
// that stops short or a stroke run across a gap; no ink lies outside the
// bands the arms run in.
TEST(BoxGlyphs, ArmsMeetInTheMiddleWithNoInkOutsideThem)
{
    for (const auto& [w, h] : CellSizes()) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        // The bands the horizontal and vertical lines of either style use.
        const auto rows = Runs(Glyph(205, w, h).Column(0));
        const auto cols = Runs(Glyph(186, w, h).Row(0));
        const int top = rows.front().first, bottom = rows.back().first + rows.back().second;
        const int left = cols.front().first, right = cols.back().first + cols.back().second;
        for (const auto& c : kLines) {
            const TMask m = Glyph(c.Ch, w, h);
            EXPECT_EQ(Strokes(m), c.Strokes) << "byte " << c.Ch;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (!m.Lit(x, y))
                        continue;
                    EXPECT_EQ(m.At(x, y), 255) << "byte " << c.Ch;
                    const bool inRows = y >= top && y < bottom, inCols = x >= left && x < right;
                    const bool allowed = (inRows && inCols) || (inRows && x < left && c.Left != 0) ||
                                         (inRows && x >= right && c.Right != 0) || (inCols && y < top && c.Up != 0) ||
                                         (inCols && y >= bottom && c.Down != 0);
                    if (!allowed) {
                        ADD_FAILURE() << "stray ink in byte " << c.Ch << " at " << x << "," << y;
                        y = h;
                        break;
                    }
                }
            }
        }
    }
}

TEST(BoxGlyphs, BlocksFillTheirPartAndShadesAreEvenTones)
{
    // Which quarter of the cell (top left, top right, bottom left, bottom
    // right) a block covers.
    const struct {
        int Ch;
        bool Quarters[4];
    } blocks[] = {
        {219, {true, true, true, true}},   {220, {false, false, true, true}}, {221, {true, false, true, false}},
        {222, {false, true, false, true}}, {223, {true, true, false, false}},
    };
    for (const auto& [w, h] : CellSizes()) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        for (const auto& b : blocks) {
            const TMask m = Glyph(b.Ch, w, h);
            const std::pair<int, int> corners[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ(m.Lit(corners[q].first, corners[q].second), b.Quarters[q])
                    << "byte " << b.Ch << " corner " << q;
            for (const uint8_t v : m.V)
                ASSERT_TRUE(v == 0 || v == 255) << "byte " << b.Ch;
        }
        // The halves of a pair split the cell at the same pixel: together
        // they are the full block, without overlap.
        for (const auto& [a, b] : {std::pair{220, 223}, std::pair{221, 222}}) {
            const TMask ma = Glyph(a, w, h), mb = Glyph(b, w, h);
            int lit = 0;
            for (size_t i = 0; i < ma.V.size(); ++i) {
                EXPECT_NE(ma.V[i] == 255, mb.V[i] == 255) << a << " and " << b << " at pixel " << i;
                lit += ma.V[i] == 255;
            }
            const int half = static_cast<int>(ma.V.size()) / 2;
            EXPECT_LE(std::abs(lit - half), std::max(w, h)) << a;
        }
        int previous = 0;
        for (const int ch : {176, 177, 178}) {
            const TMask m = Glyph(ch, w, h);
            EXPECT_TRUE(std::all_of(m.V.begin(), m.V.end(), [&](uint8_t v) { return v == m.V[0]; })) << ch;
            EXPECT_GT(m.V[0], previous) << ch;
            EXPECT_LT(m.V[0], 255) << ch;
            previous = m.V[0];
        }
    }
}

TEST(BoxGlyphs, OtherBytesAndTinyCellsStayInsideTheCell)
{
    for (const int ch : {-1, 0, 65, 175, 224, 255, 256})
        EXPECT_FALSE(IsBoxGlyph(ch)) << ch;
    for (int ch = 176; ch <= 223; ++ch)
        EXPECT_TRUE(IsBoxGlyph(ch)) << ch;
    for (const int ch : {65, 175, 224}) {
        const TMask m = Glyph(ch, 10, 19);
        EXPECT_TRUE(std::all_of(m.V.begin(), m.V.end(), [](uint8_t v) { return v == 0; })) << ch;
    }
    // Cells from one pixel up: nothing is written outside them.
    for (int w = 1; w <= 6; ++w) {
        for (int h = 1; h <= 8; ++h) {
            for (int ch = 176; ch <= 223; ++ch) {
                std::vector<uint8_t> buffer(static_cast<size_t>(w * h) + 32, 0x5A);
                DrawBoxGlyph(ch, w, h, buffer.data() + 16);
                for (size_t i = 0; i < 16; ++i) {
                    ASSERT_EQ(buffer[i], 0x5A) << ch << " in " << w << " x " << h;
                    ASSERT_EQ(buffer[buffer.size() - 1 - i], 0x5A) << ch << " in " << w << " x " << h;
                }
            }
        }
    }
    DrawBoxGlyph(219, 0, 5, nullptr); // an empty cell has nothing to write
}

} // namespace
