#include "terminal/terminal.h"

#include "common/message_text.h"
#include "terminal/glyph_cache.h"
#include "terminal/pixel_ops.h"

#include <algorithm>
#include <cstring>

namespace {

// A block of cells named by two corners in any order, even off the screen:
// ordered first, then clamped, so it is never empty.
struct TCellBlock {
    int32_t Cmin, Rmin, Cmax, Rmax;
};

TCellBlock OrderAndClamp(int32_t C1, int32_t R1, int32_t C2, int32_t R2)
{
    const int32_t cmin = std::clamp(std::min(C1, C2), 1, kScreenCols);
    const int32_t cmax = std::clamp(std::max(C1, C2), 1, kScreenCols);
    const int32_t rmin = std::clamp(std::min(R1, R2), 1, kScreenRows);
    const int32_t rmax = std::clamp(std::max(R1, R2), 1, kScreenRows);
    return {cmin, rmin, cmax, rmax};
}

} // namespace

void TTerminal::DrawCell(int32_t Col, int32_t Row, int32_t Ch)
{
    // The bitmap covers exactly the grid: a cell outside it has no pixels.
    if (Col < 1 || Col > kScreenCols || Row < 1 || Row > kScreenRows)
        return;
    TextShadow[Row][Col] = static_cast<uint8_t>(Ch >= 32 && Ch <= 126 ? Ch : '?');

    // Indices and the mode are masked so that no value, however it was set,
    // reads outside the 16 palette entries.
    const int32_t fgIndex = Attr.FgIndex & 7;
    const int32_t bgIndex = Attr.BgIndex & 7;
    const int32_t mode = (DimMode == 1 || DimMode == 2) ? DimMode : 0;
    const int32_t textOffset = (mode == 0 && Attr.DimAttr) ? 0 : 8;
    const int32_t backOffset = (mode == 2 && bgIndex != 0) ? 8 : 0;
    uint32_t fg = ColorToRgb(Palette[fgIndex + textOffset]);
    uint32_t bg = ColorToRgb(Palette[bgIndex + backOffset]);
    if (Attr.ReverseAttr)
        std::swap(fg, bg);
    const int32_t glyph = (Ch >= 32 && Ch <= 255) ? Ch : '?';
    const int32_t at = RowAt[static_cast<size_t>(Row)];
    const TCellRef cell{fg, bg, static_cast<int16_t>(glyph), static_cast<int16_t>(Attr.TextStyle & 7), true};
    if (RxNearlyFull) {
        // No pixels now: the cell is noted and drawn once the pump has
        // caught up, unless something drawn or cleared later covers it.
        TRowWork& skipped = Skipped[static_cast<size_t>(at)];
        skipped.Cells[static_cast<size_t>(Col)] = cell;
        skipped.First = std::min(skipped.First, Col);
        skipped.Last = std::max(skipped.Last, Col);
        SkippedOwed = true;
        return;
    }
    if (SkippedOwed)
        Skipped[static_cast<size_t>(at)].Cells[static_cast<size_t>(Col)].Drawn = false;
    DamageCells(Col, Row, Col, Row);
    if (BatchDepth == 0) {
        // Out of line, so that noting a cell in a batch costs no more than
        // the note.
        DrawCellNow(Col, at, cell);
        return;
    }
    TRowWork& work = Work[static_cast<size_t>(at)];
    work.Cells[static_cast<size_t>(Col)] = cell;
    work.First = std::min(work.First, Col);
    work.Last = std::max(work.Last, Col);
    WorkOwed = true;
}

void TTerminal::DrawCellNow(int32_t Col, int32_t ImageRow, TCellRef Cell)
{
    RenderRow(ImageRow);
    BlitCell(Col, ImageRow, Cell.Ch, Cell.Style, Cell.Fg, Cell.Bg);
    FinishOperation();
}

