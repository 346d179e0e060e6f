#pragma once
// Message texts in the program's one form: a leading CR, then each line
// padded with six spaces on both sides and ended by CR; an empty line is a
// lone extra CR. Display code turns the CRs into line breaks.

#include <initializer_list>
#include <string>
#include <string_view>

template <typename TLines>
std::string MessageTextOf(const TLines& Lines)
{
    std::string text = "\r";
    for (std::string_view line : Lines) {
        if (!line.empty()) {
            text += "      ";
            text += line;
            text += "      ";
        }
        text += '\r';
    }
    return text;
}

inline std::string MessageText(std::initializer_list<std::string_view> Lines)
{
    return MessageTextOf(Lines);
}
