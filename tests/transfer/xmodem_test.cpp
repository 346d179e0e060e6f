/*
 * Checks the XModem transfer against a fake clock, a scripted device and a recording host,
 * comparing what the terminal puts on the line, what it shows and what it saves. TXModemRig holds
 * one transfer's world. Announce feeds the device's announcement line through the watch, and
 * Transfer runs one timer tick, which uploads or downloads according to the flags that
 * announcement left. TDeviceReceiver and TDeviceSender each install themselves as the device's
 * OnSend hook and answer each write of the terminal as it happens. Answer, EotAnswer, Line and
 * LoseFirstAck bend that standard behaviour into refusals, silences, damaged blocks and lost
 * acknowledgements. Table tests build a fresh rig for each case so no state carries from one case
 * to the next.
 */
#include "transfer/xmodem.h"

#include "common/message_text.h"
#include "support/visible_bytes.h"
#include "support/xmodem_bytes.h"
#include "transfer/fake_device.h"
#include "transfer/send_text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The single CAN the terminal sends first. The receiver answers it only when AckCan is set.
const std::string kCan(1, CAN);
// Two CANs in one write: the cancel that either side sends to abort a transfer.
const std::string kCanCan(2, CAN);
// The command line the terminal writes after the device has acknowledged its CAN. The receiver
// matches it exactly, carriage return included.
const std::string kCommand = "XMODEM RECEIVE\r";

// The window's side, recorded: dialogs, files in memory, screen and message
// boxes.
class TFakeHost final : public TXModemHost {
public:
    // Each dialog returns the path it holds here. The path is handed out even when the matching
    // Chosen flag reports a cancel.
    std::string UploadPath = "prog.bas";
    std::string SavePath = "saved.bas";
    bool UploadChosen = true;
    bool SaveChosen = true;
    // When set, WriteFile stores nothing and reports failure, so the download's save step fails
    // after the dialog.
    bool WriteFails = false;
    // Counts of dialogs opened. The tests use them to tell whether a transfer got as far as
    // choosing a file.
    int UploadDialogs = 0;
    int SaveDialogs = 0;
    // Files in memory, keyed by path. A path missing from the map makes ReadFile fail, which is
    // how the unreadable-file case is built.
    std::map<std::string, std::string> Files;
    // Everything passed to ShowText, joined in order, so progress lines and their closing blank
    // line can be compared as one string.
    std::string Shown;
    std::vector<std::string> Messages;

    bool ChooseUploadFile(std::string& Path) override
    {
        ++UploadDialogs;
        Path = UploadPath;
        return UploadChosen;
    }
    bool ChooseSaveFile(std::string& Path) override
    {
        ++SaveDialogs;
        Path = SavePath;
        return SaveChosen;
    }
    bool ReadFile(const std::string& Path, std::string& Text) override
    {
        auto it = Files.find(Path);
        if (it == Files.end())
            return false;
        Text = it->second;
        return true;
    }
    bool WriteFile(const std::string& Path, std::string_view Data) override
    {
        if (WriteFails)
            return false;
        Files[Path] = std::string(Data);
        return true;
    }
    void ShowText(std::string_view Text) override { Shown += Text; }
    void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
};

// A standard XModem receiver on the device, behind the device's preamble
// (CAN answered by ACK, the command answered by NAK).
struct TDeviceReceiver {
    explicit TDeviceReceiver(TFakeDevice& Dev) : Dev(Dev)
    {
        // Captures this, so the receiver must stay where it was built while the device is in use.
        // A later receiver or sender on the same device replaces this hook.
        Dev.OnSend = [this](std::string_view B) { OnSend(B); };
    }

    TFakeDevice& Dev;
    bool AckCan = true;
    bool NakCommand = true;
    // The answer to try Try (0-based, counting every block received) of a
    // block; empty: the standard check decides. "" as the answer: none.
    std::function<std::optional<std::string>(int Try, uint8_t Number)> Answer;
    std::function<std::optional<std::string>(int Eot)> EotAnswer;

    // Payload of accepted blocks, appended only for the block number awaited next, so a resent
    // block that was already accepted is acknowledged but not stored twice.
    std::string Data;
    std::vector<int> Numbers;
    // Counts every block received across all block numbers, not per block. Try 1 is therefore the
    // second block on the wire, whatever its number.
    int Tries = 0;
    int Eots = 0;
    bool GotCanCan = false;
    // Held as uint8_t so it wraps from 255 to 0 just as the block numbers do. Without that, blocks
    // past the 256th would never match and their data would be dropped.
    uint8_t Expected = 1;

