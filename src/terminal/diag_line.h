#pragma once
// The line both interpreters write in diagnostics mode 2 for every sequence
// they end: the verdict, the lead byte by name, then the rest of the
// sequence, as in "PASS: <ESC>[2J" or "FAIL: <DLE>LINE 1".

#include "terminal/terminal_host.h"

#include <cstdio>
#include <string_view>

// Writes Head, Body and a newline to Out as one write, flushed so that the
// lines keep pace with the device; nothing unless diagnostics mode 2 is on
// (Host.DiagLinesOn) and Out is set.
void WriteDiagLine(const TTerminalHost& Host, std::FILE* Out, std::string_view Head, std::string_view Body);
