// The text screen: corner handling, pixel-exact scrolls and shifts, the
// colour rules of a drawn cell and the glyphs it is drawn with.

#include "support/first_difference.h"
#include "support/terminal_rig.h"
#include "terminal/box_glyphs.h"
#include "terminal/cp437.h"
#include "terminal/pixel_ops.h"

#include <QFontMetrics>
#include <QPainter>

#include <functional>
#include <optional>
#include <random>

namespace {

[[maybe_unused]] auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QGuiApplication>);

// Gives every pixel of the text layer its own colour and every shadow cell
// its own letter, so that any misplaced pixel or byte shows.
void Paint(TTermRig& R)
{
    QImage& img = R.Term.Image1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            reinterpret_cast<uint32_t*>(img.scanLine(y))[x] = 0xFF000000u | static_cast<uint32_t>(y * 4096 + x);
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenCols; ++c)
            R.Term.TextShadow[r][c] = static_cast<uint8_t>('!' + (r * 7 + c) % 90);
}

// Where each cell's content is expected to come from after an operation:
// {Col, Row} of the source cell, or {0, 0} for a cleared cell.
using TSourceMap = std::function<std::pair<int, int>(int Col, int Row)>;

// Checks the layer and the shadow against Before, cell by cell.
void ExpectMoved(const TTermRig& R, const QImage& Before, const TTextShadowCopy& Shadow, const TSourceMap& Source,
                 uint32_t Fill)
{
    const int w = R.Term.CellW, h = R.Term.CellH;
    int bad = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenCols; ++col) {
            const auto [sc, sr] = Source(col, row);
            const uint8_t wantChar = sc == 0 ? ' ' : Shadow[sr][sc];
            if (R.Term.TextShadow[row][col] != wantChar && ++bad < 10)
                ADD_FAILURE() << "shadow (" << col << "," << row << ")";
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint32_t want =
                        sc == 0 ? Fill
                                : reinterpret_cast<const uint32_t*>(Before.constScanLine((sr - 1) * h + y))[(sc - 1) * w + x];
                    if (R.Pixel((col - 1) * w + x, (row - 1) * h + y) != want) {
                        if (++bad < 10)
                            ADD_FAILURE() << "pixel of cell (" << col << "," << row << ") at " << x << "," << y;
                        y = h;
                        break;
                    }
                }
            }
        }
    }
    EXPECT_EQ(bad, 0);
}

struct TBlockCase {
    const char* Name;
    int C1, R1, C2, R2;
    int Cmin, Rmin, Cmax, Rmax; // the block after ordering and clamping
};

const TBlockCase kBlocks[] = {
    {"whole screen reversed", 80, 24, 1, 1, 1, 1, 80, 24},
    {"all zero is the top left cell", 0, 0, 0, 0, 1, 1, 1, 1},
    {"past the right edge", 5, 3, 200, 3, 5, 3, 80, 3},
    {"negative and huge", -2147483647 - 1, 30, 2147483647, -5, 1, 1, 80, 24},
    {"one cell", 40, 12, 40, 12, 40, 12, 40, 12},
    {"bottom rows", 10, 24, 20, 20, 10, 20, 20, 24},
};

TEST(TextScreen, ClearTextRectOrdersAndClampsCorners)
{
    for (const auto& c : kBlocks) {
        SCOPED_TRACE(c.Name);
        TTermRig r;
        Paint(r);
        const QImage before = r.Term.Image1.copy();
        const auto shadow = r.Term.TextShadow;
        r.Term.Attr.BgIndex = 4;
        r.Term.DimMode = 2; // neither the dim offset nor reverse applies to cleared cells
        r.Term.Attr.ReverseAttr = true;
        r.Term.ClearTextRect(c.C1, c.R1, c.C2, c.R2);
        ExpectMoved(r, before, shadow,
                    [&](int col, int row) {
                        const bool inside = col >= c.Cmin && col <= c.Cmax && row >= c.Rmin && row <= c.Rmax;
                        return inside ? std::pair{0, 0} : std::pair{col, row};
                    },
                    r.Rgb(4));
    }
}

struct TMoveCase {
    const char* Name;
    bool Scroll; // ScrollTextRectN, else ShiftTextLineN
    int C1, R1, C2, R2, Dir, Count; // for a shift R1 is the row and R2 unused
};

