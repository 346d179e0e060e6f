// The device's graphics command language: DLE, a keyword and numbers, CR.
// A valid command is drawn and swallowed; anything else goes back whole so
// the device's bytes show up as text.

#include "terminal/diag_line.h"
#include "terminal/graphics.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

constexpr uint8_t kDLE = 16;
constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr char kTab = '\t';
// A command that has not ended by its 251st byte (DLE and CR counted) is
// rejected; with the 255-byte TShortBytes it always fits.
constexpr int kMaxCommandBytes = 250;

struct TCommand {
    char Letter;
    std::string_view Name; // empty: the letter is the only spelling
    int Numbers;
};

constexpr std::array<TCommand, 10> kCommands{{
    {'C', "CLEAR", 4},
    {'I', "INK", 4},
    {'L', "LINE", 4},
    {'P', "PLOT", 2},
    {'A', "ARC", 6},
    {'F', "FILL", 2},
    {'M', "MOVETO", 2},
    {'D', "DRAWTO", 2},
    {'S', "SCROLL", 6},
    {'?', "", 0},
}};

bool IsSeparator(uint8_t B)
{
    return B < 33 || B == ',' || B == ';';
}

// True when a number that from_chars found out of range is below 1 in
// magnitude (an underflow): the position of its first significant digit plus
// its exponent is negative. Text has already passed from_chars' syntax.
bool IsTinyNumber(std::string_view Text)
{
    size_t i = Text.empty() || Text[0] != '-' ? 0 : 1;
    int64_t magnitude = 0;
    bool seenDigit = false, afterPoint = false;
    for (; i < Text.size() && Text[i] != 'e' && Text[i] != 'E'; ++i) {
        if (Text[i] == '.') {
            afterPoint = true;
        } else if (!seenDigit && Text[i] == '0') {
            if (afterPoint)
                --magnitude;
        } else if (!seenDigit) {
            seenDigit = true;
            magnitude += afterPoint ? -1 : 0;
        } else if (!afterPoint) {
            ++magnitude;
        }
    }
    int64_t exponent = 0;
    if (i < Text.size()) {
        ++i;
        const bool negative = i < Text.size() && Text[i] == '-';
        if (i < Text.size() && (Text[i] == '-' || Text[i] == '+'))
            ++i;
        for (; i < Text.size(); ++i)
            exponent = std::min<int64_t>(exponent * 10 + (Text[i] - '0'), int64_t{1} << 40);
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent < 0;
}

// A decimal number with "." as the decimal point, an optional sign and an
// optional exponent, truncated toward zero. Read the same in every locale.
// Infinity, not-a-number and values whose truncation leaves the 32-bit range
// are refused rather than given some arbitrary value.
bool ReadNumber(std::string_view Token, int32_t& Value)
{
    if (!Token.empty() && Token[0] == '+') {
        Token.remove_prefix(1);
        if (!Token.empty() && Token[0] == '-')
            return false; // from_chars would take the second sign
    }
    double v = 0;
    const char* end = Token.data() + Token.size();
    const auto [ptr, ec] = std::from_chars(Token.data(), end, v, std::chars_format::general);
    if (ptr != end || Token.empty())
        return false;
    if (ec == std::errc::result_out_of_range) {
        if (!IsTinyNumber(Token))
            return false;
        v = 0;
    } else if (ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(v))
        return false;
    v = std::trunc(v);
    if (v < -2147483648.0 || v > 2147483647.0)
        return false;
    Value = static_cast<int32_t>(v);
    return true;
}

// Splits off the text before the first TAB.
std::string_view NextToken(std::string_view& Rest)
{
    const size_t tab = Rest.find(kTab);
    const std::string_view token = Rest.substr(0, tab);
    Rest = tab == std::string_view::npos ? std::string_view() : Rest.substr(tab + 1);
    return token;
}

} // namespace

TGraphics::TGraphics(QImage& Layer, TTerminalHost& Host)
    : Layer(Layer), Host(Host)
{
}

