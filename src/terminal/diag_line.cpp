/*
 * Joins Head and Body into one line and hands it to Host.
 */
#include "terminal/diag_line.h"

#include <string>

void WriteDiagLine(TTerminalHost& Host, std::string_view Head, std::string_view Body)
{
    if (!Host.DiagLinesOn())
        return;
    std::string line(Head);
    line.append(Body);
    Host.DiagLine(line);
}
