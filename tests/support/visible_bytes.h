#pragma once
// Bytes as a failure message can show them: printable ASCII as it is, every
// other byte as its decimal value in angle brackets ("<13>").

#include <string>
#include <string_view>

inline std::string Visible(std::string_view S)
{
    std::string v;
    for (unsigned char c : S) {
        if (c >= 32 && c < 127)
            v += static_cast<char>(c);
        else
            v += "<" + std::to_string(c) + ">";
    }
    return v;
}