const TMoveCase kMoves[] = {
    {"scroll whole screen up", true, 1, 1, 80, 24, +1, 1},
    {"scroll whole screen down", true, 1, 1, 80, 24, -1, 1},
    {"scroll region up by 3", true, 1, 5, 80, 20, +1, 3},
    {"scroll region down by 3", true, 1, 5, 80, 20, -1, 3},
    {"scroll part of the width up", true, 70, 2, 10, 9, +1, 1},
    {"scroll part of the width down", true, 10, 9, 70, 2, -1, 2},
    {"scroll one row clears it", true, 1, 5, 80, 5, +1, 1},
    {"scroll by the height clears", true, 3, 3, 30, 10, -1, 8},
    {"scroll by 2^31-1", true, 1, 1, 80, 24, +1, 2147483647},
    {"scroll off-screen corners", true, -7, 22, 99, 99, -1, 1},
    {"shift right from 10", false, 10, 3, 80, 0, +1, 1},
    {"shift left from 10", false, 10, 3, 80, 0, -1, 1},
    {"shift right by 5 in the middle", false, 30, 12, 20, 0, +1, 5},
    {"shift left by 5 in the middle", false, 20, 12, 30, 0, -1, 5},
    {"shift one cell clears it", false, 80, 3, 80, 0, -1, 1},
    {"shift by the width clears", false, 1, 24, 80, 0, +1, 80},
    {"shift by 2^31-1", false, 1, 1, 80, 0, -1, 2147483647},
    {"shift row clamped", false, 0, 99, 5, 0, +1, 2},
};

TEST(TextScreen, ScrollsAndShiftsMovePixelsAndShadowExactly)
{
    for (const bool batched : {false, true}) {
        for (const auto& m : kMoves) {
            SCOPED_TRACE(std::string(m.Name) + (batched ? " (batched)" : ""));
            TTermRig r;
            Paint(r);
            const QImage before = r.Term.Image1.copy();
            const auto shadow = r.Term.TextShadow;
            r.Term.Attr.BgIndex = 3;
            const int cmin = std::clamp(std::min(m.C1, m.C2), 1, 80), cmax = std::clamp(std::max(m.C1, m.C2), 1, 80);
            int rmin, rmax;
            {
                std::optional<TTerminalBatch> batch;
                if (batched)
                    batch.emplace(r.Term);
                if (m.Scroll) {
                    rmin = std::clamp(std::min(m.R1, m.R2), 1, 24);
                    rmax = std::clamp(std::max(m.R1, m.R2), 1, 24);
                    r.Term.ScrollTextRectN(m.C1, m.R1, m.C2, m.R2, m.Dir, m.Count);
                } else {
                    rmin = rmax = std::clamp(m.R1, 1, 24);
                    r.Term.ShiftTextLineN(m.C1, m.C2, m.R1, m.Dir, m.Count);
                }
            }
            ExpectMoved(r, before, shadow,
                        [&](int col, int row) -> std::pair<int, int> {
                            if (col < cmin || col > cmax || row < rmin || row > rmax)
                                return {col, row};
                            if (m.Scroll) {
                                const int64_t src = int64_t{row} + int64_t{m.Dir} * m.Count;
                                return src >= rmin && src <= rmax ? std::pair{col, int(src)} : std::pair{0, 0};
                            }
                            const int64_t src = int64_t{col} - int64_t{m.Dir} * m.Count;
                            return src >= cmin && src <= cmax ? std::pair{int(src), row} : std::pair{0, 0};
                        },
                        r.Rgb(3));
        }
    }
}

TEST(TextScreen, OneStepOperationsEqualTheirCountedForms)
{
    TTermRig a, b;
    Paint(a);
    Paint(b);
    for (int i = 0; i < 3; ++i)
        a.Term.ScrollTextRect(1, 4, 80, 18, -1);
    for (int i = 0; i < 3; ++i)
        a.Term.ShiftTextLine(5, 60, 7, +1);
    b.Term.ScrollTextRectN(1, 4, 80, 18, -1, 3);
    b.Term.ShiftTextLineN(5, 60, 7, +1, 3);
    EXPECT_TRUE(a.Term.Image1 == b.Term.Image1);
    EXPECT_TRUE(a.Term.TextShadow == b.Term.TextShadow);
}

