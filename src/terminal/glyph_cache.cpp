/*
 * Draws terminal character cells from caches instead of calling QPainter each time. SetFont must
 * run before Draw, since it sets the cell size that Forget uses to size Shapes and Scratch. Draw
 * finds the style and colour pair through Face. On a byte's first use, Learn decides whether the
 * face's shade table reproduces the rendered cell (kShaded) or the whole cell goes to Pool. Shaded
 * cells are drawn from the byte's Shape through the table. Forget drops everything when Pool or
 * the face count outgrows its limit.
 */
#include "terminal/glyph_cache.h"

#include "terminal/box_glyphs.h"
#include "terminal/cp437.h"
#include "terminal/terminal.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// Coverage 0 gives Bg, 255 gives Fg, as opaque pixels.
uint32_t MixColours(uint32_t Fg, uint32_t Bg, uint32_t Coverage)
{
    // Alpha is forced opaque and each of the three channels is mixed with rounding: Fg 255, Bg 0
    // and Coverage 128 give (32640 + 127) / 255 = 128.
    uint32_t out = 0xFF000000u;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        const uint32_t f = Fg >> shift & 0xFFu;
        const uint32_t b = Bg >> shift & 0xFFu;
        out |= (f * Coverage + b * (255 - Coverage) + 127) / 255 << shift;
    }
    return out;
}

} // namespace

void TGlyphCache::SetFont(const QFont& Font, int32_t W, int32_t H)
{
    CellW = W;
    CellH = H;
    // Taken as size_t so the products used in later indexing do not overflow int.
    CellPixels = static_cast<size_t>(W) * static_cast<size_t>(H);
    for (int32_t style = 0; style < 8; ++style) {
        QFont f = Font;
        f.setBold((style & kStyleBold) != 0);
        f.setUnderline((style & kStyleUnderline) != 0);
        Fonts[style] = f;
        Ascent[style] = QFontMetrics(f).ascent();
    }
    // Forget comes after CellPixels is set, because it sizes Shapes and Scratch from it, and Paint
    // below draws into Scratch.
    Forget();
    // The rows of the font's underline, from an underlined space.
    for (int32_t style = 0; style < 8; ++style) {
        UnderlineRows[style].clear();
        if ((style & kStyleUnderline) == 0)
            continue;
        // A space drawn white on black shows only the underline, so any row with a non-zero RGB
        // pixel belongs to it.
        Paint(Scratch.data(), ' ', style, 0xFFFFFF, 0);
        for (int32_t y = 0; y < CellH; ++y) {
            const uint32_t* row = Scratch.data() + static_cast<size_t>(y) * static_cast<size_t>(CellW);
            if (std::any_of(row, row + CellW, [](uint32_t p) { return (p & 0xFFFFFFu) != 0; }))
                UnderlineRows[style].push_back(y);
        }
    }
}

void TGlyphCache::Forget()
{
    Faces.clear();
    Pool.clear();
    CellBytes = 0;
    Shapes.assign(CellPixels * 8 * 256, 0);
    ShapeMade.assign(8 * 256, false);
    BlankRows.assign(8 * 256, 0);
    Scratch.assign(CellPixels, 0);
    // Face keys never exceed 2^51, so this value never matches one.
    LastKey = ~uint64_t{0};
    LastFace = nullptr;
}

TGlyphCache::TFace& TGlyphCache::Face(int32_t Style, uint32_t Fg, uint32_t Bg)
{
    // Style goes in bits 48..50, Fg in bits 24..47 and Bg in bits 0..23.
    const uint64_t key = (static_cast<uint64_t>(Style & 7) << 48) | (static_cast<uint64_t>(Fg & 0xFFFFFFu) << 24) |
                         (Bg & 0xFFFFFFu);
    if (key != LastKey) {
        // Only a new key meets a full map; after Forget the map is empty.
        if (Faces.size() >= kMaxFaces && Faces.find(key) == Faces.end())
            Forget();
        auto [it, added] = Faces.try_emplace(key);
        if (added) {
            it->second.Slot.fill(kUnknown);
            const size_t bytes = 256 * CellPixels * sizeof(uint32_t);
            // An 8 x 16 cell needs 256 * 128 * 4 = 131072 bytes per face, so the budget covers
            // eight faces. Later faces keep Cells empty and are drawn pixel by pixel through the
            // table.
            if (CellBytes + bytes <= kMaxCellBytes) {
                it->second.Cells.resize(256 * CellPixels);
                CellBytes += bytes;
            }
        }
        LastKey = key;
        LastFace = &it->second; // map nodes stay put when others are added
    }
    return *LastFace;
}

void TGlyphCache::Render(uint32_t* Out, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg)
{
    if (IsBoxGlyph(Ch)) {
        // Its shape is drawn by rule; each pixel mixes the two colours by
        // the shape's coverage.
        const uint8_t* shape = Shape(Ch, Style);
        // The cached shape already carries the underline rows.
        for (size_t i = 0; i < CellPixels; ++i)
            Out[i] = MixColours(Fg, Bg, shape[i]);
        return;
    }
    Paint(Out, Ch, Style, Fg, Bg);
    // The font's underline ends at the glyph's advance, short of the cell's
    // right edge at most sizes: carried across, underlined text joins up.
    for (const int32_t y : UnderlineRows[Style & 7])
        std::fill_n(Out + static_cast<size_t>(y) * static_cast<size_t>(CellW), CellW, 0xFF000000u | Fg);
}

