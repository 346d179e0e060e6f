#pragma once
// Pre-rendered character cells. Drawing a glyph through QPainter costs
// microseconds; a cell copied from here costs a few dozen nanoseconds, which
// is what lets the screen keep up with megabytes per second. A cell is
// rendered once per byte, style, text colour and background colour, exactly
// as QPainter draws it into the cell (background filled first, the glyph
// clipped to the cell), so using the cache never changes the picture.

#include <QFont>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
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
    struct TFace {
        std::vector<uint32_t> Pixels; // 256 cells
        std::bitset<256> Ready;
    };
    // One face per style and colour pair; a stream that cycles through more
    // combinations than this starts the cache afresh rather than grow it.
    static constexpr size_t kMaxFaces = 64;

    TFace& Face(int32_t Style, uint32_t Fg, uint32_t Bg);
    void Render(TFace& F, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg);

    std::array<QFont, 8> Fonts; // by Style & 7
    std::array<int32_t, 8> Ascent{};
    int32_t CellW = 0;
    int32_t CellH = 0;
    std::unordered_map<uint64_t, std::unique_ptr<TFace>> Faces;
    uint64_t LastKey = ~uint64_t{0};
    TFace* LastFace = nullptr;
};