TEST(TextScreen, BadDirectionShowsMessageAndChangesNothing)
{
    struct TCase {
        const char* Name;
        std::function<void(TTerminal&)> Op;
        std::string Message;
    };
    const TCase cases[] = {
        {"scroll 0", [](TTerminal& t) { t.ScrollTextRect(1, 1, 80, 24, 0); },
         "\r      invalid area scroll value (+1,-1 required)      \r"},
        {"scroll 2", [](TTerminal& t) { t.ScrollTextRectN(1, 1, 80, 24, 2, 1); },
         "\r      invalid area scroll value (+1,-1 required)      \r"},
        {"shift 0", [](TTerminal& t) { t.ShiftTextLine(1, 80, 1, 0); },
         "\r      invalid line scroll value (+1,-1 required)      \r"},
        {"shift -2", [](TTerminal& t) { t.ShiftTextLineN(1, 80, 1, -2, 0); },
         "\r      invalid line scroll value (+1,-1 required)      \r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTermRig r;
        Paint(r);
        const QImage before = r.Term.Image1.copy();
        const auto shadow = r.Term.TextShadow;
        c.Op(r.Term);
        EXPECT_TRUE(r.Term.Image1 == before);
        EXPECT_TRUE(r.Term.TextShadow == shadow);
        ASSERT_EQ(r.Host.Messages.size(), 1u);
        EXPECT_EQ(r.Host.Messages[0], c.Message);
    }
}

TEST(TextScreen, GotoCellClampsAndAlwaysMarksTheMove)
{
    struct TCase {
        int Col, Row, WantCol, WantRow;
    };
    const TCase cases[] = {
        {-1, -1, 10, 5}, {0, 100, 1, 24}, {81, 1, 80, 1}, {-2, -2, 1, 1}, {2147483647, -1, 80, 5}, {-1, 7, 10, 7},
    };
    for (const auto& c : cases) {
        TTermRig r;
        r.Term.GotoCell(10, 5);
        r.Term.Cursor.CursorMoved = false;
        r.Term.GotoCell(c.Col, c.Row);
        EXPECT_EQ(r.Term.Cursor.CurCol, c.WantCol) << c.Col << "," << c.Row;
        EXPECT_EQ(r.Term.Cursor.CurRow, c.WantRow) << c.Col << "," << c.Row;
        EXPECT_TRUE(r.Term.Cursor.CursorMoved);
    }
}

// The colours a drawn cell takes: the offsets by DimMode, dim and reverse.
TEST(TextScreen, DrawnCellColoursFollowDimModeDimAndReverse)
{
    struct TCase {
        int DimMode;
        bool Dim, Reverse;
        int Fg, Bg;
        int WantText, WantBack; // palette entries
    };
    const TCase cases[] = {
        {0, false, false, 2, 4, 10, 4},  {0, true, false, 2, 4, 2, 4},   {1, false, false, 2, 4, 10, 4},
        {1, true, false, 2, 4, 10, 4},   {2, false, false, 2, 4, 10, 12}, {2, true, false, 2, 4, 10, 12},
        {2, false, false, 2, 0, 10, 0},  {0, false, true, 7, 0, 0, 15},  {0, true, true, 7, 0, 0, 7},
        {2, false, true, 1, 5, 13, 9},   {1, false, true, 3, 6, 6, 11},
        // Values that cannot come from the device still stay in the palette.
        {7, true, false, 2, 4, 2, 4},    {-1, false, false, 9, 12, 9, 4}, {2, false, false, -1, 255, 15, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.DimMode << " dim " << c.Dim << " reverse " << c.Reverse
                                        << " fg " << c.Fg << " bg " << c.Bg);
        TTermRig r;
        for (int i = 0; i < 16; ++i)
            r.Term.Palette[i] = 0x010101 * (i * 16 + 5); // sixteen distinct greys
        r.Term.DimMode = c.DimMode;
        r.Term.Attr = {c.Fg, c.Bg, 0, c.Dim, c.Reverse};
        r.Term.DrawCell(3, 2, ' ');
        EXPECT_TRUE(r.CellIs(3, 2, r.Rgb(c.WantBack)));
        r.Term.DrawCell(4, 2, 219); // full block: its middle is text colour
        EXPECT_EQ(r.Pixel(3 * r.Term.CellW + r.Term.CellW / 2, r.Term.CellH + r.Term.CellH / 2), r.Rgb(c.WantText));
    }
}

// The rows of the cell that the font's own underline covers.
std::vector<int> UnderlineRows(const TTerminal& T, int Style)
{
    QImage cell(T.CellW, T.CellH, QImage::Format_RGB32);
    cell.fill(0u);
    QFont font = T.ScreenFont;
    font.setBold(Style & kStyleBold);
    font.setUnderline(true);
    QPainter p(&cell);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(0, QFontMetrics(font).ascent(), QStringLiteral(" "));
    p.end();
    std::vector<int> rows;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if ((cell.pixel(x, y) & 0xFFFFFFu) != 0) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// Draws what the cell should show the slow way: the glyph straight through
// QPainter, or a box, block or shade character's coverage mixing the two
// colours; the font's underline carried across the whole cell.
QImage ReferenceCell(const TTerminal& T, int Ch, int Style, uint32_t Fg, uint32_t Bg)
{
    QImage cell(T.CellW, T.CellH, QImage::Format_RGB32);
    cell.fill(Bg);
    if (IsBoxGlyph(Ch)) {
        std::vector<uint8_t> mask(static_cast<size_t>(T.CellW * T.CellH));
        DrawBoxGlyph(Ch, T.CellW, T.CellH, mask.data());
        for (int y = 0; y < T.CellH; ++y)
            for (int x = 0; x < T.CellW; ++x) {
                const uint32_t a = mask[static_cast<size_t>(y * T.CellW + x)];
                auto mix = [&](int Shift) {
                    return static_cast<int>(((Fg >> Shift & 255) * a + (Bg >> Shift & 255) * (255 - a) + 127) / 255);
                };
                cell.setPixel(x, y, qRgb(mix(16), mix(8), mix(0)));
            }
    } else {
        QFont font = T.ScreenFont;
        font.setBold(Style & kStyleBold);
        font.setUnderline(Style & kStyleUnderline);
        QPainter p(&cell);
        p.setFont(font);
        p.setPen(QColor::fromRgb(Fg));
        p.drawText(0, QFontMetrics(font).ascent(), QString(QChar(GlyphChar(Ch))));
    }
    if (Style & kStyleUnderline)
        for (const int y : UnderlineRows(T, Style))
            for (int x = 0; x < T.CellW; ++x)
                cell.setPixel(x, y, 0xFF000000u | Fg);
    return cell;
}

TEST(TextScreen, CellsShowTheGlyphAsQPainterDrawsIt)
{
    struct TCase {
        int Ch;
        char16_t Char;
        uint8_t Shadow;
    };
    const TCase cases[] = {
        {65, u'A', 'A'}, {32, u' ', ' '}, {126, u'~', '~'}, {127, 0x2302, '?'}, {254, 0x25AA, '?'}, {175, 0x00BB, '?'},
        {224, 0x03B1, '?'}, {255, 0x00A0, '?'}, {7, u'?', '?'}, {0, u'?', '?'}, {300, u'?', '?'},
    };
    for (const int style : {0, kStyleBold, kStyleUnderline, kStyleBold | kStyleUnderline}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "byte " << c.Ch << " style " << style);
            TTermRig r;
            r.Term.Attr.TextStyle = style;
            r.Term.Attr.FgIndex = 3;
            r.Term.Attr.BgIndex = 4;
            r.Term.DrawCell(7, 9, c.Ch);
            EXPECT_EQ(r.Term.TextShadow[9][7], c.Shadow);
            const int drawn = c.Ch >= 32 && c.Ch <= 255 ? c.Ch : '?';
            EXPECT_EQ(GlyphChar(drawn), c.Char);
            const QImage want = ReferenceCell(r.Term, drawn, style, r.Rgb(11), r.Rgb(4));
            EXPECT_TRUE(r.Term.Image1.copy(6 * r.Term.CellW, 8 * r.Term.CellH, r.Term.CellW, r.Term.CellH) == want);
        }
    }
}

