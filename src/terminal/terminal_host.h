#pragma once
// What the terminal engine needs of the program around it. The window
// implements it over its link to the device (window/terminal_link.h); tests
// record.

#include <string_view>

class TTerminalHost {
public:
    virtual ~TTerminalHost() = default;

    // A reply to the device: the cursor-position report, the graphics size,
    // ACK for ENQ. The host drops it while the port is not open or a paste
    // runs (no reply may interleave with pasted bytes), and when the
    // transmit ring does not admit it.
    virtual void SendReply(std::string_view Bytes) = 0;
    // Diagnostics mode 2: both interpreters write a line for every sequence
    // they end.
    virtual bool DiagLinesOn() const = 0;
    // The full reset's part outside the engine: with the port's worker held,
    // everything received and not yet shown and everything queued and not
    // yet sent is dropped, and a running paste is cancelled.
    virtual void DiscardForReset() = 0;
    // A write to the log file failed with the system's error number Errno;
    // the engine has stopped logging, the host reports it.
    virtual void LogWriteFailed(int Errno) = 0;
};
