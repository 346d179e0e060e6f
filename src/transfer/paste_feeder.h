#pragma once
// The paced paste: sends a text to the device as if typed, at a pace it can
// follow. Each tick of the transfer timer picks a mode: character mode (one
// byte per tick, a pause after each CR) while the device's output executed
// an escape sequence within the last second, else line mode (one burst of
// up to a line, the next held back until the device echoes a LF or has been
// quiet for a moment).

#include "common/paste_state.h"
#include "common/short_bytes.h"
#include "common/tick.h"

#include <atomic>
#include <cstdint>
#include <string>

class TSerialLink;

// Starts a paste of Text (the clipboard's text as UTF-8 bytes, or a file's
// lines from TextAsLines) unless one runs; the text is normalised first.
// False when nothing starts (a paste runs, or the text normalises to nothing).
// The connection is not looked at: the feeder drops a paste begun offline.
bool StartPaste(TPasteState& State, std::string Text);
// Starts a paste of a text file read as lines; false when it cannot be read
// or nothing starts.
bool StartPasteFile(TPasteState& State, const std::string& Path);

// What the feeder uses of the serial link and the terminal.
class TPasteLink {
public:
    virtual ~TPasteLink() = default;
    // Queues S for the device, all or none; false when the transmit ring
    // does not admit it.
    virtual bool TxQueueStr(const TShortBytes& S) = 0;
    // The port state (kConnOpen: open).
    virtual int32_t ConnState() const = 0;
    // The open port's speed in bits per second.
    virtual int32_t ConnBaud() const = 0;
    // CRs sent in line mode whose LF has not come back; the serial worker
    // lowers it for every LF received.
    virtual std::atomic<int32_t>& PasteLines() = 0;
    // When the device last sent a byte.
    virtual TTick LastRxTick() const = 0;
    // The terminal's: stamped by the VT interpreter for every executed
    // escape sequence; the feeder stamps it when a paste begins.
    virtual TTick& LastEscTick() = 0;
};

// The feeder's link over the program's serial link and the terminal's
// escape stamp.
class TSerialPasteLink final : public TPasteLink {
public:
    TSerialPasteLink(TSerialLink& Link, TTick& EscTick) : Link(Link), EscTick(EscTick) {}
    bool TxQueueStr(const TShortBytes& S) override;
    int32_t ConnState() const override;
    int32_t ConnBaud() const override;
    std::atomic<int32_t>& PasteLines() override;
    TTick LastRxTick() const override;
    TTick& LastEscTick() override { return EscTick; }

private:
    TSerialLink& Link;
    TTick& EscTick;
};

class TPasteFeeder {
public:
    static constexpr int32_t kIdleInterval = 300;
    static constexpr int32_t kPasteInterval = 15;

    TPasteFeeder(TPasteState& State, TPasteLink& Link, const TClock& Clock = TClock::Real());

    // One tick of the transfer timer without a pending transfer. Interval is
    // the timer's interval; the result is the interval it should have.
    int32_t Tick(int32_t Interval);

    TTick PasteStartTick = 0;
    TTick PasteLastSendTick = 0;  // with PasteStartTick: the last paste's duration
    bool PasteAfterCR = false;
    TTick PasteCRTick = 0;

private:
    void CharacterMode();
    void LineMode();

    TPasteState& State;
    TPasteLink& Link;
    const TClock& Clock;
};