// The glyph cache draws most cells through a table shared by the glyphs of
// one colour pair; every byte, drawn after many others in the same colours
// and styles, must still come out as QPainter draws it.
TEST(TextScreen, EveryGlyphOfAColourPairAsQPainterDrawsIt)
{
    TTermRig r;
    const std::pair<int, int> colours[] = {{3, 4}, {7, 0}, {1, 6}};
    for (const int style : {0, kStyleBold, kStyleUnderline, kStyleBold | kStyleUnderline}) {
        for (const auto& [fg, bg] : colours) {
            r.Term.Attr.TextStyle = style;
            r.Term.Attr.FgIndex = fg;
            r.Term.Attr.BgIndex = bg;
            for (int ch = 32; ch <= 255; ++ch) {
                const int col = 1 + (ch - 32) % 80, row = 1 + (ch - 32) / 80;
                r.Term.DrawCell(col, row, ch);
                const QImage want = ReferenceCell(r.Term, ch, style, r.Rgb(fg + 8), r.Rgb(bg));
                ASSERT_TRUE(r.Term.Image1.copy((col - 1) * r.Term.CellW, (row - 1) * r.Term.CellH, r.Term.CellW,
                                               r.Term.CellH) == want)
                    << "byte " << ch << " style " << style << " colours " << fg << "/" << bg;
            }
        }
    }
}

