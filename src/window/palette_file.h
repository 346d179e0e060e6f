#pragma once
// The optional palette file beside the executable: 16 colour lines that
// override the palette at every start. Read only.

#include "common/palette.h"

#include <string>
#include <string_view>

// ExePath made absolute, with the extension of its file name replaced by
// ".pal"; a name without a "." or whose only "." is its first character
// gets ".pal" appended.
std::string PaletteFilePath(const std::string& ExePath);

// Reads the file into Palette, swapping entries 0 and 15 when
// SwapBlackWhite is set. No file: Palette is left alone and false is
// returned. A file that cannot be read or holds a bad entry: Palette is left
// alone too and true is returned, meaning the caller shows
// PaletteFileMessage(Path).
bool LoadPaletteFile(const std::string& Path, bool SwapBlackWhite, TPalette16& Palette);

// The message for a palette file that failed to load; it names the file.
std::string PaletteFileMessage(std::string_view Path);
