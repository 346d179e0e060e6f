#pragma once
// The device's announcement of an XModem transfer, from the key that asks
// for it to the end of the transfer, in one place: releasing F11 or F12
// opens a watch on the received text for 250 ms; the receive pump hands the
// watch every byte it takes; "XMODEM RECEIVE" or "XMODEM SEND" followed by
// CR LF marks a transfer pending, and the transfer timer then runs it. While
// a transfer is announced, the transfer is the only reader of received
// bytes and the only writer of bytes to send: the pump (and with it the
// replies to the device), the keys and the mouse reports stay silent.
//
// GUI thread only. The fields keep the names of the program's design.

#include <cstdint>
#include <string>

// After F11 or F12 the announcements count only this long.
inline constexpr int32_t kXModemWatchMs = 250;

class TXModemAnnouncement {
public:
    // F11 or F12 released: the watch opens, or opens again, for
    // kXModemWatchMs.
    void OpenWatch() { XModemWatchMs = kXModemWatchMs; }
    bool WatchOpen() const { return XModemWatchMs != 0; }
    // One executed tick of the main loop, IntervalMs long: the watch closes
    // once its time is up, and forgets what it collected.
    void CountDown(int32_t IntervalMs);
    // A byte the pump took and handled while the watch is open. The watch
    // keeps the last 31 collected bytes (LF, CR and 32..126; others are
    // skipped without breaking a match). True when a transfer is pending:
    // the pump stops, leaving the bytes that follow for the transfer.
    bool TakeByte(uint8_t B);

    // The device announced a transfer that has not ended.
    bool Announced() const { return XModemReceiveSeen || XModemSendSeen; }
    // Ctrl+C typed, or the window closing during a transfer: the running
    // transfer stops at its next wait.
    void RequestCancel() { XModemCancel = true; }

    // The transfer's side, inside one tick of the transfer timer: Begin
    // takes the pending transfer (and forgets an earlier cancel), the
    // upload and the download each end by clearing their announcement.
    void Begin();
    void UploadEnded() { XModemReceiveSeen = false; }
    void DownloadEnded() { XModemSendSeen = false; }
    void End() { XModemRunning = false; }

    std::string XModemWatchText; // the last collected bytes while the watch is open
    int32_t XModemWatchMs = 0;   // the watch's time left; 0 = closed
    bool XModemPending = false;  // a transfer waits for the transfer timer
    bool XModemReceiveSeen = false; // the device receives: upload
    bool XModemSendSeen = false;    // the device sends: download
    bool XModemCancel = false;      // the running transfer is to stop
    // Inside a transfer: the window must not go away under it.
    bool XModemRunning = false;
};
