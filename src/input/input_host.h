#pragma once
// What the key and mouse handlers need of the main window: the state that
// decides whether bytes go out, and the three ways bytes leave (the
// transmit ring, the screen, a message box). The window implements it over
// TSerialLink and TTerminal; tests record.

#include "common/short_bytes.h"
#include "common/tick.h"

#include <cstdint>
#include <string>

class TInputHost {
public:
    virtual ~TInputHost() = default;

    // The select-and-copy view (Memo1) is up: it gets the keys.
    virtual bool MemoVisible() const = 0;
    // PasteState.Pos <> 0.
    virtual bool PasteRunning() const = 0;
    // kConnClosed or kConnOpen; read once per event.
    virtual int32_t ConnState() const = 0;
    // XModemReceiveSeen or XModemSendSeen: key bytes and reports are dropped.
    virtual bool TransferAnnounced() const = 0;
    // F11 or F12 released: the watch for the device's transfer announcement
    // opens.
    virtual void OpenTransferWatch() = 0;
    // Ctrl+C typed: a running transfer is to stop (a transfer that starts
    // later forgets it).
    virtual void RequestTransferCancel() = 0;

    // Queues S for the device; false when the ring stayed too full.
    virtual bool TxQueueStr(const TShortBytes& S) = 0;
    // Local echo while offline, one byte at a time.
    virtual void PutChar(uint8_t Ch) = 0;
    // LastRxTick := LastTxTick := Now, after a typed character was echoed.
    virtual void SetEchoTicks(TTick Now) = 0;
    // A simple modal message box; Text is in the MessageText form.
    virtual void ShowMessage(const std::string& Text) = 0;
};