void TTerminal::BlitCell(int32_t Col, int32_t ImageRow, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg)
{
    if (Image1.width() < TextAreaWidth() || Image1.height() < TextAreaHeight())
        return;
    const size_t stride = static_cast<size_t>(Image1.bytesPerLine()) / sizeof(uint32_t);
    uint32_t* dst =
        reinterpret_cast<uint32_t*>(Image1.scanLine((ImageRow - 1) * CellH)) + static_cast<size_t>(Col - 1) * CellW;
    Glyphs->Draw(dst, stride, Ch, Style, Fg, Bg);
}

void TTerminal::GotoCell(int32_t Col, int32_t Row)
{
    if (Col != -1)
        Cursor.CurCol = std::clamp(Col, 1, kScreenCols);
    if (Row != -1)
        Cursor.CurRow = std::clamp(Row, 1, kScreenRows);
    Cursor.CursorMoved = true;
}

void TTerminal::ClearTextRect(int32_t C1, int32_t R1, int32_t C2, int32_t R2)
{
    const TCellBlock b = OrderAndClamp(C1, R1, C2, R2);
    DamageCells(b.Cmin, b.Rmin, b.Cmax, b.Rmax);
    FillRows(b.Cmin, b.Rmin, b.Cmax, b.Rmax, ColorToRgb(Palette[Attr.BgIndex & 7]));
    for (int32_t r = b.Rmin; r <= b.Rmax; ++r)
        std::fill(&TextShadow[r][b.Cmin], &TextShadow[r][b.Cmax] + 1, ' ');
    FinishOperation();
}

void TTerminal::ScrollTextRect(int32_t C1, int32_t R1, int32_t C2, int32_t R2, int32_t Dir)
{
    ScrollTextRectN(C1, R1, C2, R2, Dir, 1);
}

void TTerminal::ShiftTextLine(int32_t C1, int32_t C2, int32_t Row, int32_t Dir)
{
    ShiftTextLineN(C1, C2, Row, Dir, 1);
}

void TTerminal::ScrollShadow(int32_t Cmin, int32_t Rmin, int32_t Cmax, int32_t Rmax, int32_t Dir, int32_t Count)
{
    const size_t width = static_cast<size_t>(Cmax - Cmin + 1);
    auto copyRow = [&](int32_t To, int32_t From) { std::memcpy(&TextShadow[To][Cmin], &TextShadow[From][Cmin], width); };
    auto blankRow = [&](int32_t R) { std::memset(&TextShadow[R][Cmin], ' ', width); };
    if (Dir == 1) {
        for (int32_t r = Rmin; r <= Rmax - Count; ++r)
            copyRow(r, r + Count);
        for (int32_t r = Rmax - Count + 1; r <= Rmax; ++r)
            blankRow(r);
    } else {
        for (int32_t r = Rmax; r >= Rmin + Count; --r)
            copyRow(r, r - Count);
        for (int32_t r = Rmin; r < Rmin + Count; ++r)
            blankRow(r);
    }
}

void TTerminal::ScrollTextRectN(int32_t C1, int32_t R1, int32_t C2, int32_t R2, int32_t Dir, int32_t Count)
{
    if (Dir != 1 && Dir != -1) {
        Host.ShowMessage(MessageText({"invalid area scroll value (+1,-1 required)"}));
        return;
    }
    if (Count <= 0)
        return;
    const TCellBlock b = OrderAndClamp(C1, R1, C2, R2);
    const int32_t height = b.Rmax - b.Rmin + 1;
    const int32_t n = std::min(Count, height);
    const uint32_t fill = ColorToRgb(Palette[Attr.BgIndex & 7]);
    ScrollShadow(b.Cmin, b.Rmin, b.Cmax, b.Rmax, Dir, n);
    DamageCells(b.Cmin, b.Rmin, b.Cmax, b.Rmax);
    if (b.Cmin == 1 && b.Cmax == kScreenCols) {
        // Whole rows: what each row is owed moves with it.
        RotateRows(b.Rmin, b.Rmax, Dir, n);
    } else {
        // Part of each row moves: row by row, in the order that reads every
        // row before it is written.
        for (int32_t r = b.Rmin; r <= b.Rmax; ++r) {
            // The pixels move now, so the cells held back on them go first.
            TakeSkippedRow(r);
            RenderRow(RowAt[static_cast<size_t>(r)]);
        }
        const int64_t x = int64_t{b.Cmin - 1} * CellW;
        const int64_t w = int64_t{b.Cmax - b.Cmin + 1} * CellW;
        if (Dir == 1)
            for (int32_t r = b.Rmin; r <= b.Rmax - n; ++r)
                CopyRect(Image1, x, RowY(r + n), w, CellH, x, RowY(r));
        else
            for (int32_t r = b.Rmax; r >= b.Rmin + n; --r)
                CopyRect(Image1, x, RowY(r - n), w, CellH, x, RowY(r));
    }
    if (Dir == 1)
        FillRows(b.Cmin, b.Rmax - n + 1, b.Cmax, b.Rmax, fill);
    else
        FillRows(b.Cmin, b.Rmin, b.Cmax, b.Rmin + n - 1, fill);
    FinishOperation();
}

