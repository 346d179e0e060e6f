#include "terminal/glyph_cache.h"

#include "terminal/cp437.h"
#include "terminal/terminal.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

void TGlyphCache::SetFont(const QFont& Font, int32_t W, int32_t H)
{
    CellW = W;
    CellH = H;
    CellPixels = static_cast<size_t>(W) * static_cast<size_t>(H);
    for (int32_t style = 0; style < 8; ++style) {
        QFont f = Font;
        f.setBold((style & kStyleBold) != 0);
        f.setUnderline((style & kStyleUnderline) != 0);
        Fonts[style] = f;
        Ascent[style] = QFontMetrics(f).ascent();
    }
    Forget();
}

void TGlyphCache::Forget()
{
    Faces.clear();
    Pool.clear();
    LastKey = ~uint64_t{0};
    LastFace = nullptr;
}

TGlyphCache::TFace& TGlyphCache::Face(int32_t Style, uint32_t Fg, uint32_t Bg)
{
    const uint64_t key = (static_cast<uint64_t>(Style & 7) << 48) | (static_cast<uint64_t>(Fg & 0xFFFFFFu) << 24) |
                         (Bg & 0xFFFFFFu);
    if (key != LastKey) {
        auto [it, added] = Faces.try_emplace(key);
        if (added)
            it->second.Slot.fill(-1);
        LastKey = key;
        LastFace = &it->second; // map nodes stay put when others are added
    }
    return *LastFace;
}

int32_t TGlyphCache::Render(int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg)
{
    const size_t slot = Pool.size() / CellPixels;
    Pool.resize(Pool.size() + CellPixels);
    // Drawing straight into the pool: the image does not own the pixels.
    QImage image(reinterpret_cast<uchar*>(Pool.data() + slot * CellPixels), CellW, CellH, CellW * 4,
                 QImage::Format_RGB32);
    image.fill(Bg);
    QPainter painter(&image);
    painter.setFont(Fonts[Style & 7]);
    painter.setPen(QColor::fromRgb(Fg));
    painter.drawText(0, Ascent[Style & 7], QString(QChar(GlyphChar(Ch))));
    painter.end();
    return static_cast<int32_t>(slot);
}

const uint32_t* TGlyphCache::Cell(int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg)
{
    Ch &= 0xFF;
    int32_t slot = Face(Style, Fg, Bg).Slot[static_cast<size_t>(Ch)];
    if (slot < 0) {
        if ((Pool.size() + CellPixels) * sizeof(uint32_t) > kMaxPoolBytes)
            Forget();
        slot = Render(Ch, Style, Fg, Bg);
        Face(Style, Fg, Bg).Slot[static_cast<size_t>(Ch)] = slot;
    }
    return Pool.data() + static_cast<size_t>(slot) * CellPixels;
}
