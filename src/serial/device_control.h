#pragma once
// The device controls the GUI thread issues on the open port: DTR and RTS,
// break, the modem-line read of the status line, the device-name query, and
// whether the open port's device node has gone. The calls on the descriptor
// run through TSerialLink::WithPort, under PortLock and only while a
// descriptor is held, so none reaches a descriptor that the worker is
// closing or has closed after losing the port. A failure is only given
// back: nothing is posted, and the hot keys ignore it.

#include "serial/serial_link.h"

#include <cstdint>
#include <optional>
#include <string>

// Raises or drops the lines in Bits (DtrBit, RtsBit of port_state.h). False
// when no port is open or the device refuses.
bool SetModemLines(TSerialLink& Link, int32_t Bits, bool On);

// A break of the driver's standard length. False when no port is open or the
// device refuses.
bool SendBreakOn(TSerialLink& Link);

// The modem-line bits (DtrBit, RtsBit, CtsBit, DsrBit and the rest of the
// device's word); nullopt when no port is open or the read fails.
std::optional<uint32_t> ReadModemLines(TSerialLink& Link);

// The path of the terminal device open on the port (the target of its link
// under /proc/self/fd); empty when no port is open or the descriptor is not
// a terminal.
std::string TerminalName(TSerialLink& Link);

// True when the port is open and its device path (ConnPort) names nothing
// any more, as an unplugged USB-to-serial bridge leaves it. Symbolic links
// are followed: a link whose target is gone counts as gone. GUI thread.
bool DeviceVanished(const TSerialLink& Link);
