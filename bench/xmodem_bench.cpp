// XModem through a serial line, the built program on its own Xvfb against
// lrzsz talking to lrzsz, in the same run. Every transfer goes through a
// relay that plays the line and the USB adapters at both ends: each
// direction carries 11,520 bytes a second (115,200 baud) and hands the bytes
// over in pieces of at most 64, each once the line has carried its last
// byte.
// - Upload: the device sees F11 pressed on the program's display (xdotool)
//   and announces that it receives; the program asks for the file in its
//   dialog, which is answered with xdotool, and sends it to lrzsz's rx.
// - Download: the same after F12, with lrzsz's sx sending; the program's
//   save dialog is answered at the end.
// - Peer: sx sends the same amount to rx through the same relay.
// Each figure is the throughput of the program's transfer over that of
// lrzsz's: the 64 KiB from the first block leaving to the last answer
// coming back. The announcements, the dialogs and the hand-shake before the
// first block are not in it; the files are compared after each transfer. Not
// measured: line errors (the tests cover them), a real adapter's latency
// timer, a window manager.
//
// KOLVANE_BENCH_EXE names another build of the program.

#include "terminal_sides.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#ifndef KOLVANE_DEVICE_SIM
#error "KOLVANE_DEVICE_SIM names the script that plays the device"
#endif

namespace {

using namespace bench;

constexpr int64_t kLineRate = 11520;     // bytes per second each way
constexpr size_t kAdapterPiece = 64;      // bytes handed over at once at most
constexpr size_t kFileLines = 1024;       // of 64 bytes: 64 KiB
constexpr int64_t kTransferTimeoutMs = 120000;
constexpr char kSoh = 1;

// A pseudo-terminal in raw mode whose slave stays open here, so that the
// master reads nothing but what the process on the slave writes.
class TRawPty {
public:
    TRawPty()
    {
        termios raw{};
        cfmakeraw(&raw);
        char name[128] = {};
        if (openpty(&Master, &Slave, name, &raw, nullptr) == 0)
            SlavePath = name;
    }
    ~TRawPty()
    {
        if (Master >= 0)
            close(Master);
        if (Slave >= 0)
            close(Slave);
    }
    TRawPty(const TRawPty&) = delete;
    TRawPty& operator=(const TRawPty&) = delete;

    // The bytes written on the slave side and not yet read.
    int Waiting() const
    {
        int n = 0;
        return ioctl(Master, FIONREAD, &n) == 0 ? n : 0;
    }

