#include "terminal/box_glyphs.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace {

// The style of a line's arm.
constexpr uint8_t kNo = 0;
constexpr uint8_t kLight = 1;
constexpr uint8_t kDouble = 2;

enum class TBoxKind : uint8_t { Shade, Lines, Block };

struct TBoxGlyph {
    TBoxKind Kind;
    // Lines: the style of the arm leaving the cell upwards, downwards, to
    // the left and to the right.
    uint8_t Up, Down, Left, Right;
    // Block: the rectangle covered, in half cells (0..2).
    uint8_t X0, Y0, X1, Y1;
    // Shade: the coverage throughout the cell.
    uint8_t Coverage;
};

constexpr TBoxGlyph Shade(uint8_t Coverage)
{
    return {TBoxKind::Shade, 0, 0, 0, 0, 0, 0, 0, 0, Coverage};
}
constexpr TBoxGlyph Lines(uint8_t Up, uint8_t Down, uint8_t Left, uint8_t Right)
{
    return {TBoxKind::Lines, Up, Down, Left, Right, 0, 0, 0, 0, 0};
}
constexpr TBoxGlyph Block(uint8_t X0, uint8_t Y0, uint8_t X1, uint8_t Y1)
{
    return {TBoxKind::Block, 0, 0, 0, 0, X0, Y0, X1, Y1, 0};
}

// A shade is an even tone rather than a dot pattern: a pattern cannot
// continue across a cell edge when the cell is an odd number of pixels
// wide or high, and the seam would show on every such font.
constexpr std::array<TBoxGlyph, kBoxGlyphLast - kBoxGlyphFirst + 1> kBoxGlyphs = {
    Shade(64), Shade(128), Shade(191),                            // 176 light, medium, dark shade
    Lines(kLight, kLight, kNo, kNo),                              // 179 vertical
    Lines(kLight, kLight, kLight, kNo),                           // 180 vertical and left
    Lines(kLight, kLight, kDouble, kNo),                          // 181
    Lines(kDouble, kDouble, kLight, kNo),                         // 182
    Lines(kNo, kDouble, kLight, kNo),                             // 183
    Lines(kNo, kLight, kDouble, kNo),                             // 184
    Lines(kDouble, kDouble, kDouble, kNo),                        // 185
    Lines(kDouble, kDouble, kNo, kNo),                            // 186 double vertical
    Lines(kNo, kDouble, kDouble, kNo),                            // 187
    Lines(kDouble, kNo, kDouble, kNo),                            // 188
    Lines(kDouble, kNo, kLight, kNo),                             // 189
    Lines(kLight, kNo, kDouble, kNo),                             // 190
    Lines(kNo, kLight, kLight, kNo),                              // 191 down and left
    Lines(kLight, kNo, kNo, kLight),                              // 192 up and right
    Lines(kLight, kNo, kLight, kLight),                           // 193
    Lines(kNo, kLight, kLight, kLight),                           // 194
    Lines(kLight, kLight, kNo, kLight),                           // 195
    Lines(kNo, kNo, kLight, kLight),                              // 196 horizontal
    Lines(kLight, kLight, kLight, kLight),                        // 197
    Lines(kLight, kLight, kNo, kDouble),                          // 198
    Lines(kDouble, kDouble, kNo, kLight),                         // 199
    Lines(kDouble, kNo, kNo, kDouble),                            // 200
    Lines(kNo, kDouble, kNo, kDouble),                            // 201
    Lines(kDouble, kNo, kDouble, kDouble),                        // 202
    Lines(kNo, kDouble, kDouble, kDouble),                        // 203
    Lines(kDouble, kDouble, kNo, kDouble),                        // 204
    Lines(kNo, kNo, kDouble, kDouble),                            // 205 double horizontal
    Lines(kDouble, kDouble, kDouble, kDouble),                    // 206
    Lines(kLight, kNo, kDouble, kDouble),                         // 207
    Lines(kDouble, kNo, kLight, kLight),                          // 208
    Lines(kNo, kLight, kDouble, kDouble),                         // 209
    Lines(kNo, kDouble, kLight, kLight),                          // 210
    Lines(kDouble, kNo, kNo, kLight),                             // 211
    Lines(kLight, kNo, kNo, kDouble),                             // 212
    Lines(kNo, kLight, kNo, kDouble),                             // 213
    Lines(kNo, kDouble, kNo, kLight),                             // 214
    Lines(kDouble, kDouble, kLight, kLight),                      // 215
    Lines(kLight, kLight, kDouble, kDouble),                      // 216
    Lines(kLight, kNo, kLight, kNo),                              // 217 up and left
    Lines(kNo, kLight, kNo, kLight),                              // 218 down and right
    Block(0, 0, 2, 2), Block(0, 1, 2, 2), Block(0, 0, 1, 2),      // 219 full, lower half, left half
    Block(1, 0, 2, 2), Block(0, 0, 2, 1),                         // 222 right half, upper half
};

// A cell's coverage, with rectangles clipped to it: every fill takes any
// coordinates, so tiny cells need no cases of their own.
struct TCellMask {
    uint8_t* Out;
    int32_t W, H;

    // Sets [X0, X1) x [Y0, Y1) to Value.
    void Fill(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint8_t Value) const
    {
        X0 = std::clamp(X0, 0, W);
        X1 = std::clamp(X1, 0, W);
        Y0 = std::clamp(Y0, 0, H);
        Y1 = std::clamp(Y1, 0, H);
        for (int32_t y = Y0; y < Y1 && X0 < X1; ++y)
            std::memset(Out + static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(X0), Value,
                        static_cast<size_t>(X1 - X0));
    }
};