// Four boxes, light, double and both mixes, with every corner, T and cross.
const char* const kBoxFigure[] = {
    "\xda\xc4\xc2\xc4\xbf\xc9\xcd\xcb\xcd\xbb\xd5\xcd\xd1\xcd\xb8\xd6\xc4\xd2\xc4\xb7",
    "\xb3 \xb3 \xb3\xba \xba \xba\xb3 \xb3 \xb3\xba \xba \xba",
    "\xc3\xc4\xc5\xc4\xb4\xcc\xcd\xce\xcd\xb9\xc6\xcd\xd8\xcd\xb5\xc7\xc4\xd7\xc4\xb6",
    "\xc0\xc4\xc1\xc4\xd9\xc8\xcd\xca\xcd\xbc\xd4\xcd\xcf\xcd\xbe\xd3\xc4\xd0\xc4\xbd",
};

// Box, block and shade characters fill their cells and meet their
// neighbours across and down; an underline runs through every column. At
// the default font (10 x 19) and at one whose cell is odd both ways and
// whose lines are two pixels thick, with plain and bold cells mixed.
TEST(TextScreen, BoxBlockShadeAndUnderlinedCellsJoinTheirNeighbours)
{
    for (const int px : {16, 25}) {
        TTermRig r;
        QFont font("DejaVu Sans Mono");
        font.setPixelSize(px);
        r.Term.SetScreenFont(font);
        r.Term.ResetTerminal(1);
        const int w = r.Term.CellW, h = r.Term.CellH;
        SCOPED_TRACE(testing::Message() << "cell " << w << " x " << h);
        r.Term.Attr.FgIndex = 3;
        r.Term.Attr.BgIndex = 4;
        r.Term.ClearTextRect(1, 1, 80, 24);
        const uint32_t fg = r.Rgb(11), bg = r.Rgb(4);
        auto put = [&](int Col, int Row, int Ch, int Style) {
            r.Term.Attr.TextStyle = Style;
            r.Term.DrawCell(Col, Row, Ch);
        };
        for (int row = 0; row < 4; ++row)
            for (int col = 0; kBoxFigure[row][col] != 0; ++col)
                put(2 + col, 2 + row, static_cast<uint8_t>(kBoxFigure[row][col]), (row + col) % 2 ? kStyleBold : 0);
        for (int row = 2; row <= 5; ++row)
            put(24, row, 186, row % 2 ? kStyleBold : 0); // a double vertical line
        for (int col = 2; col <= 6; ++col) {
            put(col, 7, 205, col % 2 ? kStyleBold : 0); // a double horizontal line
            put(col, 9, 219, col % 2 ? kStyleBold : 0); // full blocks across
            put(10, 7 + col, 219, col % 2 ? kStyleBold : 0); // and down
            put(col, 16, "Under"[col - 2], kStyleUnderline | (col % 2 ? kStyleBold : 0));
        }
        for (int row = 9; row <= 11; ++row)
            for (int col = 13; col <= 15; ++col)
                put(col, row, 177, (row + col) % 2 ? kStyleBold : 0);

        // Across every edge between two cells of the boxes (and the blank
        // cells around them) the two sides show the same pixels.
        auto lit = [&](int X, int Y) { return r.Pixel(X, Y) != bg; };
        int joined = 0, broken = 0;
        for (int row = 1; row <= 5; ++row) {
            for (int col = 1; col <= 22; ++col) {
                bool anyAcross = false, anyDown = false, apart = false;
                for (int y = (row - 1) * h; y < row * h; ++y) {
                    apart = apart || lit(col * w - 1, y) != lit(col * w, y);
                    anyAcross = anyAcross || lit(col * w, y);
                }
                for (int x = (col - 1) * w; x < col * w; ++x) {
                    apart = apart || lit(x, row * h - 1) != lit(x, row * h);
                    anyDown = anyDown || lit(x, row * h);
                }
                if (apart && ++broken <= 3)
                    ADD_FAILURE() << "lines do not meet at the right or bottom edge of cell " << col << "," << row;
                joined += anyAcross + anyDown;
            }
        }
        EXPECT_EQ(broken, 0);
        EXPECT_EQ(joined, 84) << "edges where lines meet";

        // The double lines run unbroken: each column of the vertical one
        // (row of the horizontal one) is lit all the way or not at all.
        auto strokes = [&](int Count, int Length, auto&& LitAt) {
            int lines = 0;
            for (int i = 0; i < Count; ++i) {
                const bool first = LitAt(i, 0);
                int same = 0;
                for (int j = 0; j < Length; ++j)
                    same += LitAt(i, j) == first;
                EXPECT_EQ(same, Length) << "line " << i << " broken";
                lines += first;
            }
            return lines;
        };
        EXPECT_EQ(strokes(w, 4 * h, [&](int X, int Y) { return lit(23 * w + X, h + Y); }), 2 * BoxLineWidth(w));
        EXPECT_EQ(strokes(h, 5 * w, [&](int Y, int X) { return lit(w + X, 6 * h + Y); }), 2 * BoxLineWidth(w));

        auto everyPixel = [&](int X0, int Y0, int X1, int Y1, uint32_t Rgb) {
            for (int y = Y0; y < Y1; ++y)
                for (int x = X0; x < X1; ++x)
                    if (r.Pixel(x, y) != Rgb)
                        return false;
            return true;
        };
        EXPECT_TRUE(everyPixel(w, 8 * h, 6 * w, 9 * h, fg)) << "full blocks across";
        EXPECT_TRUE(everyPixel(9 * w, 8 * h, 10 * w, 13 * h, fg)) << "full blocks down";
        const uint32_t shade = r.Pixel(12 * w, 8 * h);
        EXPECT_NE(shade, fg);
        EXPECT_NE(shade, bg);
        EXPECT_TRUE(everyPixel(12 * w, 8 * h, 15 * w, 11 * h, shade)) << "shades tile without seams";
        bool underlined = false;
        for (int y = 15 * h; y < 16 * h && !underlined; ++y)
            underlined = everyPixel(w, y, 6 * w, y + 1, fg);
        EXPECT_TRUE(underlined) << "no row of the underlined word is lit through every column";
    }
}

