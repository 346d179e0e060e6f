#include "transfer/xmodem.h"

#include "common/message_text.h"
#include "common/short_bytes.h"
#include "common/text_convert.h"
#include "serial/serial_link.h"
#include "transfer/send_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr uint8_t SOH = 1;
constexpr uint8_t STX = 2;
constexpr uint8_t EOT = 4;
constexpr uint8_t ACK = 6;
constexpr uint8_t NAK = 21;
constexpr uint8_t CAN = 24;
constexpr uint8_t SUB = 26;

constexpr int32_t kBlockData = 128;
constexpr int32_t kBlockSize = kBlockData + 4;  // SOH, number, complement, data, checksum
// How long the device may take to answer, on top of the time the bytes just
// sent spend on the line.
constexpr int64_t kAnswerMs = 3000;
constexpr int32_t kMaxTries = 10;
// How often a long wait looks at the cancel flag and the port.
constexpr int64_t kSliceMs = 50;
// After CAN CAN the device may still be sending the block it had begun: its
// output counts as over once the line has been quiet this long, and a
// device that keeps talking is waited for no longer than the cap.
constexpr int64_t kQuietMs = 1000;
constexpr int64_t kDrainCapMs = 3000;
// The shortest wait for the next byte inside a block: the serial worker
// hands bytes over in passes of about 16 ms.
constexpr int64_t kMinByteMs = 50;
// The longest character frame: start bit, 8 data bits, parity, 2 stop bits.
constexpr int64_t kBitsPerChar = 12;

constexpr std::string_view kCanCan = "\x18\x18";
constexpr std::string_view kUploadCommand = "XMODEM RECEIVE\r";
constexpr std::string_view kClearProgress = "                \r";  // 16 spaces

std::string_view ByteText(const uint8_t& B) { return {reinterpret_cast<const char*>(&B), 1}; }

} // namespace

// --- the link over the serial rings

bool TSerialXModemLink::Send(std::string_view Bytes) { return Link.TxQueueStr(TShortBytes(Bytes)); }

bool TSerialXModemLink::GetRxByte(uint8_t& B, int64_t TimeoutMs) { return Link.GetRxByte(B, TimeoutMs); }

bool TSerialXModemLink::WaitForByte(uint8_t B, int64_t TimeoutMs) { return Link.WaitForByte(B, TimeoutMs); }

void TSerialXModemLink::DiscardRx() { Link.DiscardRx(); }

int32_t TSerialXModemLink::Baud() const { return Link.ConnBaud; }

bool TSerialXModemLink::Online() const { return Link.ConnState.load(std::memory_order_acquire) == kConnOpen; }

// --- files

bool TXModemHost::ReadFile(const std::string& Path, std::string& Text) { return ReadWholeFile(Path, Text); }

bool TXModemHost::WriteFile(const std::string& Path, std::string_view Data) { return WriteWholeFile(Path, Data); }

