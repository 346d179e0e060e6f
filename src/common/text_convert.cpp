/*
 * Parses the program's number notation and splits text into lines. TextToInt32 skips leading
 * blanks and a sign, picks the base from a prefix, then builds the value digit by digit with a
 * range check after each one. TLineReader walks a held string with a cursor, and ReadWholeFile
 * loads a file's bytes unchanged.
 */
#include "common/text_convert.h"

#include <fstream>
#include <iterator>

namespace {

int DigitValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    // 99 is above every base, so any other character, a trailing space included, fails the digit
    // check in TextToInt32.
    return 99;
}

} // namespace

bool TextToInt32(std::string_view Text, int32_t& Value)
{
    size_t i = 0;
    while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    int base = 10;
    std::string_view rest = Text.substr(i);
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        rest.remove_prefix(2);
    } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        base = 16;
        rest.remove_prefix(1);
    } else if (!rest.empty() && rest[0] == '%') {
        base = 2;
        rest.remove_prefix(1);
    } else if (!rest.empty() && rest[0] == '&') {
        base = 8;
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return false;
    // A prefixed number may fill all 32 bits; a decimal one is signed.
    const uint64_t limit = base == 10 ? (negative ? 2147483648ull : 2147483647ull) : 0xFFFFFFFFull;
    uint64_t magnitude = 0;
    for (char c : rest) {
        int d = DigitValue(c);
        if (d >= base)
            return false;
        magnitude = magnitude * base + d;
        // Checking after every digit keeps magnitude below 16 * 2^32, far from uint64 overflow,
        // however long the text is.
        if (magnitude > limit)
            return false;
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative)
        bits = 0u - bits;
    Value = static_cast<int32_t>(bits);
    return true;
}

std::string TLineReader::ReadLine()
{
    // An empty line and the end both return an empty string; AtEnd tells them apart.
    if (Pos >= Text.size())
        return {};
    size_t end = Text.find_first_of("\r\n", Pos);
    if (end == std::string::npos) {
        std::string line = Text.substr(Pos);
        Pos = Text.size();
        return line;
    }
    std::string line = Text.substr(Pos, end - Pos);
    Pos = end + 1;
    if (Text[end] == '\r' && Pos < Text.size() && Text[Pos] == '\n')
        ++Pos;
    return line;
}

bool ReadWholeFile(const std::string& Path, std::string& Text)
{
    // Binary mode keeps CR bytes as they are, and ReadLine handles them itself.
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        return false;
    Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
