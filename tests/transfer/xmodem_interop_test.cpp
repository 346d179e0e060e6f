// XModem against a real peer: lrzsz's rx and sx play the device's side of
// the transfer over a pseudo-terminal pair linked by socat, while the
// program's own serial link, worker thread and XModem engine run here.

#include "common/error_mailbox.h"
#include "serial/serial_link.h"
#include "serial/serial_worker.h"
#include "support/file_text.h"
#include "support/xmodem_bytes.h"
#include "transfer/send_text.h"
#include "transfer/xmodem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// environ is handed to posix_spawnp so each child gets the test's own environment.
extern char** environ;

namespace {

// A process this test started; it is ended by its own process id only.
class TChild {
public:
    TChild() = default;
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    // The destructor kills the process, so no child outlives its TChild.
    ~TChild() { Kill(); }

    // stdin comes from /dev/null and stdout and stderr both append to LogPath. argv points into
    // Args, which only has to live for the call. Returns true only when a process id was obtained.
    bool Start(const std::vector<std::string>& Args, const std::string& LogPath)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, LogPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, LogPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        std::vector<char*> argv;
        for (const std::string& a : Args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // posix_spawnp looks argv[0] up on PATH; any nonzero result leaves Pid at -1.
        const int rc = posix_spawnp(&Pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            Pid = -1;
        return Pid > 0;
    }

    // The exit status, or -1 when it has not ended within Ms.
    int Wait(int64_t Ms)
    {
        // Polls every 10 ms until Ms has passed. A reaped child resets Pid, so later Wait or Kill
        // calls do nothing. A child ended by a signal reports 128 plus the signal number, e.g. 143
        // for SIGTERM.
        for (int64_t waited = 0; Pid > 0; waited += 10) {
            int status = 0;
            if (waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (waited >= Ms)
                return -1;
            usleep(10000);
        }
        return -1;
    }

    void Kill()
    {
        if (Pid <= 0)
            return;
        kill(Pid, SIGTERM);
        // SIGTERM first, with up to 2 s to exit; only then SIGKILL and a blocking reap.
        if (Wait(2000) < 0 && Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        Pid = -1;
    }

private:
    pid_t Pid = -1;
};

// Splits PATH on ':' and checks each folder for an executable Tool; an unset PATH yields false.
bool OnPath(const char* Tool)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (access((dir + "/" + Tool).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

void WriteFile(const std::string& Path, const std::string& Data)
{
    // Binary mode, so line ends reach the file exactly as given.
    std::ofstream out(Path, std::ios::binary);
    out << Data;
}

// Passes everything through, counting the NAKs each way; CorruptEvery > 0
// flips a bit of every so-many received bytes, a noisy line into the engine.
class TTappedLink : public TXModemLink {
public:
    explicit TTappedLink(TXModemLink& Inner) : Inner(Inner) {}

    int CorruptEvery = 0;
    int NaksSent = 0;
    int NaksReceived = 0;
    int Corrupted = 0;

    // The last exchanges, for a failure's report: ">" sent, "<" received.
    std::string History;

    bool Send(std::string_view Bytes) override
    {
        // Only a send of exactly one NAK byte is counted.
        NaksSent += Bytes == std::string_view(&NAK, 1);
        // Multi-byte sends are noted as 255, so History shows single bytes only.
        Note('>', Bytes.size() == 1 ? static_cast<uint8_t>(Bytes[0]) : 0xFF);
        return Inner.Send(Bytes);
    }
    bool GetRxByte(uint8_t& B, int64_t TimeoutMs) override
    {
        if (!Inner.GetRxByte(B, TimeoutMs))
            return false;
        NaksReceived += B == NAK;
        Note('<', B);
        // The NAK count and History see the byte as it arrived; only the engine gets the flipped
        // copy. With CorruptEvery 1999, the 1999th, 3998th and so on received bytes have bit 0x20
        // flipped.
        if (CorruptEvery > 0 && ++Received % CorruptEvery == 0) {
            B ^= 0x20;
            ++Corrupted;
        }
        return true;
    }
    bool WaitForByte(uint8_t B, int64_t TimeoutMs) override
    {
        const bool got = Inner.WaitForByte(B, TimeoutMs);
        // Counted only when the awaited byte was NAK and it came.
        NaksReceived += got && B == NAK;
        Note(got ? '<' : '?', B);
        return got;
    }
    void DiscardRx() override { Inner.DiscardRx(); }
    int32_t Baud() const override { return Inner.Baud(); }
    bool Online() const override { return Inner.Online(); }

private:
    void Note(char Dir, uint8_t B)
    {
        History += Dir + std::to_string(B) + " ";
        // Once past 400 characters, History is cut back to its last 300.
        if (History.size() > 400)
            History.erase(0, History.size() - 300);
    }

    TXModemLink& Inner;
    int64_t Received = 0;
};

// A BASIC-like program text of more than 256 blocks, with the untidy line
// ends and blanks a real file may have.
std::string ProgramText(const char* LineEnd)
{
    std::string text;
    // Lines are added until the text passes 258 × 128 + 50 = 33074 bytes. Line i repeats one
    // letter i % 60 times, every 7th line gets trailing spaces and every 11th a tab and a REM.
    for (int i = 1; text.size() < 258 * 128 + 50; ++i) {
        text += std::to_string(i * 10) + " PRINT \"" + std::string(i % 60, static_cast<char>('A' + i % 26)) + "\"";
        text += (i % 7 == 0) ? "   " : "";
        text += (i % 11 == 0) ? "\t: REM x" : "";
        text += LineEnd;
    }
    return text;
}

class XModemInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without socat, rx and sx the test is skipped, not failed.
        for (const char* tool : {"socat", "rx", "sx"}) {
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        std::string pattern = ::testing::TempDir() + "xmodem_interop_XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern in place.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        Term = Dir + "/term";
        Device = Dir + "/device";
        // socat joins two raw pseudo-terminals with echo off and puts symlinks to them at Term and
        // Device.
        ASSERT_TRUE(Socat.Start({"socat", "pty,raw,echo=0,link=" + Term, "pty,raw,echo=0,link=" + Device},
                                Dir + "/socat.log"));
        // Waits up to 500 × 10 ms = 5 s for both links to appear.
        for (int i = 0; i < 500 && (access(Term.c_str(), F_OK) != 0 || access(Device.c_str(), F_OK) != 0); ++i)
            usleep(10000);
        ASSERT_EQ(access(Device.c_str(), F_OK), 0) << "socat made no pseudo-terminals";

        // The worker thread is started before the port is opened on the terminal side.
        Worker = std::make_unique<TSerialThread>(Link);
        ASSERT_TRUE(Worker->Started());
        Link.OpenPort(Term, 115200, 8, 0, 1);
        ASSERT_EQ(Link.ConnState.load(), kConnOpen) << "error code " << Errors.PendingCode();
    }

    void TearDown() override
    {
        // SetUp may skip before the worker exists, so the port is closed and the worker stopped
        // only when there is one.
        if (Worker) {
            Link.ClosePort();
            Worker->Stop();
        }
        Device_.Kill();
        Socat.Kill();
        // On failure the folder stays, with the socat and device logs in it.
        if (!Dir.empty() && !HasFailure())
            std::filesystem::remove_all(Dir);
    }

    // What the main loop's announcement watch does: read until Text came.
    bool AwaitAnnouncement(std::string_view Text)
    {
        // Up to 100 rounds of reads with a 50 ms timeout, each reading while bytes keep coming. It
        // returns as soon as the collected bytes end with Text, and on giving up it reports them
        // along with the device log.
        std::string seen;
        for (int i = 0; i < 100; ++i) {
            uint8_t b = 0;
            while (Link.GetRxByte(b, 50)) {
                seen += static_cast<char>(b);
                if (seen.ends_with(Text))
                    return true;
            }
        }
        ADD_FAILURE() << "no announcement; got \"" << seen << "\"\n" << FileText(Dir + "/device.log");
        return false;
    }

    // The window's side: fixed files in the test's folder, real file
    // operations, the messages recorded.
    class THost final : public TXModemHost {
    public:
        explicit THost(XModemInterop& Test) : Test(Test) {}
        // Both file choices are fixed paths in the test folder and never cancelled.
        bool ChooseUploadFile(std::string& Path) override
        {
            Path = Test.Dir + "/upload.bas";
            return true;
        }
        bool ChooseSaveFile(std::string& Path) override
        {
            Path = Test.Dir + "/saved.bas";
            return true;
        }
        void ShowText(std::string_view) override {}
        void ShowMessage(const std::string& Text) override { Test.Messages.push_back(Text); }

    private:
        XModemInterop& Test;
    };

    // Uploads LF-ended text to the device simulator in receive mode, which saves it to
    // received.bin. A non-empty ErrorEvery is passed on as an extra argument. The announcement
    // flags are set directly, as the watch would after seeing the line.
    void Upload(const std::string& ErrorEvery, TTappedLink& Tap)
    {
        const std::string text = ProgramText("\n");
        WriteFile(Dir + "/upload.bas", text);
        std::vector<std::string> args = {KOLVANE_DEVICE_SIM, "receive", Device, Dir + "/received.bin"};
        if (!ErrorEvery.empty())
            args.push_back(ErrorEvery);
        ASSERT_TRUE(Device_.Start(args, Dir + "/device.log"));
        ASSERT_TRUE(AwaitAnnouncement("XMODEM RECEIVE\r\n"));

        TXModemAnnouncement announcement;
        announcement.XModemPending = announcement.XModemReceiveSeen = true;
        TXModem(Tap, Host).Run(announcement);

        EXPECT_EQ(Device_.Wait(20000), 0) << FileText(Dir + "/device.log");
        // gtest builds the streamed message only on failure, so Messages.front() is read only when
        // Messages is not empty.
        EXPECT_TRUE(Messages.empty()) << Messages.front() << "\nlast exchanges: " << Tap.History;
        // The expected file is the text read as lines, then normalised and padded as for an
        // upload.
        std::string expected = TextAsLines(text);
        PrepareSendText(expected, false, true);
        // More than 256 blocks, so the 8-bit XModem block number wraps past 255.
        ASSERT_GT(expected.size(), 256u * 128);
        const std::string received = FileText(Dir + "/received.bin");
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected) << "rx saved something else";
    }

    void Download(TTappedLink& Tap)
    {
        const std::string text = ProgramText("\r\n");
        // The size is not a multiple of 128, so an exact match shows the download drops the
        // padding of the last block.
        ASSERT_NE(text.size() % 128, 0u);  // sx pads the last block
        WriteFile(Dir + "/download.bas", text);
        ASSERT_TRUE(Device_.Start({KOLVANE_DEVICE_SIM, "send", Device, Dir + "/download.bas"}, Dir + "/device.log"));
        ASSERT_TRUE(AwaitAnnouncement("XMODEM SEND\r\n"));

        TXModemAnnouncement announcement;
        // The flags mark a send announcement as already seen, so Run starts a download at once.
        announcement.XModemPending = announcement.XModemSendSeen = true;
        TXModem(Tap, Host).Run(announcement);

        EXPECT_EQ(Device_.Wait(20000), 0) << FileText(Dir + "/device.log");
        EXPECT_TRUE(Messages.empty()) << Messages.front() << "\nlast exchanges: " << Tap.History;
        const std::string saved = FileText(Dir + "/saved.bas");
        EXPECT_EQ(saved.size(), text.size());
        EXPECT_TRUE(saved == text) << "the download differs from the file sx sent";
    }

    std::string Dir;
    std::string Term;
    std::string Device;
    // Members are destroyed in reverse order, so Device_ goes before Socat. TearDown has already
    // killed both by then.
    TChild Socat;
    TChild Device_;
    TErrorMailbox Errors;
    // Link takes Errors, which is declared before it and so is constructed first.
    TSerialLink Link{Errors};
    std::unique_ptr<TSerialThread> Worker;
    std::vector<std::string> Messages;
    THost Host{*this};
};

TEST_F(XModemInterop, UploadToRx)
{
    TSerialXModemLink serial(Link);
    TTappedLink tap(serial);
    Upload("", tap);
    // On a clean line the only NAK from rx is the one that opens the transfer.
    EXPECT_EQ(tap.NaksReceived, 1);
}

TEST_F(XModemInterop, UploadToRxWithLineErrors)
{
    TSerialXModemLink serial(Link);
    TTappedLink tap(serial);
    // The extra argument goes to the device simulator.
    Upload("4000", tap);
    // rx refused some blocks, and the upload resent them.
    EXPECT_GT(tap.NaksReceived, 1);
}

TEST_F(XModemInterop, DownloadFromSx)
{
    TSerialXModemLink serial(Link);
    TTappedLink tap(serial);
    Download(tap);
    // A clean download needs only the NAK that starts it.
    EXPECT_EQ(tap.NaksSent, 1);
}

TEST_F(XModemInterop, DownloadFromSxOverANoisyLine)
{
    TSerialXModemLink serial(Link);
    TTappedLink tap(serial);
    // The text is over 33000 bytes, so every 1999th byte corrupts about 16 of them, plus any in
    // resent blocks; each should cost a NAK.
    tap.CorruptEvery = 1999;
    Download(tap);
    EXPECT_GT(tap.Corrupted, 10);
    EXPECT_GT(tap.NaksSent, 10);
}

} // namespace