TEST(TextScreen, DrawCellOutsideTheGridWritesNothing)
{
    const std::pair<int, int> cells[] = {{0, 1}, {81, 1}, {1, 0}, {1, 25}, {-2147483647 - 1, 5}, {5, 2147483647}};
    for (const auto& [col, row] : cells) {
        TTermRig r;
        Paint(r);
        const QImage before = r.Term.Image1.copy();
        const auto shadow = r.Term.TextShadow;
        r.Term.DrawCell(col, row, 'X');
        EXPECT_TRUE(r.Term.Image1 == before) << col << "," << row;
        EXPECT_TRUE(r.Term.TextShadow == shadow) << col << "," << row;
    }
}

TEST(TextScreen, NearlyFullRingKeepsTheShadowButNotThePixelsUntilCaughtUp)
{
    TTermRig r, reference;
    const QImage before = r.Term.Image1.copy();
    r.Term.RxNearlyFull = true;
    r.Term.DrawCell(1, 1, 'A');
    EXPECT_EQ(r.Term.TextShadow[1][1], 'A');
    EXPECT_TRUE(r.Term.Image1 == before);
    r.Term.TakeDamage();

    r.Term.RxNearlyFull = false;
    r.Term.DrawSkippedCells();
    reference.Term.DrawCell(1, 1, 'A');
    EXPECT_TRUE(r.Term.Image1 == reference.Term.Image1);
    EXPECT_TRUE(r.Term.TakeDamage().contains(QPoint(1, 1))) << "the drawn cell is not repainted";
}

