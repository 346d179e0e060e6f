#pragma once
// The 16-colour palette. Colours are $00BBGGRR values kept as signed 32-bit
// numbers exactly as the files give them; only ColorToRgb turns one into the
// 0xAARRGGBB form the drawing code uses.

#include <array>
#include <cstdint>

using TColor = int32_t; // $00BBGGRR
using TPalette16 = std::array<TColor, 16>;

// Entries 0..7 are the dim forms, 8..15 the bright forms of black, red,
// green, yellow, blue, magenta, cyan and white.
inline constexpr TPalette16 DefaultPalette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// $00BBGGRR to opaque 0xFFRRGGBB (a QRgb); the top byte of C is ignored.
constexpr uint32_t ColorToRgb(TColor C)
{
    const auto c = static_cast<uint32_t>(C);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// The black/white swap of entries 0 and 15: each becomes $FFFFFF minus its
// value (for a 24-bit colour every channel c becomes 255 - c), its own
// inverse. The files accept any 32-bit value, so the difference wraps in 32
// bits instead of overflowing: $80000000 becomes $80FFFFFF.
constexpr void SwapBlackAndWhite(TPalette16& Palette)
{
    for (TColor* c : {&Palette[0], &Palette[15]})
        *c = static_cast<TColor>(0xFFFFFFu - static_cast<uint32_t>(*c));
}

// 0xAARRGGBB (alpha ignored) back to $00BBGGRR.
constexpr TColor RgbToColor(uint32_t Rgb)
{
    return static_cast<TColor>(((Rgb & 0xFFu) << 16) | (Rgb & 0xFF00u) | ((Rgb >> 16) & 0xFFu));
}