void TTerminal::ShiftTextLineN(int32_t C1, int32_t C2, int32_t Row, int32_t Dir, int32_t Count)
{
    if (Dir != 1 && Dir != -1) {
        Host.ShowMessage(MessageText({"invalid line scroll value (+1,-1 required)"}));
        return;
    }
    if (Count <= 0)
        return;
    const TCellBlock b = OrderAndClamp(C1, Row, C2, Row);
    const int32_t row = b.Rmin;
    const int32_t width = b.Cmax - b.Cmin + 1;
    const int32_t n = std::min(Count, width);
    const uint32_t fill = ColorToRgb(Palette[Attr.BgIndex & 7]);

    auto& line = TextShadow[row];
    if (Dir == 1) {
        std::memmove(&line[b.Cmin + n], &line[b.Cmin], static_cast<size_t>(width - n));
        std::memset(&line[b.Cmin], ' ', static_cast<size_t>(n));
    } else {
        std::memmove(&line[b.Cmin], &line[b.Cmin + n], static_cast<size_t>(width - n));
        std::memset(&line[b.Cmax - n + 1], ' ', static_cast<size_t>(n));
    }

    DamageCells(b.Cmin, row, b.Cmax, row);
    TakeSkippedRow(row);
    RenderRow(RowAt[static_cast<size_t>(row)]);
    const int64_t y = RowY(row);
    const int64_t left = int64_t{b.Cmin - 1} * CellW;
    const int64_t right = int64_t{b.Cmax} * CellW;
    const int64_t moved = int64_t{width - n} * CellW;
    const int64_t gap = int64_t{n} * CellW;
    if (Dir == 1) {
        CopyRect(Image1, left, y, moved, CellH, left + gap, y);
        FillRect(Image1, left, y, left + gap, y + CellH, fill);
    } else {
        CopyRect(Image1, left + gap, y, moved, CellH, left, y);
        FillRect(Image1, right - gap, y, right, y + CellH, fill);
    }
    FinishOperation();
}

// ------------------------------------------------------- owed pixels, row order