// Cells whose pixels were skipped while the ring was nearly full are drawn
// once it has caught up, each as it was drawn, unless something drawn,
// cleared, scrolled or shifted over it since covers it: the picture is then
// the one drawing every cell at once gives.
TEST(TextScreen, SkippedCellsDrawnOnceCaughtUpGiveThePictureOfDrawingEveryCell)
{
    std::mt19937 rng(11);
    const std::string pieces[] = {
        "line of text\r\n", "\n\n\n", "\x1b[5;20r", "\x1b[r", "\x1b[24;1H", "\x1b[3L", "\x1b[2M", "\x1b[4P",
        "\x1b[4@", "\x1b[1;31;44m", "\x1b[0m", "\x1b[2J", "\x1b[K", "\x1b" "D", "\x1b" "M", "\t", "\b\b",
        "\x1b[10A", "\x1b[4h", "\x1b[4l", "\x1b[12;40H", "\x1b[7m", "x", "\xb0\xdb", "\x1b[20;1H",
    };
    std::string stream;
    for (int i = 0; i < 4000; ++i) {
        stream += pieces[rng() % std::size(pieces)];
        if (i % 40 == 0)
            for (int n = 0, lines = static_cast<int>(rng() % 40); n < lines; ++n)
                stream += "\x1b[3" + std::to_string(n % 8) + "mline " + std::to_string(i + n) + "\r\n";
    }
    TTermRig plain, skipping;
    int differ = 0;
    int heldBack = 0;
    for (size_t pos = 0; pos < stream.size() && differ < 3;) {
        const std::string_view chunk = std::string_view(stream).substr(pos, 1 + rng() % 700);
        pos += chunk.size();
        plain.Feed(chunk);
        // Some ticks run with the ring nearly full, as the pump's would.
        const bool nearlyFull = rng() % 3 != 0;
        skipping.Term.RxNearlyFull = nearlyFull;
        {
            TTerminalBatch batch(skipping.Term);
            skipping.Feed(chunk);
        }
        if (nearlyFull) {
            heldBack += skipping.Term.Image1 != plain.Term.Image1;
            continue;
        }
        skipping.Term.DrawSkippedCells();
        if (plain.Term.TextShadow != skipping.Term.TextShadow || plain.Term.Image1 != skipping.Term.Image1) {
            ADD_FAILURE() << "pictures differ after byte " << pos;
            ++differ;
        }
    }
    EXPECT_GT(heldBack, 0) << "no pixels were ever skipped";
    // Caught up at the very end, with the flag still set (the ring empty).
    skipping.Term.RxNearlyFull = true;
    skipping.Feed("\x1b[H\x1b[33mlast words");
    plain.Feed("\x1b[H\x1b[33mlast words");
    EXPECT_FALSE(skipping.Term.Image1 == plain.Term.Image1);
    skipping.Term.DrawSkippedCells();
    EXPECT_TRUE(skipping.Term.Image1 == plain.Term.Image1);
}

// The window repaints only the damage, so a held-back cell whose pixels
// something other than the catching up draws (an insert, a delete or a
// scroll of part of the width draws the cells of each row it moves first)
// must be damaged there too, on the row it shows on. Each case draws cells
// with the ring nearly full, then goes on with the flag as given, then
// catches up; after each step every changed pixel lies in the damage, and
// the end picture is the one drawing every cell at once gives.
TEST(TextScreen, HeldBackCellsAreDamagedWhereverTheyAreDrawn)
{
    using TStep = std::function<void(TTermRig&)>;
    auto feed = [](std::string Bytes) -> TStep { return [Bytes](TTermRig& R) { R.Feed(Bytes); }; };
    struct TCase {
        const char* Name;
        std::string Held;
        bool StillFull;
        TStep Then;
    };
    const TCase cases[] = {
        {"insert after the cell", "r", true, feed("\x1b[@")},
        {"insert after the cell, caught up", "r", false, feed("\x1b[@")},
        {"delete after the cell", "r", true, feed("\x1b[P")},
        {"delete after the cell, caught up", "r", false, feed("\x1b[P")},
        {"insert mode after the cell", "r", true, feed("\x1b[4hs\x1b[4l")},
        {"insert mode after the cell, caught up", "r", false, feed("\x1b[4hs\x1b[4l")},
        {"insert under held cells", "abc\b\b", true, feed("\x1b[2@")},
        {"delete in a held row", "\x1b[5;1Hheld back text\x1b[5;6H", false, feed("\x1b[3P")},
        {"held row scrolled up first", "\x1b[24;1Hbottom\n\x1b[23;3H", true, feed("\x1b[@")},
        {"scroll of part of the width", "\x1b[3;1Hleft and right", true,
         [](TTermRig& R) { R.Term.ScrollTextRectN(6, 2, 80, 4, -1, 1); }},
    };
    for (const bool batched : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (batched ? " (batched)" : ""));
            TTermRig plain, held;
            plain.Feed(c.Held);
            c.Then(plain);
            QImage shown = held.Term.Image1.copy();
            held.Term.TakeDamage();
            auto step = [&](const char* What, bool NearlyFull, const TStep& Run) {
                held.Term.RxNearlyFull = NearlyFull;
                {
                    std::optional<TTerminalBatch> batch;
                    if (batched)
                        batch.emplace(held.Term);
                    Run(held);
                }
                EXPECT_EQ(FirstChangeOutside(shown, held.Term.Image1, held.Term.TakeDamage()), "") << What;
                shown = held.Term.Image1.copy();
            };
            step("drawing held back", true, feed(c.Held));
            step("going on", c.StillFull, c.Then);
            step("catching up", false, [](TTermRig& R) { R.Term.DrawSkippedCells(); });
            EXPECT_TRUE(held.Term.Image1 == plain.Term.Image1);
        }
    }
}