    void OnSend(std::string_view B)
    {
        // Each write of the terminal is matched whole, so a CAN, the command and a block must each
        // arrive as one send to be recognised.
        if (B == kCan) {
            if (AckCan)
                Dev.Reply(std::string(1, ACK));
        } else if (B == kCommand) {
            if (NakCommand)
                Dev.Reply(std::string(1, NAK));
        } else if (B == kCanCan) {
            GotCanCan = true;
        } else if (B.size() == 1 && B[0] == EOT) {
            // With no EotAnswer, or when it returns nullopt, the EOT is acknowledged.
            std::optional<std::string> a = EotAnswer ? EotAnswer(Eots) : std::nullopt;
            ++Eots;
            Dev.Reply(a ? *a : std::string(1, ACK));
        } else if (B.size() == 132 && B[0] == SOH) {
            const uint8_t number = static_cast<uint8_t>(B[1]);
            Numbers.push_back(number);
            std::optional<std::string> a = Answer ? Answer(Tries, number) : std::nullopt;
            ++Tries;
            // A scripted answer replaces the check completely. An empty string sends nothing back,
            // so the terminal must wait out its time-out.
            if (a) {
                Dev.Reply(*a);
                return;
            }
            std::string_view data = B.substr(3, 128);
            // Rebuilds the block from its own number and data and compares it with the whole
            // frame. A wrong complement or checksum therefore makes a mismatch and draws a NAK.
            if (Block(number, data) != B) {
                Dev.Reply(std::string(1, NAK));
                return;
            }
            if (number == Expected) {
                Data.append(data);
                ++Expected;
            }
            Dev.Reply(std::string(1, ACK));
        }
    }
};

// A standard XModem sender on the device: starts on NAK, answers ACK with the
// next block and NAK with the same one, ends with EOT.
struct TDeviceSender {
    TDeviceSender(TFakeDevice& Dev, std::string Data, char Pad = SUB) : Dev(Dev)
    {
        // Pads to whole blocks with Pad. For example, 12 bytes get 116 pad bytes and make one
        // block, while exactly 256 bytes get none.
        if (Data.size() % 128 != 0)
            Data.append(128 - Data.size() % 128, Pad);
        this->Data = std::move(Data);
        // Same rule as the receiver: the hook captures this, and the last object built on a device
        // owns its OnSend.
        Dev.OnSend = [this](std::string_view B) { OnSend(B); };
    }

    TFakeDevice& Dev;
    std::string Data;
    // What goes on the line for try Try of block Index (0-based); empty: the block.
    std::function<std::optional<std::string>(int Index, int Try, const std::string& Block)> Line;
    // Indices whose first ACK is lost: the sender resends after its time-out.
    std::set<int> LoseFirstAck;
    // Bytes the device sends before its first block.
    std::string Preamble;

    // Index of the block now on the line. The first NAK moves it from -1 to 0. An ACK advances it
    // unless that acknowledgement is scripted as lost.
    int Next = -1;  // the block on the line; -1 before the start
    // Per-block count of sends, passed to Line as Try, so damage can be scripted for the first
    // send of one block only.
    std::map<int, int> TriesOf;
    bool EotSent = false;
    bool Done = false;
    bool GotCanCan = false;

    int Blocks() const { return static_cast<int>(Data.size() / 128); }

    void SendBlock(int Index)
    {
        // Past the last block the sender sends EOT. With no data at all, Blocks() is 0 and the
        // first NAK is answered with EOT alone.
        if (Index >= Blocks()) {
            EotSent = true;
            Dev.Reply(std::string(1, EOT));
            return;
        }
        // Block numbers are Index + 1 cut to a byte, so the 256th block (index 255) carries 0.
        const std::string b = Block(static_cast<uint8_t>(Index + 1), std::string_view(Data).substr(Index * 128, 128));
        const int t = TriesOf[Index]++;
        std::optional<std::string> l = Line ? Line(Index, t, b) : std::nullopt;
        // The Line result, when present, goes on the wire instead of the block. It may be damaged,
        // shortened, empty, or several blocks joined.
        Dev.Reply(l ? *l : b);
    }

    void OnSend(std::string_view B)
    {
        if (B == kCanCan) {
            GotCanCan = true;
        } else if (B.size() == 1 && B[0] == NAK) {
            // Only the first NAK sends the preamble, and it goes ahead of block 0. Later NAKs
            // resend the current block, or the EOT once that has gone out.
            if (Next < 0) {
                Next = 0;
                Dev.Reply(Preamble);
            }
            if (EotSent)
                Dev.Reply(std::string(1, EOT));
            else
                SendBlock(Next);
        } else if (B.size() == 1 && B[0] == ACK) {
            // The ACK of an EOT ends the exchange. Done is the tests' proof that the terminal
            // completed the protocol.
            if (EotSent) {
                Done = true;
                return;
            }
            // erase returns 1 only the first time, so each listed block loses exactly one ACK. The
            // resend of the same block then tests that the terminal does not append a repeat.
            if (LoseFirstAck.erase(Next) != 0) {
                Dev.Reply("", 1000);  // its time-out passes
                SendBlock(Next);
                return;
            }
            SendBlock(++Next);
        }
    }
};

// Builds the failure message text exactly as the transfer is expected to show it, with the
// direction and the reason.
std::string Failed(std::string_view Direction, std::string_view Why)
{
    return MessageText({"XModem " + std::string(Direction) + " failed:", Why});
}

