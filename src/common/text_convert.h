#pragma once
// The two conventions every text file of the program follows: how a number
// is written and where a line ends.

#include <cstdint>
#include <string>
#include <string_view>

// A signed 32-bit number: optional leading spaces and TABs, an optional "+"
// or "-", then decimal digits, or "$", "x", "X", "0x", "0X" and hexadecimal
// digits, or "%" and binary digits, or "&" and octal digits. Nothing may
// follow. A prefixed value may use all 32 bits ($FFFFFFFF is -1); a decimal
// one must fit the signed range. False for an empty or malformed text.
bool TextToInt32(std::string_view Text, int32_t& Value);

// Reads a text line by line: a line ends at LF, CR LF or a lone CR; reading
// past the end gives empty lines.
class TLineReader {
public:
    explicit TLineReader(std::string Text) : Text(std::move(Text)) {}
    std::string ReadLine();
    bool AtEnd() const { return Pos >= Text.size(); }

private:
    std::string Text;
    size_t Pos = 0;
};

// The whole file as text; false when it cannot be read.
bool ReadWholeFile(const std::string& Path, std::string& Text);
