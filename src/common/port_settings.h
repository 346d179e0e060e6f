#pragma once
// Port settings and the line-format text ("8-N-1": data bits, parity letter,
// stop bits).

#include <cstdint>
#include <string>

using TLineFormat = std::string; // five characters, e.g. "8-N-1"

inline const TLineFormat kDefaultLineFormat = "8-N-1";

// The text of a line format: data bits, "-", one of "NOE" for parity 0..2
// (nothing for any other parity), "-", stop bits; cut to 5 characters.
TLineFormat MakeLineFormat(int32_t DataBits, int32_t Parity, int32_t StopBits);

struct TPortSettings {
    std::string Port;  // device path, e.g. /dev/ttyUSB0
    int32_t Baud = 0;  // bits per second
    TLineFormat Format = kDefaultLineFormat;
};
