#pragma once
// What the terminal engine needs of the program around it: its one way
// outward. The window implements it over its link to the device and its own
// parts (window/terminal_link.h); tests record.

#include <string>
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
    // they end, handed to DiagLine (without its line end) while this holds.
    virtual bool DiagLinesOn() const = 0;
    virtual void DiagLine(std::string_view Line) = 0;
    // The full reset's part outside the engine: with the port's worker held,
    // everything received and not yet shown and everything queued and not
    // yet sent is dropped, and a running paste is cancelled.
    virtual void DiscardForReset() = 0;
    // A write to the log file failed with the system's error number Errno;
    // the engine has stopped logging, the host reports it.
    virtual void LogWriteFailed(int Errno) = 0;
    // BEL raised BellCount (it stays at its cap otherwise): the host wakes
    // whatever sounds the bells, which lowers the count on its own thread.
    virtual void BellRaised() = 0;
    // An immediate message box (a bad scroll direction); Text is a CR-form
    // message.
    virtual void ShowMessage(const std::string& Text) = 0;
};