TEST(TextScreen, LayersFollowTheFont)
{
    TTermRig r;
    for (const int px : {12, 16, 24}) {
        QFont font("DejaVu Sans Mono");
        font.setPixelSize(px);
        r.Term.SetScreenFont(font);
        const QFontMetrics fm(font);
        EXPECT_EQ(r.Term.CellW, fm.horizontalAdvance('#'));
        EXPECT_EQ(r.Term.CellH, fm.height());
        EXPECT_EQ(r.Term.TextAreaWidth(), 80 * r.Term.CellW);
        EXPECT_EQ(r.Term.TextAreaHeight(), 24 * r.Term.CellH);
        EXPECT_EQ(r.Term.Image1.size(), QSize(r.Term.TextAreaWidth(), r.Term.TextAreaHeight()));
        EXPECT_EQ(r.Term.Image2.size(), r.Term.Image1.size());
        EXPECT_EQ(r.Term.Image1.format(), QImage::Format_RGB32);
        EXPECT_EQ(r.Term.Image2.format(), QImage::Format_ARGB32_Premultiplied);
        r.Term.ResetTerminal(1);
        r.Term.DrawCell(80, 24, 'Z'); // the last cell fits the new layer
        EXPECT_EQ(r.Term.TextShadow[24][80], 'Z');
    }
}

// Gathered scrolls must give the picture that moving at once gives, also
// when a stream mixes them with everything else that touches the pixels.
TEST(TextScreen, BatchedStreamDrawsTheSamePictureAsUnbatched)
{
    std::mt19937 rng(7);
    const std::string pieces[] = {
        "line of text\r\n", "\n\n\n", "\x1b[5;20r", "\x1b[r", "\x1b[24;1H", "\x1b[3L", "\x1b[2M", "\x1b[4P",
        "\x1b[4@", "\x1b[1;31;44m", "\x1b[0m", "\x1b[2J", "\x1b[K", "\x1b" "D", "\x1b" "M", "\x1b" "E", "\t",
        "\b\b", "\x1b[10A", "\x1b[4h", "\x1b[4l", "\x1b[12;40H", "\x1b[7m", "x", "\xb0\xdb", "\x1b[20;1H",
    };
    std::string stream;
    for (int i = 0; i < 6000; ++i) {
        stream += pieces[rng() % std::size(pieces)];
        if (i % 50 == 0) // runs of numbered lines, longer than the screen at times
            for (int n = 0, lines = static_cast<int>(rng() % 40); n < lines; ++n)
                stream += "\x1b[3" + std::to_string(n % 8) + "mline " + std::to_string(i + n) + "\r\n";
    }
    TTermRig plain, batched;
    int differ = 0;
    for (size_t pos = 0; pos < stream.size() && differ < 3;) {
        const std::string_view chunk = std::string_view(stream).substr(pos, 1 + rng() % 700);
        plain.Feed(chunk);
        {
            TTerminalBatch batch(batched.Term);
            batched.Feed(chunk);
        }
        pos += chunk.size();
        if (plain.Term.TextShadow != batched.Term.TextShadow || plain.Term.Image1 != batched.Term.Image1) {
            ADD_FAILURE() << "pictures differ after byte " << pos;
            ++differ;
        }
    }
}

} // namespace
