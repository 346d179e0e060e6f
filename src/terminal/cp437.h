#pragma once
// The characters shown for the bytes 127..255: code page 437, except that
// 127 is the house symbol U+2302 and 254 the small square U+25AA.

#include <array>
#include <cstdint>

inline constexpr int32_t kCp437First = 127;

extern const std::array<char16_t, 129> Cp437Glyphs; // [Ch - kCp437First]

// The UTF-16 character drawn for a byte: 32..126 as themselves, 127..255 by
// Cp437Glyphs, anything else as "?".
char16_t GlyphChar(int32_t Ch);
