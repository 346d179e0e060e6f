#include "terminal/diag_line.h"

#include <string>

void WriteDiagLine(const TSerialLink& Link, std::FILE* Out, std::string_view Head, std::string_view Body)
{
    if (Link.DiagMode.load(std::memory_order_relaxed) != 2 || Out == nullptr)
        return;
    std::string line(Head);
    line.append(Body);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), Out);
    std::fflush(Out);
}