bool WriteWholeFile(const std::string& Path, std::string_view Data)
{
    std::FILE* f = std::fopen(Path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = Data.empty() || std::fwrite(Data.data(), 1, Data.size(), f) == Data.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

// --- the engine

TXModem::TXModem(TXModemLink& Link, TXModemHost& Host, const TClock& Clock) : Link(Link), Host(Host), Clock(Clock) {}

void TXModem::Run(TXModemAnnouncement& A)
{
    if (A.XModemRunning)
        return;
    Announcement = &A;
    A.Begin();
    if (A.XModemReceiveSeen) {
        Upload();
        A.UploadEnded();
    }
    if (A.XModemSendSeen) {
        Download();
        A.DownloadEnded();
    }
    A.End();
    Announcement = nullptr;
}

int64_t TXModem::LineMs(int64_t Bytes) const
{
    const int64_t baud = Link.Baud();
    if (baud <= 0)
        return 0;
    return (Bytes * kBitsPerChar * 1000 + baud - 1) / baud;
}

int64_t TXModem::AnswerMs(int64_t BytesSent) const { return kAnswerMs + LineMs(BytesSent); }

int64_t TXModem::ByteMs() const { return std::max(kMinByteMs, LineMs(3) + 40); }

TXModem::TWait TXModem::Interrupted() const
{
    if (!Link.Online())
        return TWait::Offline;
    if (Announcement->XModemCancel)
        return TWait::Cancelled;
    return TWait::Got;
}

TXModem::TWait TXModem::GetByte(uint8_t& B, int64_t TimeoutMs)
{
    const TTick start = Clock.Now();
    for (;;) {
        if (TWait w = Interrupted(); w != TWait::Got)
            return w;
        const int64_t left = std::max<int64_t>(0, TimeoutMs - Clock.ElapsedMs(start));
        if (Link.GetRxByte(B, std::min(left, kSliceMs)))
            return TWait::Got;
        if (left == 0 || Clock.ElapsedMs(start) >= TimeoutMs)
            return TWait::TimedOut;
    }
}

TXModem::TWait TXModem::AwaitByte(uint8_t B, int64_t TimeoutMs)
{
    const TTick start = Clock.Now();
    for (;;) {
        if (TWait w = Interrupted(); w != TWait::Got)
            return w;
        const int64_t left = std::max<int64_t>(0, TimeoutMs - Clock.ElapsedMs(start));
        if (Link.WaitForByte(B, std::min(left, kSliceMs)))
            return TWait::Got;
        if (left == 0 || Clock.ElapsedMs(start) >= TimeoutMs)
            return TWait::TimedOut;
    }
}

// ACK or NAK in Answer; other bytes are dropped, and two CANs in a row mean
// the device gave up. Stray bytes do not extend the wait.
TXModem::TWait TXModem::AwaitAnswer(uint8_t& Answer, int64_t TimeoutMs)
{
    const TTick start = Clock.Now();
    bool lastWasCan = false;
    for (;;) {
        const int64_t left = std::max<int64_t>(0, TimeoutMs - Clock.ElapsedMs(start));
        uint8_t b = 0;
        TWait w = GetByte(b, left);
        if (w != TWait::Got)
            return w;
        if (b == ACK || b == NAK) {
            Answer = b;
            return TWait::Got;
        }
        if (b == CAN && lastWasCan)
            return TWait::DeviceCancelled;
        lastWasCan = (b == CAN);
    }
}

// Sends Bytes until the device acknowledges them; a NAK or no answer sends
// them again, up to kMaxTries times in all (Failed after that).
TXModem::TWait TXModem::SendWithRetries(std::string_view Bytes)
{
    for (int32_t tries = 0; tries < kMaxTries; ++tries) {
        if (TWait w = Interrupted(); w != TWait::Got)
            return w;
        Link.Send(Bytes);
        uint8_t answer = 0;
        TWait w = AwaitAnswer(answer, AnswerMs(static_cast<int64_t>(Bytes.size())));
        if (w == TWait::Got && answer == ACK)
            return TWait::Got;
        if (w != TWait::Got && w != TWait::TimedOut)
            return w;
    }
    return TWait::Failed;
}

// Drops the rest of a damaged block: reads until the line has been quiet for
// a byte time, so that the NAK is not taken as an answer to a block still
// arriving. Bounded, so a device that never stops talking cannot hold it.
void TXModem::Purge()
{
    const TTick start = Clock.Now();
    const int64_t limit = AnswerMs(kBlockSize);
    uint8_t b = 0;
    while (Clock.ElapsedMs(start) < limit && GetByte(b, ByteMs()) == TWait::Got) {
    }
}

// Reads and drops what the device still sends until the line has been quiet
// for a second (at most a few seconds in all), then empties the ring, so
// nothing of the aborted transfer reaches the screen when the receive pump
// resumes. The waits process GUI events as every other wait does; the cancel
// flag no longer matters here.
void TXModem::DrainAfterCancel()
{
    const TTick start = Clock.Now();
    TTick lastByte = start;
    uint8_t b = 0;
    while (Link.Online()) {
        const int64_t quiet = kQuietMs - Clock.ElapsedMs(lastByte);
        const int64_t left = kDrainCapMs - Clock.ElapsedMs(start);
        if (quiet <= 0 || left <= 0)
            break;
        if (Link.GetRxByte(b, std::min({quiet, left, kSliceMs})))
            lastByte = Clock.Now();
    }
    Link.DiscardRx();
}

// Ends a transfer that did not finish: the device is told (CAN CAN) unless
// the port is gone or the device itself gave up; every end but the user's
// own cancel and a closed port is reported. Whatever closed the port has
// said why already (the error reporter for a vanished device or a failed
// read or write), or was the user's own disconnect: a second message would
// only repeat it.
void TXModem::EndTransfer(TWait Why, std::string_view Direction, std::string_view Failure, bool Drain)
{
    const bool tellDevice = Why == TWait::Cancelled || Why == TWait::Failed || Why == TWait::TimedOut;
    if (tellDevice && Link.Online()) {
        Link.Send(kCanCan);
        if (Drain)
            DrainAfterCancel();
    }
    if (Why == TWait::Cancelled || Why == TWait::Offline)
        return;
    std::string_view why = Failure;
    if (Why == TWait::DeviceCancelled)
        why = "the device cancelled the transfer";
    Host.ShowMessage(MessageText({"XModem " + std::string(Direction) + " failed:", why}));
}

void TXModem::Upload()
{
    if (!Link.Online())
        return;
    // The device's preamble: CAN stops its pending receive and it answers
    // ACK; without that answer no transfer is under way and nothing follows.
    Link.DiscardRx();
    Link.Send(ByteText(CAN));
    if (AwaitByte(ACK, AnswerMs(1)) != TWait::Got)
        return;

    std::string path;
    if (!Host.ChooseUploadFile(path))
        return;
    std::string raw;
    std::string text;
    if (Host.ReadFile(path, raw))
        text = TextAsLines(raw);
    else
        Host.ShowMessage(MessageText({"Exception reading from file " + path}));
    PrepareSendText(text, false, true);
    if (text.empty() || Interrupted() != TWait::Got)
        return;

    Link.DiscardRx();
    Link.Send(kUploadCommand);
    auto fail = [this](TWait Why, std::string_view Failure) {
        Host.ShowText("  wait...\r");
        EndTransfer(Why, "upload", Failure);
    };
    if (TWait w = AwaitByte(NAK, AnswerMs(static_cast<int64_t>(kUploadCommand.size()))); w != TWait::Got)
        return fail(w, "the device did not start receiving");

    std::array<char, kBlockSize> block{};
    uint8_t number = 0;
    for (size_t pos = 0; pos < text.size(); pos += kBlockData) {
        if (TWait w = Interrupted(); w != TWait::Got)
            return fail(w, {});
        ++number;
        Host.ShowText("  " + std::to_string(text.size() - pos) + " \r");
        block[0] = static_cast<char>(SOH);
        block[1] = static_cast<char>(number);
        block[2] = static_cast<char>(255 - number);
        uint8_t sum = 0;
        for (int32_t i = 0; i < kBlockData; ++i) {
            block[3 + i] = text[pos + i];
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(text[pos + i]));
        }
        block[kBlockSize - 1] = static_cast<char>(sum);
        if (TWait w = SendWithRetries({block.data(), block.size()}); w != TWait::Got)
            return fail(w, "the device did not accept a block after 10 tries");
    }

    Host.ShowText("  wait...\r");
    if (TWait w = SendWithRetries(ByteText(EOT)); w != TWait::Got)
        EndTransfer(w, "upload", "the device did not confirm the end of the file");
}

void TXModem::Download()
{
    if (!Link.Online())
        return;
    std::string data;
    Link.DiscardRx();
    Link.Send(ByteText(NAK));

    uint8_t expected = 1;
    bool anyBlock = false;
    int32_t badTries = 0;
    bool lastWasCan = false;
    // The device's next block is due this long after our answer; stray
    // bytes do not extend the wait.
    const int64_t waitMs = AnswerMs(1);
    TTick waitStart = Clock.Now();

    // A sending device may be in the middle of a block.
    auto fail = [this](TWait Why, std::string_view Failure) {
        Host.ShowText(kClearProgress);
        EndTransfer(Why, "download", Failure, true);
    };
    // Answers the current block (or the lack of one) and starts the wait for
    // the next; false when the tries are used up.
    auto answer = [&](uint8_t Reply, bool Bad) {
        if (Bad && ++badTries >= kMaxTries)
            return false;
        Link.Send(ByteText(Reply));
        waitStart = Clock.Now();
        lastWasCan = false;
        return true;
    };

    for (;;) {
        uint8_t b = 0;
        TWait w = GetByte(b, std::max<int64_t>(0, waitMs - Clock.ElapsedMs(waitStart)));
        if (w == TWait::TimedOut) {
            if (!answer(NAK, true))
                return fail(TWait::Failed, "no good block came after 10 tries");
            continue;
        }
        if (w != TWait::Got)
            return fail(w, {});

        if (b == CAN) {
            if (lastWasCan)
                return fail(TWait::DeviceCancelled, {});
            lastWasCan = true;
            continue;
        }
        lastWasCan = false;
        if (b == STX)
            return fail(TWait::Failed, "1K blocks are not supported");
        if (b == EOT) {
            Link.Send(ByteText(ACK));
            Host.ShowText(kClearProgress);
            // Senders pad the last block with NUL or SUB bytes.
            while (!data.empty() && (data.back() == '\0' || data.back() == static_cast<char>(SUB)))
                data.pop_back();
            if (data.size() < 2 || data.compare(data.size() - 2, 2, "\r\n") != 0)
                data += "\r\n";
            std::string path;
            if (Host.ChooseSaveFile(path) && !Host.WriteFile(path, data))
                Host.ShowMessage(MessageText({"Exception writing to file " + path}));
            return;
        }
        if (b != SOH)
            continue;  // an echo or other stray byte between blocks

        std::array<uint8_t, kBlockSize - 1> rest{};
        bool complete = true;
        for (uint8_t& r : rest) {
            w = GetByte(r, ByteMs());
            if (w == TWait::TimedOut) {
                complete = false;
                break;
            }
            if (w != TWait::Got)
                return fail(w, {});
        }
        uint8_t sum = 0;
        for (int32_t i = 0; i < kBlockData; ++i)
            sum = static_cast<uint8_t>(sum + rest[2 + i]);
        const uint8_t number = rest[0];
        if (!complete || static_cast<uint8_t>(number + rest[1]) != 255 || sum != rest[kBlockSize - 2]) {
            Purge();
            if (!answer(NAK, true))
                return fail(TWait::Failed, "no good block came after 10 tries");
            continue;
        }
        if (number == expected) {
            data.append(reinterpret_cast<const char*>(&rest[2]), kBlockData);
            ++expected;
            anyBlock = true;
            badTries = 0;
            answer(ACK, false);
            Host.ShowText("  " + std::to_string(data.size()) + "\r");
        } else if (anyBlock && number == static_cast<uint8_t>(expected - 1)) {
            // Our ACK was lost and the device sent the block again.
            if (!answer(ACK, true))
                return fail(TWait::Failed, "no good block came after 10 tries");
        } else {
            return fail(TWait::Failed, "a block came out of sequence");
        }
    }
}
