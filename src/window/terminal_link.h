#pragma once
// The terminal engine's outward calls over the serial link: replies are
// queued for the device, diagnostics follow the link's mode, and the full
// reset holds the serial worker while both rings are emptied.

#include "terminal/terminal_host.h"

class TSerialLink;
struct TPasteState;

class TTerminalLink final : public TTerminalHost {
public:
    TTerminalLink(TSerialLink& Link, TPasteState& Paste) : Link(Link), Paste(Paste) {}

    void SendReply(std::string_view Bytes) override;
    bool DiagLinesOn() const override;
    void DiscardForReset() override;
    void LogWriteFailed(int Errno) override;

private:
    TSerialLink& Link;
    TPasteState& Paste;
};
