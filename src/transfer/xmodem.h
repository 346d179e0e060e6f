#pragma once
// XModem transfers of program files, checksum variant with 128-byte blocks,
// started by the device's "XMODEM RECEIVE" / "XMODEM SEND" announcements.
//
// The engine is plain C++: it reaches the device through TXModemLink and the
// user through TXModemHost, and runs on the GUI thread inside one tick of the
// transfer timer (the caller keeps that timer off meanwhile). Its waits let
// the link process GUI events, so the window stays alive, and it looks at the
// cancel flag and the port state at every wait.

#include "common/tick.h"
#include "transfer/xmodem_announcement.h"

#include <cstdint>
#include <string>
#include <string_view>

class TSerialLink;

// The device as the transfer sees it.
class TXModemLink {
public:
    virtual ~TXModemLink() = default;
    // Queues Bytes (at most 255) for the device, all or none.
    virtual bool Send(std::string_view Bytes) = 0;
    // One received byte, waiting up to TimeoutMs (0: only one already there).
    virtual bool GetRxByte(uint8_t& B, int64_t TimeoutMs) = 0;
    // Consumes received bytes until one equals B (true) or TimeoutMs passed.
    virtual bool WaitForByte(uint8_t B, int64_t TimeoutMs) = 0;
    // Drops every received byte that waits.
    virtual void DiscardRx() = 0;
    // The line speed in bits per second (0 when unknown).
    virtual int32_t Baud() const = 0;
    // The port is open.
    virtual bool Online() const = 0;
};

// The link over the program's serial rings.
class TSerialXModemLink : public TXModemLink {
public:
    explicit TSerialXModemLink(TSerialLink& Link) : Link(Link) {}
    bool Send(std::string_view Bytes) override;
    bool GetRxByte(uint8_t& B, int64_t TimeoutMs) override;
    bool WaitForByte(uint8_t B, int64_t TimeoutMs) override;
    void DiscardRx() override;
    int32_t Baud() const override;
    bool Online() const override;

private:
    TSerialLink& Link;
};

// What the transfer needs from the window: the file dialogs, the files, the
// screen and the message box. The file operations default to the real file
// system.
class TXModemHost {
public:
    virtual ~TXModemHost() = default;
    // The upload file dialog ("XModem LOAD"); false when cancelled.
    virtual bool ChooseUploadFile(std::string& Path) = 0;
    // The download file dialog ("XModem SAVE"); false when cancelled.
    virtual bool ChooseSaveFile(std::string& Path) = 0;
    // The whole file at Path; false when it cannot be read.
    virtual bool ReadFile(const std::string& Path, std::string& Text);
    // Creates Path (or empties it) and writes Data; false when that failed.
    virtual bool WriteFile(const std::string& Path, std::string_view Data);
    // Progress text on the terminal screen at the cursor.
    virtual void ShowText(std::string_view Text) = 0;
    // A simple message box; Text is in the program's message form.
    virtual void ShowMessage(const std::string& Text) = 0;
};

class TXModem {
public:
    TXModem(TXModemLink& Link, TXModemHost& Host, const TClock& Clock = TClock::Real());

    // The transfer tick: call when Announcement.XModemPending is set, with
    // the transfer timer disabled. Takes the pending transfer (its Begin),
    // runs the upload when XModemReceiveSeen and then the download when
    // XModemSendSeen, clearing each when its transfer ends; while it runs,
    // XModemRunning is set and XModemCancel stops it at the next wait.
    void Run(TXModemAnnouncement& Announcement);

private:
    enum class TWait { Got, TimedOut, Failed, Cancelled, Offline, DeviceCancelled };

    void Upload();
    void Download();
    TWait GetByte(uint8_t& B, int64_t TimeoutMs);
    TWait AwaitByte(uint8_t B, int64_t TimeoutMs);
    TWait AwaitAnswer(uint8_t& Answer, int64_t TimeoutMs);
    TWait SendWithRetries(std::string_view Bytes);
    TWait Interrupted() const;
    void Purge();
    void DrainAfterCancel();
    int64_t LineMs(int64_t Bytes) const;
    int64_t AnswerMs(int64_t BytesSent) const;
    int64_t ByteMs() const;
    // Drain: after CAN CAN, let the device's output die away first.
    void EndTransfer(TWait Why, std::string_view Direction, std::string_view Failure, bool Drain = false);

    TXModemLink& Link;
    TXModemHost& Host;
    const TClock& Clock;
    TXModemAnnouncement* Announcement = nullptr;
};

// Creates Path (or empties it) and writes Data; false when creating, writing
// or closing failed (the file is closed either way).
bool WriteWholeFile(const std::string& Path, std::string_view Data);
