#pragma once
// The terminal attributes of an open port: raw mode at a speed and line
// format, built from zero.

#include <termios.h>

#include <cstdint>

// Baud selects the speed constant; a rate the table lacks gives B38400 and
// Baud becomes 38400. Data bits other than 5..7 give CS8; parity 1 is odd,
// 2 even, anything else none; stop bits 2 give two, anything else one.
termios MakeRawAttributes(int32_t& Baud, int32_t DataBits, int32_t Parity, int32_t StopBits);
