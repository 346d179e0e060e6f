#include "window/terminal_link.h"

#include "bell/bell.h"
#include "common/paste_state.h"
#include "common/short_bytes.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "window/main_window.h"

#include <cstdio>
#include <string>

void TTerminalLink::SendReply(std::string_view Bytes)
{
    // No reply may interleave with pasted bytes, and none is queued for a
    // closed port; a reply the ring does not admit is dropped.
    if (Paste.Running() || Link.ConnState.load(std::memory_order_acquire) != kConnOpen)
        return;
    Link.TxQueueStr(TShortBytes(Bytes));
}

bool TTerminalLink::DiagLinesOn() const
{
    return Link.DiagMode.load(std::memory_order_relaxed) == 2;
}

void TTerminalLink::DiagLine(std::string_view Line)
{
    // One write, flushed, so that the lines keep pace with the device.
    std::string line(Line);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void TTerminalLink::DiscardForReset()
{
    // With the worker idle, nothing received before the reset is shown and
    // nothing queued before it is sent. The transmit ring is emptied by its
    // consumer even when the worker answered the handshake: moving Head back
    // from this side could race a write still under way and would lose
    // bytes queued after the reset.
    Link.SerialPause.store(true);
    Link.PassHandshake();
    Link.DiscardRx();
    Link.RequestTxDiscard();
    Link.SerialPause.store(false);
    Paste.Cancel();
}

void TTerminalLink::LogWriteFailed(int Errno)
{
    Link.Errors.Post(kErrLogWrite, {}, {Errno, 0, 0, 0});
}

void TTerminalLink::BellRaised()
{
    if (Bell)
        Bell->Wake();
}

void TTerminalLink::ShowMessage(const std::string& Text)
{
    if (Window)
        Window->ShowSimpleMessage(Text);
}