void TTerminal::RenderRow(int32_t ImageRow)
{
    TRowWork& work = Work[static_cast<size_t>(ImageRow)];
    const int64_t top = int64_t{ImageRow - 1} * CellH;
    if (work.Blank) {
        work.Blank = false;
        // The cells owed below cover their own pixels (a glyph or a fill of
        // the whole cell), so only the columns between them get the row's
        // fill: a row cleared and written anew is not filled first.
        auto owed = [&](int32_t Col) {
            return Col >= work.First && Col <= work.Last && work.Cells[static_cast<size_t>(Col)].Drawn;
        };
        for (int32_t col = 1; col <= kScreenCols; ++col) {
            if (owed(col))
                continue;
            int32_t end = col;
            while (end < kScreenCols && !owed(end + 1))
                ++end;
            FillRect(Image1, int64_t{col - 1} * CellW, top, int64_t{end} * CellW, top + CellH, work.Fill);
            col = end;
        }
    }
    // The row's pixels are fetched once, not for each cell: each fetch checks
    // whether the image must be detached.
    uint32_t* pixels = nullptr;
    size_t stride = 0;
    if (work.First <= work.Last && Image1.width() >= TextAreaWidth() && Image1.height() >= TextAreaHeight()) {
        stride = static_cast<size_t>(Image1.bytesPerLine()) / sizeof(uint32_t);
        pixels = reinterpret_cast<uint32_t*>(Image1.scanLine(static_cast<int>(top)));
    }
    for (int32_t col = work.First; col <= work.Last; ++col) {
        TCellRef& c = work.Cells[static_cast<size_t>(col)];
        if (!c.Drawn)
            continue;
        c.Drawn = false;
        if (c.Ch >= 0) {
            if (pixels != nullptr)
                Glyphs->Draw(pixels + static_cast<size_t>(col - 1) * static_cast<size_t>(CellW), stride, c.Ch, c.Style,
                             c.Fg, c.Bg);
            continue;
        }
        // A run of cleared cells of one colour is one fill.
        int32_t end = col;
        while (end < work.Last && work.Cells[static_cast<size_t>(end + 1)].Drawn &&
               work.Cells[static_cast<size_t>(end + 1)].Ch < 0 && work.Cells[static_cast<size_t>(end + 1)].Bg == c.Bg) {
            ++end;
            work.Cells[static_cast<size_t>(end)].Drawn = false;
        }
        FillRect(Image1, int64_t{col - 1} * CellW, top, int64_t{end} * CellW, top + CellH, c.Bg);
        col = end;
    }
    work.First = kScreenCols + 1;
    work.Last = 0;
}

void TTerminal::TakeSkippedRow(int32_t Row)
{
    const auto at = static_cast<size_t>(RowAt[static_cast<size_t>(Row)]);
    TRowWork& skipped = Skipped[at];
    if (skipped.First > skipped.Last)
        return;
    TRowWork& work = Work[at];
    int32_t first = kScreenCols + 1;
    int32_t last = 0;
    for (int32_t col = skipped.First; col <= skipped.Last; ++col) {
        TCellRef& c = skipped.Cells[static_cast<size_t>(col)];
        if (!c.Drawn)
            continue;
        // Newer than whatever the row owed that cell.
        work.Cells[static_cast<size_t>(col)] = c;
        first = std::min(first, col);
        last = std::max(last, col);
        c.Drawn = false;
    }
    skipped.First = kScreenCols + 1;
    skipped.Last = 0;
    if (first > last)
        return;
    // Nothing damaged these cells when they were held back, and whoever
    // takes them draws them now.
    DamageCells(first, Row, last, Row);
    work.First = std::min(work.First, first);
    work.Last = std::max(work.Last, last);
    WorkOwed = true;
}

void TTerminal::DrawSkippedCells()
{
    if (!SkippedOwed)
        return;
    SkippedOwed = false;
    for (int32_t r = 1; r <= kScreenRows; ++r)
        TakeSkippedRow(r);
    FinishOperation();
}

void TTerminal::RenderAll()
{
    if (!WorkOwed)
        return;
    WorkOwed = false;
    for (int32_t r = 1; r <= kScreenRows; ++r)
        RenderRow(r);
}

void TTerminal::FillRows(int32_t Cmin, int32_t Rmin, int32_t Cmax, int32_t Rmax, uint32_t Fill)
{
    const bool wholeRow = Cmin == 1 && Cmax == kScreenCols;
    for (int32_t r = Rmin; r <= Rmax; ++r) {
        const int32_t at = RowAt[static_cast<size_t>(r)];
        TRowWork& work = Work[static_cast<size_t>(at)];
        if (SkippedOwed) {
            // The fill is newer than any cell held back under it.
            TRowWork& skipped = Skipped[static_cast<size_t>(at)];
            for (int32_t col = std::max(Cmin, skipped.First); col <= std::min(Cmax, skipped.Last); ++col)
                skipped.Cells[static_cast<size_t>(col)].Drawn = false;
        }
        if (wholeRow) {
            // Cells drawn before are covered by the fill.
            for (int32_t col = work.First; col <= work.Last; ++col)
                work.Cells[static_cast<size_t>(col)].Drawn = false;
            work.Blank = true;
            work.Fill = Fill;
            work.First = kScreenCols + 1;
            work.Last = 0;
        } else {
            // Part of a row: each cell is owed a fill (Ch -1), which takes
            // the place of what it was owed before.
            for (int32_t col = Cmin; col <= Cmax; ++col)
                work.Cells[static_cast<size_t>(col)] = {0, Fill, -1, 0, true};
            work.First = std::min(work.First, Cmin);
            work.Last = std::max(work.Last, Cmax);
        }
        WorkOwed = true;
    }
}