void TGlyphCache::Paint(uint32_t* Out, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg)
{
    // Drawing straight into Out: the image does not own the pixels.
    QImage image(reinterpret_cast<uchar*>(Out), CellW, CellH, CellW * 4, QImage::Format_RGB32);
    image.fill(Bg);
    QPainter painter(&image);
    painter.setFont(Fonts[Style & 7]);
    painter.setPen(QColor::fromRgb(Fg));
    // The baseline sits at the ascent, so the glyph's top meets the cell's top.
    painter.drawText(0, Ascent[Style & 7], QString(QChar(GlyphChar(Ch))));
    painter.end();
}

const uint8_t* TGlyphCache::Shape(int32_t Ch, int32_t Style)
{
    // Ch must be 0..255; Draw masks it.
    const auto index = static_cast<size_t>((Style & 7) * 256 + Ch);
    uint8_t* shape = Shapes.data() + index * CellPixels;
    if (!ShapeMade[index]) {
        if (IsBoxGlyph(Ch)) {
            DrawBoxGlyph(Ch, CellW, CellH, shape);
            for (const int32_t y : UnderlineRows[Style & 7])
                std::fill_n(shape + static_cast<size_t>(y) * static_cast<size_t>(CellW), CellW, uint8_t{255});
        } else {
            // Render reaches Shape only for box glyphs, so this call does not come back here.
            // White on black makes the green channel the coverage.
            Render(Scratch.data(), Ch, Style, 0xFFFFFF, 0);
            for (size_t i = 0; i < CellPixels; ++i)
                shape[i] = static_cast<uint8_t>(Scratch[i] >> 8); // green
        }
        uint64_t blank = 0;
        const auto w = static_cast<size_t>(CellW);
        // Only the first 64 rows fit the mask; rows below them are always drawn through the table.
        for (int32_t y = 0; y < std::min(CellH, 64); ++y) {
            const uint8_t* row = shape + static_cast<size_t>(y) * w;
            if (std::all_of(row, row + w, [](uint8_t v) { return v == 0; }))
                blank |= uint64_t{1} << y;
        }
        BlankRows[index] = blank;
        ShapeMade[index] = true;
    }
    return shape;
}

int32_t TGlyphCache::Learn(TFace& F, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg)
{
    // Shape comes first because it may draw into Scratch itself; Render then leaves the real
    // colours there.
    const uint8_t* shape = Shape(Ch, Style);
    Render(Scratch.data(), Ch, Style, Fg, Bg);
    // The table may take entries from this cell only where they agree with
    // what it holds; the cell is shaded only when every pixel agrees.
    bool agrees = true;
    for (size_t i = 0; i < CellPixels && agrees; ++i) {
        const uint8_t s = shape[i];
        // The first pixel of each shape value fixes its table entry, and later ones must match it.
        // Entries set before a mismatch stay in the table.
        if (!F.ShadeSet[s]) {
            F.ShadeSet[s] = true;
            F.Shade[s] = Scratch[i];
        } else {
            agrees = F.Shade[s] == Scratch[i];
        }
    }
    if (agrees)
        return kShaded;
    // Cells in Pool are CellPixels apart, so the new cell's index is the pool size divided by
    // that.
    const size_t slot = Pool.size() / CellPixels;
    Pool.insert(Pool.end(), Scratch.begin(), Scratch.end());
    return static_cast<int32_t>(slot);
}

void TGlyphCache::Draw(uint32_t* Dst, size_t Stride, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg)
{
    Ch &= 0xFF;
    Style &= 7;
    TFace* face = &Face(Style, Fg, Bg);
    int32_t slot = face->Slot[static_cast<size_t>(Ch)];
    if (slot == kUnknown) {
        // Forget clears Faces, which leaves face pointing at nothing, so it is looked up again.
        // Learn then rebuilds the shape.
        if ((Pool.size() + CellPixels) * sizeof(uint32_t) > kMaxPoolBytes) {
            Forget();
            face = &Face(Style, Fg, Bg);
        }
        slot = Learn(*face, Ch, Style, Fg, Bg);
        face->Slot[static_cast<size_t>(Ch)] = slot;
    }
    const auto w = static_cast<size_t>(CellW);
    const uint32_t* cell = nullptr;
    if (slot == kShaded) {
        const uint8_t* shape = Shape(Ch, Style);
        const uint32_t* shade = face->Shade.data();
        if (face->Cells.empty()) {
            // A blank row holds only value 0, and shade[0] was set when this cell was learned.
            const uint64_t blank = BlankRows[static_cast<size_t>(Style * 256 + Ch)];
            for (int32_t y = 0; y < CellH; ++y) {
                uint32_t* d = Dst + static_cast<size_t>(y) * Stride;
                if (y < 64 && (blank >> y & 1) != 0) {
                    std::fill_n(d, w, shade[0]);
                    continue;
                }
                const uint8_t* s = shape + static_cast<size_t>(y) * w;
                for (size_t x = 0; x < w; ++x)
                    d[x] = shade[s[x]];
            }
            return;
        }
        uint32_t* kept = face->Cells.data() + static_cast<size_t>(Ch) * CellPixels;
        // A kept cell is built from the table once, on its first draw.
        if (!face->CellMade[static_cast<size_t>(Ch)]) {
            for (size_t i = 0; i < CellPixels; ++i)
                kept[i] = shade[shape[i]];
            face->CellMade[static_cast<size_t>(Ch)] = true;
        }
        cell = kept;
    } else {
        cell = Pool.data() + static_cast<size_t>(slot) * CellPixels;
    }
    // Rows are copied one by one because Dst rows are Stride pixels apart.
    for (int32_t y = 0; y < CellH; ++y)
        std::memcpy(Dst + static_cast<size_t>(y) * Stride, cell + static_cast<size_t>(y) * w, w * sizeof(uint32_t));
}