// Text as the upload sends it: read as lines, normalised, padded to blocks.
std::string Prepared(std::string Text)
{
    // Goes through the same TextAsLines and PrepareSendText steps as the upload, so expected data
    // need not be written out by hand.
    Text = TextAsLines(Text);
    PrepareSendText(Text, false, true);
    return Text;
}

// One transfer's world: a fake clock, the scripted device behind the link
// and the window's side. The fixture is one; each case of a table makes its
// own.
struct TXModemRig {
    // Clock is declared before Dev, so it is built first. Dev takes it in its constructor, and
    // reordering these members would hand Dev a clock that is not yet constructed.
    explicit TXModemRig(int32_t Baud = 115200) : Dev(Clock, Baud) {}

    TFakeClock Clock;
    TFakeDevice Dev;
    TFakeHost Host;
    // The window's announcement, which the run reads and clears.
    TXModemAnnouncement Announcement;

    // The device's announcement line, seen by the watch that F11 opened.
    void Announce(std::string_view Line)
    {
        // The watch must be opened before the bytes are fed. Each byte then passes through
        // TakeByte as it would arrive from the device.
        Announcement.OpenWatch();
        for (char c : Line)
            Announcement.TakeByte(static_cast<uint8_t>(c));
    }

    // The transfer timer's tick.
    void Transfer() { TXModem(Dev, Host, Clock).Run(Announcement); }
    // The device announced that it receives, and the file chosen holds Text.
    void Upload(std::string Text)
    {
        Host.Files[Host.UploadPath] = std::move(Text);
        Upload();
    }
    // The same, with the files the host holds.
    void Upload()
    {
        Announce("XMODEM RECEIVE\r\n");
        Transfer();
    }
    // The device announced that it sends.
    void Download()
    {
        Announce("XMODEM SEND\r\n");
        Transfer();
    }
};

// Inherits the rig as protected, so single-scenario tests use Dev, Host and Clock directly. Table
// cases build their own TXModemRig instead.
class XModemTest : public ::testing::Test, protected TXModemRig {};

// --- upload

TEST_F(XModemTest, UploadOfPrint1ByteForByte)
{
    TDeviceReceiver device(Dev);
    Upload("PRINT 1\n");

    // SOH, block 1, complement 0xFE, data, checksum. The checksum is the byte sum of "PRINT 1\r"
    // (80+82+73+78+84+32+49+13 = 491); the NUL padding adds nothing, and 491 mod 256 gives 235.
    std::string block = std::string("\x01\x01\xFE") + "PRINT 1\r" + std::string(120, '\0') + "\xEB";
    EXPECT_EQ(static_cast<uint8_t>(block.back()), 235);
    // The terminal writes the CAN, then the command, then the only block, then EOT, each as one
    // write.
    EXPECT_EQ(Visible(Dev.Sent), Visible(kCan + kCommand + block + std::string(1, EOT)));
    // Progress shows 128 after the block and then a wait line while the EOT is answered.
    EXPECT_EQ(Host.Shown, "  128 \r  wait...\r");
    EXPECT_EQ(Host.UploadDialogs, 1);
    EXPECT_TRUE(Host.Messages.empty());
    EXPECT_EQ(device.Data, "PRINT 1\r" + std::string(120, '\0'));
}

TEST_F(XModemTest, UploadNumbersBlocksModulo256)
{
    std::string text;
    // Builds text until its prepared form passes 256 blocks, so block numbers wrap to 0 and
    // continue.
    for (int i = 0; text.size() < 300 * 128 - 20; ++i)
        text += std::to_string(i) + " PRINT \"" + std::string(i % 70, 'a') + "\"\n";
    TDeviceReceiver device(Dev);
    Upload(text);

    const std::string sent = Prepared(text);
    const size_t blocks = sent.size() / 128;
    ASSERT_GT(blocks, 256u);
    ASSERT_EQ(device.Numbers.size(), blocks);
    for (size_t i = 0; i < blocks; ++i)
        ASSERT_EQ(device.Numbers[i], (i + 1) % 256) << i;
    EXPECT_EQ(device.Data, sent);
    EXPECT_EQ(device.Eots, 1);
    EXPECT_NE(Host.Shown.find("  128 \r  wait...\r"), std::string::npos);
    EXPECT_TRUE(Host.Messages.empty());
}