void TTerminal::RotateRows(int32_t Top, int32_t Bottom, int32_t Dir, int32_t Count)
{
    int32_t* first = &RowAt[static_cast<size_t>(Top)];
    int32_t* last = &RowAt[static_cast<size_t>(Bottom)] + 1;
    // Up: the rows that leave at the top come back as the fresh bottom rows.
    std::rotate(first, Dir == 1 ? first + Count : last - Count, last);
    RowsMoved = true;
}

void TTerminal::PutRowsInOrder()
{
    if (!RowsMoved)
        return;
    RowsMoved = false;
    if (SkippedOwed) {
        // The cells held back go with the pixels of their rows.
        const std::array<TRowWork, kScreenRows + 1> held = Skipped;
        for (int32_t r = 1; r <= kScreenRows; ++r)
            Skipped[static_cast<size_t>(r)] = held[static_cast<size_t>(RowAt[static_cast<size_t>(r)])];
    }
    const bool whole = Image1.width() >= TextAreaWidth() && Image1.height() >= TextAreaHeight();
    const size_t rowBytes = static_cast<size_t>(Image1.bytesPerLine()) * static_cast<size_t>(CellH);
    auto pixels = [&](int32_t Row) { return Image1.scanLine((Row - 1) * CellH); };
    // Each cycle of the renumbering is walked once: the row that is written
    // first is kept aside, every other row is copied straight to its place.
    for (int32_t start = 1; start <= kScreenRows; ++start) {
        if (RowAt[static_cast<size_t>(start)] == start)
            continue;
        if (!whole) {
            RowAt[static_cast<size_t>(start)] = start;
            continue;
        }
        RowSpare.resize(rowBytes / sizeof(uint32_t));
        std::memcpy(RowSpare.data(), pixels(start), rowBytes);
        int32_t at = start;
        for (;;) {
            const int32_t from = RowAt[static_cast<size_t>(at)];
            RowAt[static_cast<size_t>(at)] = at;
            if (from == start) {
                std::memcpy(pixels(at), RowSpare.data(), rowBytes);
                break;
            }
            std::memcpy(pixels(at), pixels(from), rowBytes);
            at = from;
        }
    }
}

// ------------------------------------------------------------------ damage

void TTerminal::DamageAll()
{
    DamageCells(1, 1, kScreenCols, kScreenRows);
    Gfx.Damage = QRect(0, 0, TextAreaWidth(), TextAreaHeight());
}

bool TTerminal::HasDamage() const
{
    for (int32_t r = 1; r <= kScreenRows; ++r)
        if (DamageMin[static_cast<size_t>(r)] <= DamageMax[static_cast<size_t>(r)])
            return true;
    return !Gfx.Damage.isEmpty();
}

QRegion TTerminal::TakeDamage()
{
    QRegion damage;
    for (int32_t r = 1; r <= kScreenRows; ++r) {
        const auto row = static_cast<size_t>(r);
        if (DamageMin[row] <= DamageMax[row])
            damage += QRect((DamageMin[row] - 1) * CellW, (r - 1) * CellH, (DamageMax[row] - DamageMin[row] + 1) * CellW,
                            CellH);
        DamageMin[row] = kScreenCols + 1;
        DamageMax[row] = 0;
    }
    damage += Gfx.Damage;
    Gfx.Damage = QRect();
    return damage;
}
