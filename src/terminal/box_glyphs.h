#pragma once
// The shade, box-drawing and block characters of code page 437 (bytes
// 176..223), drawn by rule rather than by the font. A font's glyphs are
// narrower and shorter than the cell, so its blocks and lines leave a gap
// at every cell edge; drawn here they fill the cell and meet their
// neighbours across and down at every cell size.
//
// The rule that makes them meet: an arm of a line leaves the cell at the
// same pixels whichever character it belongs to, depending only on the cell
// size, the edge and the arm's style (light or double). So a line's arm
// always lands on the arm of the same style coming from the next cell.

#include <cstdint>

inline constexpr int32_t kBoxGlyphFirst = 176;
inline constexpr int32_t kBoxGlyphLast = 223;

// True for the bytes drawn here rather than by the font.
bool IsBoxGlyph(int32_t Ch);

// The thickness of a light line in a cell CellW pixels wide; a double line
// is two such strokes with a gap of the same width between them.
int32_t BoxLineWidth(int32_t CellW);

// Writes the coverage of box glyph Ch in a CellW x CellH cell to Out
// (CellW * CellH values, row after row): 0 where the cell shows its
// background, 255 where it shows the text colour, and a fixed value in
// between throughout a shade. Bytes that are no box glyph give an empty
// cell.
void DrawBoxGlyph(int32_t Ch, int32_t CellW, int32_t CellH, uint8_t* Out);
