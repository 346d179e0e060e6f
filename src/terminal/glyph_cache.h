#pragma once
// Pre-rendered character cells. Drawing a glyph through QPainter costs
// microseconds; a cell drawn from here costs a few dozen nanoseconds, which
// is what lets the screen keep up with megabytes per second. A cell is
// rendered once per byte, style, text colour and background colour, exactly
// as Render draws it, so using the cache never changes the picture. Render
// draws the glyph as QPainter does (background filled first, the glyph
// clipped to the cell), except that the underline runs across the whole
// cell and the box, block and shade characters are drawn by rule (see
// box_glyphs.h): the font's versions of both stop short of the cell's edges,
// so neighbouring cells would not join.
//
// Keeping every rendered cell would take hundreds of kilobytes per colour
// pair, megabytes for text in many colours, and copying them would mostly
// wait on memory. So each glyph's shape is kept once per style (its pixels
// drawn white on black), and each colour pair keeps a shade table from the
// shape's value to the colour QPainter gave that pixel. A cell is then drawn
// through the table; a cell whose rendering the table does not reproduce
// exactly (it is checked pixel by pixel when first rendered) is kept whole.
// The first few colour pairs (plain text uses one or two) also keep each
// cell they draw as shaded pixels, since copying a cell is several times
// quicker than looking up each of its pixels.

#include <QFont>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TGlyphCache {
public:
    // Forgets every cell; later cells are CellW x CellH in Font.
    void SetFont(const QFont& Font, int32_t CellW, int32_t CellH);

    // Draws byte Ch (as GlyphChar gives it), with the styles of Style
    // (kStyleBold, kStyleUnderline), in colour Fg on colour Bg (0x??RRGGBB),
    // as CellW x CellH opaque pixels (0xFFRRGGBB) at Dst, whose rows are
    // Stride pixels apart.
    void Draw(uint32_t* Dst, size_t Stride, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg);

private:
    static constexpr int32_t kUnknown = -1; // not rendered yet
    static constexpr int32_t kShaded = -2;  // drawn through the face's shade table
    // One style and colour pair: for each byte kUnknown, kShaded or the index
    // of its whole cell in Pool; the shade table and which entries are set.
    struct TFace {
        std::array<int32_t, 256> Slot;
        std::array<uint32_t, 256> Shade{};
        std::array<bool, 256> ShadeSet{};
        // Shaded cells kept as pixels (256 cells, made as drawn), or empty
        // when the budget for them is spent.
        std::vector<uint32_t> Cells;
        std::array<bool, 256> CellMade{};
    };
    // A stream that cycles through more cells or colour pairs than this
    // starts the cache afresh rather than let it grow (every palette pair in
    // every style at the default font stays well below it).
    static constexpr size_t kMaxPoolBytes = size_t{48} << 20;
    static constexpr size_t kMaxFaces = 4096;
    // For the shaded cells kept as pixels: a few colour pairs at the
    // default font, and little enough to stay in the processor's caches.
    static constexpr size_t kMaxCellBytes = size_t{1} << 20;

    TFace& Face(int32_t Style, uint32_t Fg, uint32_t Bg);
    // Renders the cell into Out (CellW x CellH pixels).
    void Render(uint32_t* Out, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg);
    // Draws the font's glyph through QPainter into Out, as it comes.
    void Paint(uint32_t* Out, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg);
    // The shape of Ch in Style: one value per pixel.
    const uint8_t* Shape(int32_t Ch, int32_t Style);
    // Decides how Ch is drawn in Face (first use).
    int32_t Learn(TFace& F, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg);
    void Forget();

    std::array<QFont, 8> Fonts; // by Style & 7
    std::array<int32_t, 8> Ascent{};
    // By Style & 7: the rows of the cell that the font's underline covers.
    std::array<std::vector<int32_t>, 8> UnderlineRows;
    int32_t CellW = 0;
    int32_t CellH = 0;
    size_t CellPixels = 0;
    std::unordered_map<uint64_t, TFace> Faces;
    std::vector<uint32_t> Pool;
    size_t CellBytes = 0; // of all TFace::Cells
    // Shapes by Style * 256 + Ch: CellPixels values each, made when needed.
    std::vector<uint8_t> Shapes;
    std::vector<bool> ShapeMade;
    // By the same index: bit y set when row y (< 64) of the shape is empty,
    // so the row is the background colour throughout.
    std::vector<uint64_t> BlankRows;
    std::vector<uint32_t> Scratch;
    uint64_t LastKey = ~uint64_t{0};
    TFace* LastFace = nullptr;
};
