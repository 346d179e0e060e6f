/*
 * Turns control-string text into bytes in one left-to-right scan: plain characters are copied,
 * "//" becomes one slash, and "/" with up to three digits becomes one byte.
 */
#include "input/control_string.h"

TControlString ParseControlString(std::string_view Text)
{
    TControlString out;
    size_t i = 0;
    while (i < Text.size()) {
        if (Text[i] != '/') {
            out.Bytes += Text[i++];
            continue;
        }
        if (i + 1 < Text.size() && Text[i + 1] == '/') {
            out.Bytes += '/';
            i += 2;
            continue;
        }
        int value = 0;
        size_t n = 0;
        while (n < 3 && i + 1 + n < Text.size() && Text[i + 1 + n] >= '0' && Text[i + 1 + n] <= '9') {
            value = value * 10 + (Text[i + 1 + n] - '0');
            ++n;
        }
        // A slash followed by neither a digit nor a slash, including one at the very end, fails
        // the whole parse with empty bytes.
        if (n == 0)
            return {false, {}};
        out.Bytes += static_cast<char>(value & 0xFF);
        i += 1 + n;
    }
    return out;
}
