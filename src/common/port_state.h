#pragma once
// The open port's state as every layer sees it: whether it is open
// (ConnState) and the modem-control bits. The code that only decides (the
// keys, the status texts) needs nothing more of the serial library; the
// device calls themselves live in serial/device_control.h.

#include <cstdint>

// ConnState: no other value is ever stored.
constexpr int32_t kConnClosed = 0;
constexpr int32_t kConnOpen = 2;

// Modem-control bits of the device controls and of the modem-line read:
// Linux's TIOCM_DTR, TIOCM_RTS, TIOCM_CTS and TIOCM_DSR, which the device
// module checks them against.
constexpr int32_t DtrBit = 0x002;
constexpr int32_t RtsBit = 0x004;
constexpr int32_t CtsBit = 0x020;
constexpr int32_t DsrBit = 0x100;
