#pragma once
// The plain text the benchmarks feed a terminal: what a device logging
// lines of text sends.

#include <cstddef>
#include <cstdio>
#include <string>

// 78 printable characters and CR LF per line, the line number in front.
inline std::string PlainLines(size_t Length)
{
    std::string s;
    s.reserve(Length + 80);
    for (size_t line = 0; s.size() < Length; ++line) {
        char head[16];
        std::snprintf(head, sizeof head, "%06zu ", line % 1000000);
        std::string l = head;
        for (size_t i = 0; l.size() < 78; ++i)
            l += static_cast<char>('!' + (line + i) % 94);
        s += l + "\r\n";
    }
    s.resize(Length);
    return s;
}
