#include "transfer/send_text.h"

#include "common/text_convert.h"

#include <cstdint>

namespace {

constexpr char HT = 9;
constexpr char LF = 10;
constexpr char CR = 13;
constexpr char SUB = 26;
constexpr size_t kBlock = 128;

} // namespace

void PrepareSendText(std::string& S, bool KeepSub, bool Pad128)
{
    // One pass, writing behind the read position. A run of LFs after a CR is
    // dropped before the remaining LFs become CRs, so only an original CR
    // swallows LFs. Spaces are held back as a count until the next byte shows
    // whether they end a line (dropped) or not (written out).
    size_t out = 0;
    size_t pendingSpaces = 0;
    bool afterCR = false;
    for (size_t in = 0; in < S.size(); ++in) {
        char c = static_cast<char>(static_cast<uint8_t>(S[in]) & 0x7F);
        if (c == LF && afterCR)
            continue;
        afterCR = (c == CR);
        if (c == LF)
            c = CR;
        const bool keep = c == HT || c == CR || c >= 32 || (KeepSub && c == SUB);
        if (!keep)
            continue;
        if (c == ' ') {
            ++pendingSpaces;
            continue;
        }
        if (c != CR) {
            for (; pendingSpaces > 0; --pendingSpaces)
                S[out++] = ' ';
        }
        pendingSpaces = 0;
        S[out++] = c;
    }
    S.resize(out);

    if (!S.empty() && S.back() != CR && S.back() != SUB)
        S.push_back(CR);
    if (Pad128 && S.size() % kBlock != 0)
        S.resize((S.size() / kBlock + 1) * kBlock, '\0');
}

std::string TextAsLines(std::string_view Raw)
{
    std::string text;
    text.reserve(Raw.size() + 1);
    TLineReader reader{std::string(Raw)};
    while (!reader.AtEnd()) {
        text += reader.ReadLine();
        text += LF;
    }
    return text;
}
