#pragma once
// The line both interpreters write in diagnostics mode 2 for every sequence
// they end: the verdict, the lead byte by name, then the rest of the
// sequence, as in "PASS: <ESC>[2J" or "FAIL: <DLE>LINE 1".

#include "terminal/terminal_host.h"

#include <string_view>

// Hands Host the line Head Body; nothing unless diagnostics mode 2 is on
// (Host.DiagLinesOn).
void WriteDiagLine(TTerminalHost& Host, std::string_view Head, std::string_view Body);