void DrawLines(const TBoxGlyph& G, const TCellMask& M)
{
    const int32_t t = BoxLineWidth(M.W);
    // A light line's first column and row. Every cell of a size has the
    // same ones, so lines meet; a double line's strokes lie one line width
    // before and after them, with the light line's place as their gap.
    const int32_t vx = (M.W - t) / 2;
    const int32_t hy = (M.H - t) / 2;
    const uint8_t across = std::max(G.Left, G.Right);
    const uint8_t along = std::max(G.Up, G.Down);
    const bool bothAcross = G.Left != kNo && G.Right != kNo;
    const bool bothAlong = G.Up != kNo && G.Down != kNo;

    if (across == kDouble && along == kDouble) {
        // Each double arm as one band three strokes wide reaching past the
        // middle, then each arm's gap cut out of the bands: the strokes turn
        // the corners (outer stroke with outer stroke, inner with inner) and
        // part where another arm's gap passes through.
        if (G.Left != kNo || G.Right != kNo)
            M.Fill(G.Left != kNo ? 0 : vx - t, hy - t, G.Right != kNo ? M.W : vx + 2 * t, hy + 2 * t, 255);
        if (G.Up != kNo || G.Down != kNo)
            M.Fill(vx - t, G.Up != kNo ? 0 : hy - t, vx + 2 * t, G.Down != kNo ? M.H : hy + 2 * t, 255);
        if (G.Left != kNo || G.Right != kNo)
            M.Fill(G.Left != kNo ? 0 : vx, hy, G.Right != kNo ? M.W : vx + t, hy + t, 0);
        if (G.Up != kNo || G.Down != kNo)
            M.Fill(vx, G.Up != kNo ? 0 : hy, vx + t, G.Down != kNo ? M.H : hy + t, 0);
        return;
    }

    // Where the strokes of each direction lie: one for a light line, two
    // for a double one. [top, bottom) spans the horizontal strokes, the
    // first of them ending at top + t, the last starting at bottom - t.
    const int32_t top = across == kDouble ? hy - t : hy;
    const int32_t bottom = across == kDouble ? hy + 2 * t : hy + t;
    const int32_t left = along == kDouble ? vx - t : vx;
    const int32_t right = along == kDouble ? vx + 2 * t : vx + t;

    // A light line ending at a perpendicular line runs to that line's far
    // stroke at a corner, and only to its near stroke at a T, so that it
    // never crosses a double line's gap.
    if (across == kLight) {
        const int32_t x0 = G.Left != kNo ? 0 : bothAlong ? right - t : left;
        const int32_t x1 = G.Right != kNo ? M.W : bothAlong ? left + t : right;
        M.Fill(x0, hy, x1, hy + t, 255);
    } else if (across == kDouble) {
        // Across a light line or none: both strokes run unbroken.
        const int32_t x0 = G.Left != kNo ? 0 : left;
        const int32_t x1 = G.Right != kNo ? M.W : right;
        M.Fill(x0, hy - t, x1, hy, 255);
        M.Fill(x0, hy + t, x1, hy + 2 * t, 255);
    }
    if (along == kLight) {
        const int32_t y0 = G.Up != kNo ? 0 : bothAcross ? bottom - t : top;
        const int32_t y1 = G.Down != kNo ? M.H : bothAcross ? top + t : bottom;
        M.Fill(vx, y0, vx + t, y1, 255);
    } else if (along == kDouble) {
        const int32_t y0 = G.Up != kNo ? 0 : top;
        const int32_t y1 = G.Down != kNo ? M.H : bottom;
        M.Fill(vx - t, y0, vx, y1, 255);
        M.Fill(vx + t, y0, vx + 2 * t, y1, 255);
    }
}

} // namespace

bool IsBoxGlyph(int32_t Ch)
{
    return Ch >= kBoxGlyphFirst && Ch <= kBoxGlyphLast;
}

int32_t BoxLineWidth(int32_t CellW)
{
    // An eighth of the width, rounded: one pixel at the usual sizes, as
    // heavy as a font's own strokes at large ones.
    return std::max(1, (CellW + 4) / 8);
}

void DrawBoxGlyph(int32_t Ch, int32_t CellW, int32_t CellH, uint8_t* Out)
{
    if (CellW <= 0 || CellH <= 0)
        return;
    const TCellMask mask{Out, CellW, CellH};
    mask.Fill(0, 0, CellW, CellH, 0);
    if (!IsBoxGlyph(Ch))
        return;
    const TBoxGlyph& g = kBoxGlyphs[static_cast<size_t>(Ch - kBoxGlyphFirst)];
    switch (g.Kind) {
    case TBoxKind::Shade:
        mask.Fill(0, 0, CellW, CellH, g.Coverage);
        break;
    case TBoxKind::Block:
        // Halves split at the same pixel, so that an upper and a lower half
        // (or a left and a right one) make up exactly the full block.
        mask.Fill(g.X0 * CellW / 2, g.Y0 * CellH / 2, g.X1 * CellW / 2, g.Y1 * CellH / 2, 255);
        break;
    case TBoxKind::Lines:
        DrawLines(g, mask);
        break;
    }
}
