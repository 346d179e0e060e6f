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
    for (int32_t style = 0; style < 8; ++style) {
        QFont f = Font;
        f.setBold((style & kStyleBold) != 0);
        f.setUnderline((style & kStyleUnderline) != 0);
        Fonts[style] = f;
        Ascent[style] = QFontMetrics(f).ascent();
    }
    Faces.clear();
    LastKey = ~uint64_t{0};
    LastFace = nullptr;
}

TGlyphCache::TFace& TGlyphCache::Face(int32_t Style, uint32_t Fg, uint32_t Bg)
{
    const uint64_t key = (static_cast<uint64_t>(Style & 7) << 48) | (static_cast<uint64_t>(Fg & 0xFFFFFFu) << 24) |
                         (Bg & 0xFFFFFFu);
    if (key == LastKey)
        return *LastFace;
    auto it = Faces.find(key);
    if (it == Faces.end()) {
        if (Faces.size() >= kMaxFaces)
            Faces.clear();
        auto face = std::make_unique<TFace>();
        face->Pixels.resize(static_cast<size_t>(256) * CellW * CellH);
        it = Faces.emplace(key, std::move(face)).first;
    }
    LastKey = key;
    LastFace = it->second.get();
    return *LastFace;
}

void TGlyphCache::Render(TFace& F, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg)
{
    uint32_t* cell = F.Pixels.data() + static_cast<size_t>(Ch) * CellW * CellH;
    // Drawing straight into the cached pixels: the image does not own them.
    QImage image(reinterpret_cast<uchar*>(cell), CellW, CellH, CellW * 4, QImage::Format_RGB32);
    image.fill(Bg);
    QPainter painter(&image);
    painter.setFont(Fonts[Style & 7]);
    painter.setPen(QColor::fromRgb(Fg));
    painter.drawText(0, Ascent[Style & 7], QString(QChar(GlyphChar(Ch))));
    painter.end();
    F.Ready.set(static_cast<size_t>(Ch));
}

const uint32_t* TGlyphCache::Cell(int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg)
{
    Ch &= 0xFF;
    TFace& face = Face(Style, Fg, Bg);
    if (!face.Ready.test(static_cast<size_t>(Ch)))
        Render(face, Ch, Style, Fg, Bg);
    return face.Pixels.data() + static_cast<size_t>(Ch) * CellW * CellH;
}