TEST_F(XModemTest, UploadResendsWhatWasRefusedOrLost)
{
    TDeviceReceiver device(Dev);
    // Block 2 is refused once and then left unanswered once; EOT is refused once.
    device.Answer = [](int Try, uint8_t) -> std::optional<std::string> {
        // Try 1 is the first send of block 2 and is refused. Try 2 is its resend and gets no
        // answer. Try 3 falls through to the standard check and is accepted, which gives numbers
        // 1, 2, 2, 2.
        if (Try == 1)
            return std::string(1, NAK);
        if (Try == 2)
            return std::string();
        return std::nullopt;
    };
    device.EotAnswer = [](int Eot) -> std::optional<std::string> {
        // Only the first EOT is refused, so two EOTs are counted.
        return Eot == 0 ? std::optional<std::string>(std::string(1, NAK)) : std::nullopt;
    };
    const std::string text = std::string(200, 'x') + "\n";
    Upload(text);

    EXPECT_EQ(device.Numbers, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(device.Eots, 2);
    EXPECT_EQ(device.Data, Prepared(text));
    EXPECT_TRUE(Host.Messages.empty());
    EXPECT_FALSE(device.GotCanCan);
}

TEST_F(XModemTest, UploadTimeOuts)
{
    struct TCase {
        const char* Name;
        std::function<void(TDeviceReceiver&)> Setup;
        std::string SentAfterCan;  // what follows the first CAN
        // Each bound is checked against the fake clock. One silence costs about 3 s, and ten
        // unanswered tries on a block or on EOT cost about 30 s.
        int64_t MinMs;             // at least this long
        bool Message;
    } cases[] = {
        {"no ACK to the CAN", [](TDeviceReceiver& D) { D.AckCan = false; }, "", 3000, false},
        {"no NAK to the command", [](TDeviceReceiver& D) { D.NakCommand = false; }, kCommand + kCanCan, 3000, true},
        {"no answer to a block",
         [](TDeviceReceiver& D) { D.Answer = [](int, uint8_t) { return std::optional<std::string>(""); }; },
         "", 10 * 3000, true},
        {"no answer to EOT",
         [](TDeviceReceiver& D) { D.EotAnswer = [](int) { return std::optional<std::string>(""); }; },
         "", 10 * 3000, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXModemRig r;
        TDeviceReceiver device(r.Dev);
        c.Setup(device);
        const TTick start = r.Clock.T;
        r.Upload("PRINT 1\n");
        const int64_t took = static_cast<int64_t>(r.Clock.T - start);
        // The upper bound of MinMs + 3000 catches an extra time-out as well as a short one.
        EXPECT_GE(took, c.MinMs);
        EXPECT_LT(took, c.MinMs + 3000);
        EXPECT_FALSE(r.Announcement.XModemReceiveSeen);
        if (!c.SentAfterCan.empty()) {
            EXPECT_EQ(Visible(r.Dev.Sent), Visible(kCan + c.SentAfterCan));
        }
        // Cases that give up with a message end the line with CAN CAN. The unacknowledged CAN case
        // stops before the command, so its last write is the single CAN.
        EXPECT_TRUE(r.Dev.Sent.ends_with(c.Message ? kCanCan : kCan)) << Visible(r.Dev.Sent);
        EXPECT_EQ(r.Host.Messages.size(), c.Message ? 1u : 0u);
        // The upload dialog comes after the CAN is acknowledged and before the command. Only the
        // case where the CAN gets no answer opens no dialog.
        EXPECT_EQ(r.Host.UploadDialogs, c.SentAfterCan.empty() && !c.Message ? 0 : 1);
    }
}

TEST_F(XModemTest, UploadGivesUpAfterTenRefusals)
{
    TDeviceReceiver device(Dev);
    // Every block is refused, so the same block goes out ten times before the terminal cancels. No
    // EOT is ever sent.
    device.Answer = [](int, uint8_t) { return std::optional<std::string>(std::string(1, NAK)); };
    Upload("PRINT 1\n");

    EXPECT_EQ(device.Numbers.size(), 10u);
    EXPECT_TRUE(Dev.Sent.ends_with(Block(1, Prepared("PRINT 1\n")) + kCanCan));
    EXPECT_EQ(device.Eots, 0);
    EXPECT_EQ(Host.Shown, "  128 \r  wait...\r");
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0], Failed("upload", "the device did not accept a block after 10 tries"));
}

TEST_F(XModemTest, UploadCancelledWhileWaitingForAnAnswer)
{
    TDeviceReceiver device(Dev);
    // Set before the tick starts, yet expected to be ignored: the run clears it and only a cancel
    // during the transfer stops the upload.
    Announcement.XModemCancel = true;  // a cancel before the tick does not count
    // Ctrl+C arrives while the second block waits for its answer.
    Dev.OnWait = [&] {
        // Numbers holds two entries once the second block has been sent. Answer leaves that block
        // unanswered, so the wait is where the cancel is noticed.
        if (device.Numbers.size() == 2)
            Announcement.XModemCancel = true;
    };
    device.Answer = [](int Try, uint8_t) {
        return Try == 1 ? std::optional<std::string>("") : std::nullopt;
    };
    Upload(std::string(1000, 'y'));

    EXPECT_EQ(device.Numbers, (std::vector<int>{1, 2}));
    EXPECT_TRUE(Dev.Sent.ends_with(kCanCan));
    EXPECT_EQ(device.Eots, 0);
    EXPECT_TRUE(Host.Messages.empty());
    EXPECT_TRUE(Host.Shown.ends_with("  wait...\r"));
    EXPECT_FALSE(Announcement.XModemReceiveSeen);
}