    int Master = -1;
    int Slave = -1;
    std::string SlavePath;
};

int64_t MonotonicUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

void SleepUntilUs(int64_t Us)
{
    const timespec t{static_cast<time_t>(Us / 1000000), static_cast<long>(Us % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

bool WriteAll(int Fd, const char* Data, size_t Size)
{
    while (Size > 0) {
        const ssize_t n = write(Fd, Data, Size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p{Fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0)
            return false;
        Data += n;
        Size -= static_cast<size_t>(n);
    }
    return true;
}

// The line between two pseudo-terminal masters: the terminal's (A) and the
// device's (B). With a gate key, the device's side is held until the
// terminal has sent that key, which the device takes for itself: what it
// wrote before is then its answer to the key.
class TLineRelay {
public:
    TLineRelay(int A, int B, std::string GateKey = "") : GateKey(std::move(GateKey))
    {
        Open = this->GateKey.empty();
        Ways[0].From = A;
        Ways[0].To = B;
        Ways[1].From = B;
        Ways[1].To = A;
        Threads[0] = std::thread([this] { Carry(Ways[0], true); });
        Threads[1] = std::thread([this] { Carry(Ways[1], false); });
    }
    ~TLineRelay()
    {
        Stop = true;
        for (std::thread& t : Threads)
            t.join();
    }

    // From the first block to the last byte carried either way, in
    // microseconds; -1 when no block went.
    int64_t TransferUs() const
    {
        int64_t first = -1, last = -1;
        for (const TWay& w : Ways) {
            const int64_t soh = w.FirstSohUs.load();
            if (soh >= 0 && (first < 0 || soh < first))
                first = soh;
            last = std::max(last, w.LastUs.load());
        }
        return first < 0 ? -1 : last - first;
    }

private:
    struct TWay {
        int From = -1, To = -1;
        std::atomic<int64_t> FirstSohUs{-1};
        std::atomic<int64_t> LastUs{-1};
    };

    void Carry(TWay& Way, bool FromTerminal)
    {
        std::string pending;
        std::string dropped;
        int64_t lineFreeUs = 0;
        char buf[4096];
        while (!Stop) {
            if (!FromTerminal && !Open) {
                Sleep(1);
                continue;
            }
            if (pending.empty()) {
                pollfd p{Way.From, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t n = read(Way.From, buf, sizeof buf);
                if (n <= 0) {
                    Sleep(5); // nobody on the other end yet
                    continue;
                }
                if (FromTerminal && !Open) {
                    dropped.append(buf, static_cast<size_t>(n));
                    if (dropped.find(GateKey) != std::string::npos)
                        Open = true;
                    continue;
                }
                pending.append(buf, static_cast<size_t>(n));
            }
            const size_t n = std::min(pending.size(), kAdapterPiece);
            const int64_t due = std::max(MonotonicUs(), lineFreeUs) + static_cast<int64_t>(n) * 1000000 / kLineRate;
            SleepUntilUs(due);
            lineFreeUs = due;
            if (!WriteAll(Way.To, pending.data(), n))
                return;
            const int64_t now = MonotonicUs();
            if (Way.FirstSohUs < 0 && pending.find(kSoh, 0) < n)
                Way.FirstSohUs = now;
            Way.LastUs = now;
            pending.erase(0, n);
        }
    }

    std::string GateKey;
    std::atomic<bool> Open{false};
    std::atomic<bool> Stop{false};
    TWay Ways[2];
    std::thread Threads[2];
};

std::string ReadFile(const fs::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines of 64 bytes, LineEnd included, 64 KiB in all.
std::string ProgramText(const std::string& LineEnd)
{
    std::string text;
    for (size_t line = 0; line < kFileLines; ++line) {
        char head[16];
        std::snprintf(head, sizeof head, "%5zu PRINT \"", line * 10);
        std::string l = head;
        while (l.size() < 64 - LineEnd.size() - 1)
            l += static_cast<char>('A' + (line + l.size()) % 26);
        text += l + "\"" + LineEnd;
    }
    return text;
}

struct TResult {
    double KBs = 0;
    bool Ok = false;
};

TResult Throughput(size_t Bytes, int64_t Us)
{
    TResult r;
    r.Ok = Us > 0;
    r.KBs = r.Ok ? static_cast<double>(Bytes) / 1024.0 / (static_cast<double>(Us) / 1e6) : 0;
    return r;
}

// sx sends File to rx through the relay.
TResult LrzszToLrzsz(const fs::path& Dir, const fs::path& File)
{
    TRawPty sender, receiver;
    TLineRelay relay(sender.Master, receiver.Master);
    TChild rx, sx;
    if (!rx.Start({"socat", "OPEN:" + receiver.SlavePath,
                   "SYSTEM:cd " + Dir.string() + " && exec rx -X -b -q -y peer-received.txt"},
                  {}, (Dir / "rx.log").string()) ||
        !sx.Start({"socat", "OPEN:" + sender.SlavePath, "SYSTEM:exec sx -X -b -q " + File.string()}, {},
                  (Dir / "sx.log").string()))
        return {};
    const auto rxExit = rx.WaitExit(kTransferTimeoutMs);
    sx.WaitExit(5000);
    const std::string sent = ReadFile(File);
    if (!rxExit || *rxExit != 0 || ReadFile(Dir / "peer-received.txt") != sent) {
        std::fprintf(stderr, "xmodem: lrzsz to lrzsz failed\n");
        return {};
    }
    return Throughput(sent.size(), relay.TransferUs());
}

// Answers the program's file dialog titled Title with Path.
bool AnswerDialog(TOurs& Ours, const std::string& Title, const fs::path& Path, int64_t TimeoutMs)
{
    const std::string dialog = Ours.Display.FindWindow("--name '" + Title + "'", TimeoutMs);
    if (dialog.empty())
        return false;
    Ours.Display.X("xdotool windowfocus --sync " + dialog + " type --delay 5 '" + Path.string() + "'");
    Ours.Display.X("xdotool key Return");
    return true;
}

// The device plays lrzsz after its announcement; Key opens the gate.
TResult OursWith(TOurs& Ours, const fs::path& Dir, bool Upload)
{
    TRawPty device;
    TLineRelay relay(Ours.Device.Master, device.Master, Upload ? "\x1b[23~" : "\x1b[24~");
    TChild sim;
    const fs::path sent = Dir / (Upload ? "upload.bas" : "download.txt");
    const fs::path received = Dir / (Upload ? "received.bas" : "saved.txt");
    if (!sim.Start({KOLVANE_DEVICE_SIM, Upload ? "receive" : "send", device.SlavePath,
                    Upload ? received.string() : sent.string()},
                   {}, (Dir / (Upload ? "device-receive.log" : "device-send.log")).string()))
        return {};
    // The announcement waits at the device's end of the line for the key.
    const int announcement = Upload ? 16 : 13;
    if (!PollUntil([&] { return device.Waiting() >= announcement; }))
        return {};
    Ours.Focus();
    Ours.Display.X(Upload ? "xdotool key F11" : "xdotool key F12");
    if (Upload && !AnswerDialog(Ours, "XModem LOAD", sent, kWaitMs))
        return {};
    if (!Upload && !AnswerDialog(Ours, "XModem SAVE", received, kTransferTimeoutMs))
        return {};
    const auto simExit = sim.WaitExit(kTransferTimeoutMs);
    std::string expected = ReadFile(sent);
    if (Upload)
        std::replace(expected.begin(), expected.end(), '\n', '\r');
    PollUntil([&] { return ReadFile(received).size() >= expected.size(); }, 5000);
    if (!simExit || *simExit != 0 || ReadFile(received) != expected) {
        std::fprintf(stderr, "xmodem: the program's %s failed\n", Upload ? "upload" : "download");
        return {};
    }
    return Throughput(expected.size(), relay.TransferUs());
}

} // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);
    const fs::path folder = MakeRunFolder("xmodem");
    if (folder.empty())
        return 1;
    std::ofstream(folder / "upload.bas", std::ios::binary) << ProgramText("\n");
    std::ofstream(folder / "download.txt", std::ios::binary) << ProgramText("\r\n");
    TOurs ours;
    ours.Baud = 115200;
    if (!ours.Start(folder / "ours")) {
        std::printf("xmodem: the program could not start; files kept in %s\n", folder.c_str());
        return 1;
    }
    const TResult peer = LrzszToLrzsz(folder, folder / "download.txt");
    const TResult upload = OursWith(ours, folder, true);
    const TResult download = OursWith(ours, folder, false);
    if (!peer.Ok || !upload.Ok || !download.Ok) {
        std::printf("xmodem: a transfer failed; files kept in %s\n", folder.c_str());
        return 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    std::printf("xmodem at 11,520 B/s in 64-byte pieces: upload %.2f KB/s, download %.2f KB/s, lrzsz to lrzsz %.2f "
                "KB/s\n",
                upload.KBs, download.KBs, peer.KBs);
    std::printf("FIGURE xmodem_upload_vs_lrzsz %.2f x\n", upload.KBs / peer.KBs);
    std::printf("FIGURE xmodem_download_vs_lrzsz %.2f x\n", download.KBs / peer.KBs);
    return 0;
}
