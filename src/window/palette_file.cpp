#include "window/palette_file.h"

#include "common/message_text.h"
#include "common/text_convert.h"

#include <filesystem>
#include <optional>

namespace {

// Text from the first space on is a comment; a BS ends the number as well.
std::optional<TColor> EntryValue(std::string Line)
{
    Line = Line.substr(0, Line.find(' '));
    Line = Line.substr(0, Line.find('\b'));
    int32_t value = 0;
    if (!TextToInt32(Line, value))
        return std::nullopt;
    return value;
}

bool ReadPalette(const std::string& Path, bool SwapBlackWhite, TPalette16& Palette)
{
    std::error_code ec;
    // A device or pipe in the file's place could block the read for ever.
    if (!std::filesystem::is_regular_file(Path, ec))
        return false;
    std::string text;
    if (!ReadWholeFile(Path, text))
        return false;
    TLineReader reader(std::move(text));
    for (TColor& colour : Palette) {
        std::string line = reader.ReadLine();
        if (line.empty())
            line = reader.ReadLine(); // one blank line may stand before an entry
        std::optional<TColor> value = EntryValue(std::move(line));
        if (!value)
            return false;
        colour = *value;
    }
    if (SwapBlackWhite)
        SwapBlackAndWhite(Palette);
    return true;
}

} // namespace

std::string PaletteFilePath(const std::string& ExePath)
{
    std::error_code ec;
    std::string path = std::filesystem::absolute(ExePath, ec).string();
    if (ec)
        path = ExePath;
    const size_t nameStart = path.find_last_of('/') + 1; // npos + 1 == 0
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot > nameStart)
        path.erase(dot);
    return path + ".pal";
}

bool LoadPaletteFile(const std::string& Path, bool SwapBlackWhite, TPalette16& Palette)
{
    std::error_code ec;
    if (!std::filesystem::exists(Path, ec))
        return false;
    // Read into a copy: a file that fails half-way must not leave some of
    // its entries, nor the built-in colours, in place of the user's palette,
    // which would then be saved over the configured one at exit.
    TPalette16 read = Palette;
    if (!ReadPalette(Path, SwapBlackWhite, read))
        return true;
    Palette = read;
    return false;
}

std::string PaletteFileMessage(std::string_view Path)
{
    return MessageText({"Error reading .PAL file:", Path, "", "the colours are left as they were"});
}