TEST_F(XModemTest, UploadEndsWhenTheDeviceCancels)
{
    TDeviceReceiver device(Dev);
    // The device answers the first block with its own CAN CAN. The terminal must stop and report,
    // without sending CAN CAN back.
    device.Answer = [](int, uint8_t) { return std::optional<std::string>(kCanCan); };
    Upload("PRINT 1\n");

    EXPECT_EQ(device.Numbers.size(), 1u);
    EXPECT_FALSE(device.GotCanCan);
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0], Failed("upload", "the device cancelled the transfer"));
}

TEST_F(XModemTest, UploadStopsWhenThePortCloses)
{
    TDeviceReceiver device(Dev);
    device.Answer = [&](int, uint8_t) {
        // The port goes offline while the first block waits for its answer. The transfer must stop
        // with no second block and leave reporting to whatever closed the port.
        Dev.IsOnline = false;
        return std::optional<std::string>("");
    };
    Upload(std::string(300, 'z'));

    EXPECT_EQ(device.Numbers.size(), 1u);
    EXPECT_TRUE(Dev.Sent.ends_with(Block(1, std::string(128, 'z'))));
    // Whatever closed the port reports it; the transfer adds nothing.
    EXPECT_TRUE(Host.Messages.empty());
}

TEST_F(XModemTest, UploadThatSendsNoBlock)
{
    struct TCase {
        const char* Name;
        bool Chosen;
        bool Readable;
        std::string Text;
        std::vector<std::string> Messages;
    } cases[] = {
        {"dialog cancelled", false, true, "PRINT 1\n", {}},
        {"unreadable file", true, false, "", {MessageText({"Exception reading from file prog.bas"})}},
        {"empty file", true, true, "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXModemRig r;
        r.Host.UploadChosen = c.Chosen;
        // An unreadable case leaves the path out of Files, so ReadFile fails.
        if (c.Readable)
            r.Host.Files[r.Host.UploadPath] = c.Text;
        TDeviceReceiver device(r.Dev);
        r.Upload();
        // In each case only the opening CAN goes out. An empty file sends neither the command nor
        // any block.
        EXPECT_EQ(Visible(r.Dev.Sent), Visible(kCan));
        EXPECT_EQ(r.Host.Messages, c.Messages);
        EXPECT_EQ(r.Host.Shown, "");
        EXPECT_FALSE(r.Announcement.XModemReceiveSeen);
    }
}

// --- download

TEST_F(XModemTest, DownloadSavesTheDataWithoutPadding)
{
    struct TCase {
        const char* Name;
        std::string Data;
        char Pad;
        std::string Saved;
    } cases[] = {
        {"NUL padding, CR LF kept once", "10 PRINT 1\r\n", '\0', "10 PRINT 1\r\n"},
        {"SUB padding", "10 PRINT 1\r\n", SUB, "10 PRINT 1\r\n"},
        {"no final CR LF gets one", "10 PRINT 1", SUB, "10 PRINT 1\r\n"},
        {"lone CR gets CR LF", "10 PRINT 1\r", '\0', "10 PRINT 1\r\r\n"},
        {"whole blocks, no padding", std::string(254, 'q') + "\r\n", '\0', std::string(254, 'q') + "\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXModemRig r;
        // The sender pads with c.Pad. The saved file must match whatever the padding byte was.
        TDeviceSender device(r.Dev, c.Data, c.Pad);
        r.Download();
        EXPECT_TRUE(device.Done);
        EXPECT_EQ(Visible(r.Host.Files[r.Host.SavePath]), Visible(c.Saved));
        EXPECT_TRUE(r.Host.Messages.empty());
        EXPECT_FALSE(r.Announcement.XModemSendSeen);
    }
}

TEST_F(XModemTest, DownloadProgressAndWireBytes)
{
    TDeviceSender device(Dev, std::string(200, 'd') + "\r\n");
    Download();

    // One NAK to start, then an ACK for each of the two blocks and one for the EOT.
    EXPECT_EQ(Visible(Dev.Sent), Visible(std::string(1, NAK) + std::string(3, ACK)));
    // Progress counts 128 bytes per good block and ends with a blank line that clears it.
    EXPECT_EQ(Host.Shown, "  128\r  256\r                \r");
    EXPECT_EQ(Host.SaveDialogs, 1);
}

TEST_F(XModemTest, DownloadOfEotAloneSavesCrLf)
{
    // Empty data means no blocks: the first NAK is answered with EOT and the saved file is only a
    // line end.
    TDeviceSender device(Dev, "");
    Download();
    EXPECT_EQ(Host.Files[Host.SavePath], "\r\n");
}

TEST_F(XModemTest, DownloadIgnoresBytesBeforeTheFirstBlock)
{
    TDeviceSender device(Dev, "10 END\r\n");
    // The announcement, a stray NAK, a CAN and one further byte, all sent ahead of block 1. None
    // of them may be taken as part of the transfer.
    device.Preamble = "XMODEM SEND\r\n" + std::string(1, NAK) + kCan + "\x03";
    Download();
    EXPECT_EQ(Host.Files[Host.SavePath], "10 END\r\n");
    EXPECT_TRUE(Host.Messages.empty());
}

TEST_F(XModemTest, DownloadNumbersBlocksModulo256)
{
    std::string data;
    for (int i = 0; data.size() < 300 * 128; ++i)
        data += std::to_string(i * 10) + " REM " + std::string(i % 90, 'r') + "\r\n";
    TDeviceSender device(Dev, data);
    // More than 256 blocks, so the download must accept block number 0 after 255 and keep
    // appending.
    ASSERT_GT(device.Blocks(), 256);
    Download();
    EXPECT_EQ(Host.Files[Host.SavePath].size(), data.size());
    EXPECT_TRUE(Host.Files[Host.SavePath] == data);
    EXPECT_TRUE(Host.Messages.empty());
}

TEST_F(XModemTest, DownloadRecoversFromDamagedBlocks)
{
    // 302 bytes make three blocks, indices 0 to 2. Each case damages one send of one block and
    // expects the terminal to recover with the data intact.
    const std::string data = std::string(300, 'm') + "\r\n";
    struct TCase {
        const char* Name;
        std::function<void(TDeviceSender&)> Setup;
        std::string Wire;  // what the terminal sends
    } cases[] = {
        {"bad checksum",
         [](TDeviceSender& D) {
             D.Line = [](int I, int T, const std::string& B) -> std::optional<std::string> {
                 if (I == 1 && T == 0) {
                     std::string b = B;
                     // Adding 1 to the checksum byte makes it wrong while leaving the data alone.
                     b.back() = static_cast<char>(b.back() + 1);
                     return b;
                 }
                 return std::nullopt;
             };
         },
         "\x15\x06\x15\x06\x06\x06"},
        {"bad complement",
         [](TDeviceSender& D) {
             D.Line = [](int I, int T, const std::string& B) -> std::optional<std::string> {
                 if (I == 0 && T == 0) {
                     std::string b = B;
                     // Byte 2 is the complement of the block number. For block 1 that is 0xFE, so
                     // 0 cannot match.
                     b[2] = 0;
                     return b;
                 }
                 return std::nullopt;
             };
         },
         "\x15\x15\x06\x06\x06\x06"},
        {"short block",
         [](TDeviceSender& D) {
             D.Line = [](int I, int T, const std::string& B) -> std::optional<std::string> {
                 if (I == 2 && T == 0)
                     return B.substr(0, 60);
                 return std::nullopt;
             };
         },
         "\x15\x06\x06\x15\x06\x06"},
        {"lost block",
         [](TDeviceSender& D) {
             D.Line = [](int I, int T, const std::string&) -> std::optional<std::string> {
                 if (I == 1 && T == 0)
                     return std::string();
                 return std::nullopt;
             };
         },
         "\x15\x06\x15\x06\x06\x06"},
        {"lost ACK: the repeat is acknowledged, not appended",
         [](TDeviceSender& D) { D.LoseFirstAck = {1}; }, "\x15\x06\x06\x06\x06\x06"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXModemRig r;
        TDeviceSender device(r.Dev, data);
        c.Setup(device);
        r.Download();
        EXPECT_TRUE(device.Done);
        EXPECT_EQ(Visible(r.Dev.Sent), Visible(c.Wire));
        EXPECT_TRUE(r.Host.Files[r.Host.SavePath] == data);
        EXPECT_TRUE(r.Host.Messages.empty());
    }
}

TEST_F(XModemTest, DownloadFailures)
{
    const std::string data = std::string(300, 'f') + "\r\n";
    // Wraps a Line script into a case setup, so each case below lists only its damage.
    auto bad = [](std::function<std::optional<std::string>(int, int, const std::string&)> L) {
        return [L](TDeviceSender& D) { D.Line = L; };
    };
    struct TCase {
        const char* Name;
        std::function<void(TDeviceSender&)> Setup;
        std::string Why;
        bool TellDevice;
    } cases[] = {
        {"block out of sequence",
         bad([](int I, int, const std::string& B) -> std::optional<std::string> {
             if (I == 1)
                 return Block(3, B.substr(3, 128));
             return std::nullopt;
         }),
         "a block came out of sequence", true},
        {"1K block",
         bad([](int I, int, const std::string& B) -> std::optional<std::string> {
             if (I == 1)
                 return std::string(1, STX) + B.substr(1);
             return std::nullopt;
         }),
         "1K blocks are not supported", true},
        {"ten bad checksums",
         bad([](int I, int, const std::string& B) -> std::optional<std::string> {
             if (I == 1)
                 return B.substr(0, 131) + "\x01";
             return std::nullopt;
         }),
         "no good block came after 10 tries", true},
        {"silent device",
         bad([](int, int, const std::string&) -> std::optional<std::string> { return std::string(); }),
         "no good block came after 10 tries", true},
        {"device cancels",
         bad([](int I, int, const std::string&) -> std::optional<std::string> {
             if (I == 1)
                 return kCanCan;
             return std::nullopt;
         }),
         "the device cancelled the transfer", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXModemRig r;
        TDeviceSender device(r.Dev, data);
        c.Setup(device);
        r.Download();
        EXPECT_FALSE(device.Done);
        // The terminal tells the device with CAN CAN on each failure except one the device started
        // itself.
        EXPECT_EQ(device.GotCanCan, c.TellDevice);
        // No save dialog opens after a failure, so nothing is written.
        EXPECT_EQ(r.Host.SaveDialogs, 0);
        EXPECT_TRUE(r.Host.Files.empty());
        ASSERT_EQ(r.Host.Messages.size(), 1u);
        EXPECT_EQ(r.Host.Messages[0], Failed("download", c.Why));
        EXPECT_TRUE(r.Host.Shown.ends_with("                \r"));
        EXPECT_FALSE(r.Announcement.XModemSendSeen);
    }
}

TEST_F(XModemTest, DownloadCancelledSavesNothing)
{
    TDeviceSender device(Dev, std::string(1000, 'c'));
    Dev.OnWait = [&] {
        // The cancel comes while block index 2 is on the line, after the first two blocks were
        // acknowledged. The progress line therefore last showed 256.
        if (device.Next == 2)
            Announcement.XModemCancel = true;
    };
    Download();

    EXPECT_TRUE(device.GotCanCan);
    EXPECT_EQ(Visible(Dev.Sent), Visible("\x15\x06\x06" + kCanCan));
    EXPECT_EQ(Host.SaveDialogs, 0);
    EXPECT_TRUE(Host.Messages.empty());
    EXPECT_TRUE(Host.Shown.ends_with("  256\r                \r"));
}

// An aborted download tells the device with CAN CAN and then lets its output
// die away: what it still sends is read and dropped until the line has been
// quiet for a second, and the ring is emptied, so none of it reaches the
// screen once the receive pump resumes.
TEST_F(XModemTest, AbortedDownloadDrainsTheLine)
{
    using TLine = std::function<std::optional<std::string>(int, int, const std::string&)>;
    struct TCase {
        const char* Name;
        TLine Line;    // the device's line for block I, try T
        int CancelAt;  // Ctrl+C once the device is at this block; -1: never
    } cases[] = {
        {"1K block",
         [](int I, int, const std::string& B) -> std::optional<std::string> {
             if (I == 1)
                 return std::string(1, STX) + B.substr(1, 2) + std::string(1024, 'k') + "\x55";
             return std::nullopt;
         },
         -1},
        {"out of sequence, the device running ahead",
         [](int I, int, const std::string& B) -> std::optional<std::string> {
             if (I == 1)
                 return Block(3, B.substr(3, 128)) + Block(4, B.substr(3, 128));
             return std::nullopt;
         },
         -1},
        {"Ctrl+C", nullptr, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXModemRig r;
        TDeviceSender device(r.Dev, std::string(1000, 'd'));
        device.Line = c.Line;
        TTick canAt = 0;
        // Keeps a copy of the sender's hook from before this assignment, then records when CAN CAN
        // arrives and passes every write on to that copy.
        r.Dev.OnSend = [&, inner = r.Dev.OnSend](std::string_view B) {
            if (B == kCanCan)
                canAt = r.Clock.T;
            inner(B);
        };
        r.Dev.OnWait = [&] {
            if (device.Next == c.CancelAt)
                r.Announcement.XModemCancel = true;
        };
        r.Download();

        ASSERT_TRUE(device.GotCanCan);
        EXPECT_TRUE(r.Dev.Sent.ends_with(kCanCan));
        // Pending must be zero: drained bytes are taken out of the ring, not left for the screen.
        EXPECT_EQ(r.Dev.Pending(), 0u) << "bytes of the aborted transfer left for the screen";
        // The rest of a block takes about 100 ms at this speed, then a quiet second.
        EXPECT_GE(r.Clock.T - canAt, 1000u);
        EXPECT_LE(r.Clock.T - canAt, 1000u + 200);
        EXPECT_TRUE(r.Host.Files.empty());
        EXPECT_FALSE(r.Announcement.XModemSendSeen);
    }
}

// A device that goes on talking after CAN CAN holds the transfer only a few
// seconds; what has arrived by then is dropped.
TEST_F(XModemTest, AbortedDownloadDrainIsBounded)
{
    TDeviceSender device(Dev, std::string(1000, 'd'));
    device.Line = [](int I, int, const std::string& B) -> std::optional<std::string> {
        if (I == 1)
            return std::string(1, STX) + B.substr(1);
        return std::nullopt;
    };
    TTick canAt = 0;
    Dev.OnSend = [&, inner = Dev.OnSend](std::string_view B) {
        if (B == kCanCan) {
            canAt = Clock.T;
            // Starts 5 ms after the cancel and keeps the line busy far longer than the drain is
            // allowed to wait.
            Dev.ReplyAt(Clock.T + 5, std::string(200, 'j'), 100'000);  // a byte every 100 ms for 20 s
        }
        inner(B);
    };
    Download();
    ASSERT_TRUE(device.GotCanCan);
    // The drain stops after about 3 s even though the line never goes quiet for a second.
    EXPECT_GE(Clock.T - canAt, 3000u);
    EXPECT_LE(Clock.T - canAt, 3000u + 100);
    // Arrived is zero, so what came during the drain was dropped rather than kept.
    EXPECT_EQ(Dev.Arrived(), 0u);
    EXPECT_EQ(Host.Messages, std::vector<std::string>{Failed("download", "1K blocks are not supported")});
}

TEST_F(XModemTest, DownloadNotSaved)
{
    {
        TDeviceSender device(Dev, "10 END\r\n");
        // The transfer itself completes, but the save dialog reports a cancel, so nothing is
        // written and no message is shown.
        Host.SaveChosen = false;
        Download();
        EXPECT_TRUE(device.Done);
        EXPECT_EQ(Host.SaveDialogs, 1);
        EXPECT_TRUE(Host.Files.empty());
        EXPECT_TRUE(Host.Messages.empty());
    }
    {
        TXModemRig r;
        // The dialog succeeds but the write fails. The message names the path from SavePath.
        r.Host.WriteFails = true;
        TDeviceSender device(r.Dev, "10 END\r\n");
        r.Download();
        EXPECT_EQ(r.Host.Messages, std::vector<std::string>{MessageText({"Exception writing to file saved.bas"})});
    }
}

TEST_F(XModemTest, DownloadStopsWhenThePortCloses)
{
    TDeviceSender device(Dev, std::string(1000, 'p'));
    Dev.OnWait = [&] {
        // The port closes while block index 3 is awaited. By then the terminal has sent its start
        // and three acknowledgements, and it stops with no save dialog and no message.
        if (device.Next == 3)
            Dev.IsOnline = false;
    };
    Download();
    EXPECT_EQ(Visible(Dev.Sent), Visible("\x15\x06\x06\x06"));
    EXPECT_EQ(Host.SaveDialogs, 0);
    EXPECT_TRUE(Host.Messages.empty());
}

// --- both directions

TEST_F(XModemTest, BothAnnouncementsUploadFirst)
{
    // One device that receives first and then sends.
    TDeviceReceiver receiver(Dev);
    TDeviceSender sender(Dev, "20 PRINT 2\r\n");
    bool sending = false;
    // Replaces both objects' own hooks. Writes go to the receiver until the terminal's first NAK,
    // which starts the download, and to the sender from then on.
    Dev.OnSend = [&](std::string_view B) {
        if (!sending && B.size() == 1 && B[0] == NAK)
            sending = true;
        if (sending)
            sender.OnSend(B);
        else
            receiver.OnSend(B);
    };
    Host.Files[Host.UploadPath] = "10 PRINT 1\n";
    TXModemAnnouncement& a = Announcement;
    // All flags are raised before the tick, the cancel included. The run must do both transfers
    // and ignore the early cancel.
    a.XModemPending = a.XModemReceiveSeen = a.XModemSendSeen = a.XModemCancel = true;
    bool runningSeen = false;
    // XModemRunning must be seen set during some wait of the run, and it is checked cleared
    // afterwards.
    Dev.OnWait = [&] { runningSeen = runningSeen || a.XModemRunning; };
    Transfer();

    EXPECT_EQ(receiver.Data, Prepared("10 PRINT 1\n"));
    EXPECT_EQ(receiver.Eots, 1);
    EXPECT_TRUE(sender.Done);
    EXPECT_EQ(Host.Files[Host.SavePath], "20 PRINT 2\r\n");
    // The upload's wait line comes before the download's clearing line, so the upload ran first.
    EXPECT_LT(Host.Shown.find("wait..."), Host.Shown.find("                \r"));
    EXPECT_TRUE(runningSeen);
    EXPECT_FALSE(a.XModemPending || a.XModemReceiveSeen || a.XModemSendSeen || a.XModemCancel || a.XModemRunning);
}

// Slow lines: every wait allows the line time of what was just sent, and the
// bytes of a block may come a character time apart.
TEST_F(XModemTest, SlowLines)
{
    // At 110 and 300 baud a 132-byte block takes seconds on the line, longer than a fixed wait.
    // Both directions must still finish with no retries.
    for (int32_t baud : {300, 110}) {
        SCOPED_TRACE(baud);
        {
            TXModemRig r(baud);
            TDeviceReceiver device(r.Dev);
            r.Upload(std::string(300, 's'));
            // Three blocks, each sent once, shows that no time-out ran out while a block was still
            // on its way.
            EXPECT_EQ(device.Numbers, (std::vector<int>{1, 2, 3}));
            EXPECT_EQ(device.Eots, 1);
            EXPECT_TRUE(r.Host.Messages.empty());
        }
        {
            TXModemRig r(baud);
            TDeviceSender device(r.Dev, std::string(300, 's') + "\r\n");
            r.Download();
            EXPECT_TRUE(device.Done);
            // The start and four acknowledgements, three blocks and the EOT, with no NAK in
            // between.
            EXPECT_EQ(Visible(r.Dev.Sent), Visible("\x15\x06\x06\x06\x06"));
            EXPECT_EQ(r.Host.Files[r.Host.SavePath], std::string(300, 's') + "\r\n");
        }
    }
}

} // namespace
