#pragma once
// The modem-line and break device controls on an open serial descriptor.
// The window runs them through TSerialLink::WithPort (under PortLock, only
// while a descriptor is held); callers ignore failures.

#include <cstdint>

// Modem-control bit words (the system's TIOCM_DTR and TIOCM_RTS).
extern const int32_t DtrBit;
extern const int32_t RtsBit;

// TIOCMBIS / TIOCMBIC: raise or drop the lines in Bits. False on failure.
bool SetModemLines(int Fd, int32_t Bits, bool On);
// A break of the driver's standard length. False on failure.
bool SendBreakOn(int Fd);
