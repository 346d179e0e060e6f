#pragma once
// The terminal engine's outward calls, over the serial link and the window:
// replies are queued for the device, diagnostics follow the link's mode, the
// full reset holds the serial worker while both rings are emptied, a bell
// wakes the bell worker and a message shows in a box over the window.

#include "terminal/terminal_host.h"

class TCheckThread;
class TForm1;
class TSerialLink;
struct TPasteState;

class TTerminalLink final : public TTerminalHost {
public:
    TTerminalLink(TSerialLink& Link, TPasteState& Paste) : Link(Link), Paste(Paste) {}

    void SendReply(std::string_view Bytes) override;
    bool DiagLinesOn() const override;
    // On standard output.
    void DiagLine(std::string_view Line) override;
    void DiscardForReset() override;
    void LogWriteFailed(int Errno) override;
    void BellRaised() override;
    void ShowMessage(const std::string& Text) override;

    // Wired by the window as it builds itself: the running bell worker (none
    // before it starts or after it stops) and the window that shows the
    // messages. Without them (tests, the replay tool) bells are only counted
    // and messages go nowhere.
    void SetBellWorker(TCheckThread* Worker) { Bell = Worker; }
    void SetWindow(TForm1* Form) { Window = Form; }

private:
    TSerialLink& Link;
    TPasteState& Paste;
    TCheckThread* Bell = nullptr;
    TForm1* Window = nullptr;
};
