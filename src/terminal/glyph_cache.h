#pragma once
// Pre-rendered character cells. Drawing a glyph through QPainter costs
// microseconds; a cell copied from here costs a few dozen nanoseconds, which
// is what lets the screen keep up with megabytes per second. A cell is
// rendered once per byte, style, text colour and background colour, exactly
// as QPainter draws it into the cell (background filled first, the glyph
// clipped to the cell), so using the cache never changes the picture.

#include <QFont>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TGlyphCache {
public:
    // Forgets every cell; later cells are CellW x CellH in Font.
    void SetFont(const QFont& Font, int32_t CellW, int32_t CellH);

    // CellW x CellH opaque pixels (0xFFRRGGBB), row after row: byte Ch drawn
    // as GlyphChar gives it, with the styles of Style (kStyleBold,
    // kStyleUnderline), in colour Fg on colour Bg.
    const uint32_t* Cell(int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg);

private:
    // The cells of one style and colour pair: for each byte the index of its
    // cell in Pool, or -1 while not rendered.
    struct TFace {
        std::array<int32_t, 256> Slot;
    };
    // A stream that cycles through more cells than this starts the cache
    // afresh rather than let it grow (every palette pair in every style at
    // the default font stays well below it).
    static constexpr size_t kMaxPoolBytes = size_t{48} << 20;

    TFace& Face(int32_t Style, uint32_t Fg, uint32_t Bg);
    int32_t Render(int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg);
    void Forget();

    std::array<QFont, 8> Fonts; // by Style & 7
    std::array<int32_t, 8> Ascent{};
    int32_t CellW = 0;
    int32_t CellH = 0;
    size_t CellPixels = 0;
    std::unordered_map<uint64_t, TFace> Faces;
    std::vector<uint32_t> Pool;
    uint64_t LastKey = ~uint64_t{0};
    TFace* LastFace = nullptr;
};
