#include "terminal/terminal.h"

#include "terminal/glyph_cache.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// The screen font until the window sets the user's choice.
QFont DefaultScreenFont()
{
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(16);
    return font;
}

} // namespace

QSize CellSizeOf(const QFont& Font)
{
    const QFontMetrics metrics(Font);
    return {metrics.horizontalAdvance(QLatin1Char('#')), metrics.height()};
}

TTerminal::TTerminal(TTerminalHost& Host)
    : Host(Host), Gfx(Image2, Host), Glyphs(std::make_unique<TGlyphCache>())
{
    DamageMin.fill(kScreenCols + 1);
    DamageMax.fill(0);
    for (auto& row : TextShadow)
        row.fill(' ');
    SetScreenFont(DefaultScreenFont());
}

TTerminal::~TTerminal() = default;

void TTerminal::SetScreenFont(const QFont& Font)
{
    ScreenFont = Font;
    // A font without a "#" would give an empty layer; one pixel keeps every
    // size positive.
    const QSize cell = CellSizeOf(Font);
    CellW = std::max(1, cell.width());
    CellH = std::max(1, cell.height());
    Work = {};
    WorkOwed = false;
    Skipped = {};
    SkippedOwed = false;
    for (int32_t r = 0; r <= kScreenRows; ++r)
        RowAt[static_cast<size_t>(r)] = r;
    RowsMoved = false;
    Glyphs->SetFont(Font, CellW, CellH);
    Image1 = QImage(TextAreaWidth(), TextAreaHeight(), QImage::Format_RGB32);
    Image1.fill(ColorToRgb(Palette[Attr.BgIndex & 7]));
    Image2 = QImage(TextAreaWidth(), TextAreaHeight(), QImage::Format_ARGB32_Premultiplied);
    Image2.fill(0u);
    Gfx.Painted = false;
    Gfx.InkBounds = QRect();
    DamageAll();
}

void TTerminal::FeedInterpreted(uint8_t Ch)
{
    if (!Vt.VTInterpret(Ch))
        return;
    // Nothing below feeds the VT interpreter, so Handed stays as it is.
    for (uint8_t b : Vt.Handed) {
        const TShortBytes drawn = Gfx.GfxInterpret(b);
        for (uint8_t c : drawn)
            PutChar(c);
    }
}

int32_t TTerminal::FeedRun(const uint8_t* Bytes, int32_t Count, TTick Now)
{
    constexpr uint8_t kEnq = 5;
    if (Bytes[0] == kEnq) {
        Host.SendReply("\x06");
        return 1;
    }
    // Only a byte inside a sequence can end it.
    const bool inSequence = Vt.InEscape || Gfx.Collecting();
    RunTick = Now;
    Feed(Bytes[0]);
    RunTick = 0;
    if (inSequence || Vt.InEscape || Gfx.Collecting())
        return 1;
    // Printable bytes outside a sequence only pass both interpreters and
    // change neither.
    const int32_t end = std::min(Count, kPlainRun);
    int32_t n = 1;
    while (n < end && Bytes[n] >= 32 && Bytes[n] < 127)
        Feed(Bytes[n++]);
    return n;
}

void TTerminal::PaintText(QPainter& Painter, const QRect& Rect)
{
    KeepRowMap = true;
    if (RowsInOrder()) {
        Painter.drawImage(Rect.topLeft(), Image1, Rect);
        return;
    }
    // Each cell row's band from the image row that holds it.
    const int32_t first = std::max(Rect.top() / CellH + 1, 1);
    const int32_t last = std::min(Rect.bottom() / CellH + 1, kScreenRows);
    for (int32_t row = first; row <= last; ++row) {
        const QRect band = Rect & QRect(Rect.left(), (row - 1) * CellH, Rect.width(), CellH);
        Painter.drawImage(band.topLeft(), Image1, band.translated(0, (RowAt[static_cast<size_t>(row)] - row) * CellH));
    }
}

void TTerminal::EndBatch()
{
    if (BatchDepth > 0 && --BatchDepth == 0)
        FinishOperation();
}
