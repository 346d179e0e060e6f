#include "terminal/diag_line.h"

#include <string>

void WriteDiagLine(const TTerminalHost& Host, std::FILE* Out, std::string_view Head, std::string_view Body)
{
    if (Out == nullptr || !Host.DiagLinesOn())
        return;
    std::string line(Head);
    line.append(Body);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), Out);
    std::fflush(Out);
}