TShortBytes TGraphics::GfxInterpret(uint8_t Ch)
{
    if (SwallowLF && Ch == kLF)
        return {};
    SwallowLF = false;
    if (Ch == kDLE)
        InGfxCommand = true;
    if (!InGfxCommand) {
        TShortBytes same;
        same.Append(Ch);
        return same;
    }
    GfxBuffer.Append(Ch);
    if (GfxBuffer.Length() > kMaxCommandBytes)
        return RejectCommand();
    if (Ch != kCR)
        return {};
    if (!ExecuteCommand())
        return RejectCommand();

    Visible = true;
    WriteDiagLine(Host, "PASS: <DLE>", GfxBuffer.View().substr(1, GfxBuffer.Length() - 2));
    GfxBuffer.Clear();
    InGfxCommand = false;
    SwallowLF = true;
    return {};
}

bool TGraphics::ExecuteCommand()
{
    // Separators (control bytes, space, "," and ";") become single TABs with
    // none at either end.
    std::array<char, TShortBytes::kMaxLength> text{};
    size_t n = 0;
    bool afterTab = true;
    for (const uint8_t b : GfxBuffer) {
        if (!IsSeparator(b)) {
            text[n++] = static_cast<char>(b);
            afterTab = false;
        } else if (!afterTab) {
            text[n++] = kTab;
            afterTab = true;
        }
    }
    if (n > 0 && text[n - 1] == kTab)
        --n;
    std::string_view rest(text.data(), n);
    if (rest.empty())
        return false;

    // The keyword ends at the first TAB, or earlier at a sign, which then
    // stays as the start of the first number ("L-5,-5,9,9"). Without a TAB
    // the whole text is the keyword, taken as it is.
    std::array<char, TShortBytes::kMaxLength> upper{};
    std::string_view keyword = rest;
    if (const size_t tab = rest.find(kTab); tab != std::string_view::npos) {
        const size_t end = std::min({tab, rest.find('-'), rest.find('+')});
        for (size_t i = 0; i < end; ++i)
            upper[i] = rest[i] >= 'a' && rest[i] <= 'z' ? static_cast<char>(rest[i] - 'a' + 'A') : rest[i];
        keyword = std::string_view(upper.data(), end);
        rest.remove_prefix(rest[end] == kTab ? end + 1 : end);
    } else {
        rest = {};
    }

    const TCommand* command = nullptr;
    for (const TCommand& c : kCommands)
        if (keyword.size() == 1 ? keyword[0] == c.Letter : !c.Name.empty() && keyword == c.Name)
            command = &c;
    if (command == nullptr)
        return false;

    std::array<int32_t, 6> a{};
    for (int i = 0; i < command->Numbers; ++i)
        if (!ReadNumber(NextToken(rest), a[i]))
            return false;

    switch (command->Letter) {
    case 'C': GfxClear(a[0], a[1], a[2], a[3]); break;
    case 'I': GfxInk(a[0], a[1], a[2], a[3]); break;
    case 'L': GfxLine(a[0], a[1], a[2], a[3]); break;
    case 'P': GfxPlot(a[0], a[1]); break;
    case 'A': GfxArc(a[0], a[1], a[2], a[3], static_cast<float>(a[4]), static_cast<float>(a[5])); break;
    case 'F': GfxFill(a[0], a[1]); break;
    case 'M': GfxMoveTo(a[0], a[1]); break;
    case 'D': GfxDrawTo(a[0], a[1]); break;
    case 'S': GfxScroll(a[0], a[1], a[2], a[3], a[4], a[5]); break;
    case '?': SendSizeReply(); break;
    }
    return true;
}

void TGraphics::SendSizeReply()
{
    char reply[32];
    const int n = std::snprintf(reply, sizeof reply, "%d, %d\r", Layer.width(), Layer.height());
    Host.SendReply(std::string_view(reply, static_cast<size_t>(n)));
}

TShortBytes TGraphics::RejectCommand()
{
    // The line leaves out the DLE and the last byte (the CR when there is one).
    WriteDiagLine(Host, "FAIL: <DLE>", GfxBuffer.View().substr(1, GfxBuffer.Length() - 2));
    const TShortBytes whole = GfxBuffer;
    GfxBuffer.Clear();
    InGfxCommand = false;
    return whole;
}
