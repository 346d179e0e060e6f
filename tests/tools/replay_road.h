#pragma once
// The program's receive road without the window: an engine, a serial link
// (opened only in device mode) and the paste state, driven by whatever
// source of device bytes the tool reads.

#include "common/error_mailbox.h"
#include "common/paste_state.h"
#include "replay_options.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "window/terminal_link.h"

#include <string>
#include <string_view>

class TReplayRoad {
public:
    explicit TReplayRoad(const TReplayOptions& Options);

    // Bytes as the serial worker receives them: in reads of at most 250
    // bytes, each dumped to standard output in diagnostics mode 1 before it
    // is pumped.
    void Receive(std::string_view Bytes);

    // Received bytes as the main loop takes them from the receive ring, in
    // the engine's runs. What the engine queued for the device is collected
    // at once.
    void Pump(std::string_view Bytes);

    // Device mode (replay_device.cpp): opens Options.Device with the real
    // OpenPort, runs the serial worker and the main loop's 15 ms receive pump
    // for Options.Ms ms in an event loop, then closes the port. What the
    // engine queued for the device is collected as it is queued, and the
    // worker sends it. False with Error set when nothing could be run.
    bool RunDevice(const TReplayOptions& Options, std::string& Error);

    // The report on the final state, lines ended by LF.
    std::string Report() const;
    // text.png, gfx.png and screen.png in Dir; false with Error set when one
    // cannot be written.
    bool WritePictures(const std::string& Dir, std::string& Error) const;

private:
    // Takes what the engine queued, as the serial worker would.
    void CollectSent();

    TErrorMailbox Errors;
    TSerialLink Link;
    TPasteState Paste;
    TTerminalLink Host{Link, Paste};
    TTerminal Term{Host};
    std::string Sent;
    int32_t DiagMode = 0;
};
