#pragma once
// The one form in which text leaves the terminal in bulk (a paste or an
// XModem upload): 7-bit bytes, lines ended by a single CR, no controls but
// HT and CR (and SUB for a paste), no trailing blanks, a CR after the last
// line and, for XModem, whole 128-byte blocks.

#include <string>
#include <string_view>

// Brings S into that form in place; linear in its length.
// KeepSub: SUB (Ctrl+Z) stays, and a text ending in SUB gets no final CR.
// Pad128: NUL bytes fill the result up to a multiple of 128 bytes; an empty
// result stays empty.
void PrepareSendText(std::string& S, bool KeepSub, bool Pad128);

// The content of a text file as its lines, each followed by one LF (a line
// ends at CR LF, LF or a lone CR). Reading a file this way keeps a blank line
// that follows a CR LF, which PrepareSendText alone would fold away.
std::string TextAsLines(std::string_view Raw);
