// How soon a terminal at rest reacts, the built program on its own Xvfb
// against picocom inside xterm on another, each on its own
// pseudo-terminal, measured the same way and taking turns:
// - a cursor position request (CSI 6n) written by the device after a
//   pause: the time until the terminal's answer has been read back in full;
// - a key pressed with xdotool on the terminal's display after a pause: the
//   time from handing the key to an xdotool that runs all along (reading
//   its commands one line at a time) until the key's byte is read at the
//   device. xdotool's round trips to the X server are in both sides'
//   figures alike; the difference between the sides is the terminal's own.
// Medians over a few dozen turns, each after a pause of half a second or
// more at random, so that a terminal's timers meet the request at every
// phase; the first turn of each side warms up and is left out. Not measured: a window manager, a real serial line or adapter (a
// USB adapter adds its own latency on top, the same for both).
//
// KOLVANE_BENCH_EXE names another build of the program.

#include "terminal_sides.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr int kTurns = 25;
constexpr int64_t kAnswerTimeoutUs = 2000000;

// Reads the device until Done holds for what came; the microsecond at which
// it did, or -1 after the time-out.
int64_t AwaitBytes(TDevice& Device, const std::function<bool(const std::string&)>& Done)
{
    std::string got;
    const int64_t end = NowUs() + kAnswerTimeoutUs;
    while (NowUs() < end) {
        pollfd p{Device.Master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0)
            continue;
        char buf[256];
        const ssize_t n = read(Device.Master, buf, sizeof buf);
        if (n <= 0)
            continue;
        got.append(buf, static_cast<size_t>(n));
        if (Done(got))
            return NowUs();
    }
    return -1;
}

// The milliseconds from writing the request to the end of the answer.
double CursorRoundTripMs(TDevice& Device)
{
    Device.Drain(0);
    const int64_t t0 = NowUs();
    // Written directly: the device's own Write reads back what came.
    if (write(Device.Master, kProbe, sizeof kProbe - 1) != sizeof kProbe - 1)
        return -1;
    const int64_t t1 = AwaitBytes(Device, [](const std::string& Got) { return Got.find('R') != std::string::npos; });
    return t1 < 0 ? -1 : static_cast<double>(t1 - t0) / 1000.0;
}

// xdotool on a display, taking one command per line.
class TKeyboard {
public:
    explicit TKeyboard(const std::string& Display) : Pipe(popen(("DISPLAY=" + Display + " xdotool -").c_str(), "w")) {}
    ~TKeyboard()
    {
        if (Pipe)
            pclose(Pipe);
    }
    TKeyboard(const TKeyboard&) = delete;
    TKeyboard& operator=(const TKeyboard&) = delete;

    bool Command(const std::string& Line)
    {
        return Pipe && std::fputs((Line + "\n").c_str(), Pipe) >= 0 && std::fflush(Pipe) == 0;
    }

private:
    FILE* Pipe;
};

// The milliseconds from handing xdotool the key to its byte at the device.
double KeyToWireMs(TDevice& Device, TKeyboard& Keyboard)
{
    Device.Drain(0);
    const int64_t t0 = NowUs();
    if (!Keyboard.Command("key a"))
        return -1;
    const int64_t t1 = AwaitBytes(Device, [](const std::string& Got) { return Got.find('a') != std::string::npos; });
    return t1 < 0 ? -1 : static_cast<double>(t1 - t0) / 1000.0;
}

} // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);
    const fs::path folder = MakeRunFolder("latency");
    if (folder.empty())
        return 1;
    TOurs ours;
    TTheirs theirs;
    ours.Baud = theirs.Baud = 115200;
    if (!ours.Start(folder / "ours") || !theirs.Start(folder / "theirs")) {
        std::printf("latency: a side could not start; files kept in %s\n", folder.c_str());
        return 1;
    }
    TSide* sides[] = {&ours, &theirs};
    std::mt19937 random(19);
    std::uniform_int_distribution<int64_t> pause(500, 900);
    std::vector<double> dsr[2], key[2];
    bool failed = false;
    for (int turn = 0; turn < kTurns && !failed; ++turn) {
        for (int s = 0; s < 2; ++s) {
            Sleep(pause(random));
            const double ms = CursorRoundTripMs(sides[s]->Device);
            failed |= ms < 0;
            dsr[s].push_back(ms);
        }
    }
    for (TSide* side : sides)
        side->Focus();
    TKeyboard keyboards[] = {TKeyboard(ours.Display.Name), TKeyboard(theirs.Display.Name)};
    for (int turn = 0; turn <= kTurns && !failed; ++turn) {
        for (int s = 0; s < 2; ++s) {
            Sleep(pause(random));
            const double ms = KeyToWireMs(sides[s]->Device, keyboards[s]);
            failed |= ms < 0;
            if (turn > 0)
                key[s].push_back(ms);
        }
    }
    if (failed) {
        std::printf("latency: a side did not answer; files kept in %s\n", folder.c_str());
        return 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);

    const double dsrOurs = Median(dsr[0]), dsrTheirs = Median(dsr[1]);
    const double keyOurs = Median(key[0]), keyTheirs = Median(key[1]);
    std::printf("cursor position request at rest, median of %d: ours %.2f ms (%.2f to %.2f), picocom in xterm %.2f ms "
                "(%.2f to %.2f)\n",
                kTurns, dsrOurs, *std::min_element(dsr[0].begin(), dsr[0].end()),
                *std::max_element(dsr[0].begin(), dsr[0].end()), dsrTheirs,
                *std::min_element(dsr[1].begin(), dsr[1].end()), *std::max_element(dsr[1].begin(), dsr[1].end()));
    std::printf("key to wire with xdotool at rest, median of %d: ours %.2f ms (%.2f to %.2f), picocom in xterm %.2f ms "
                "(%.2f to %.2f)\n",
                kTurns, keyOurs, *std::min_element(key[0].begin(), key[0].end()),
                *std::max_element(key[0].begin(), key[0].end()), keyTheirs,
                *std::min_element(key[1].begin(), key[1].end()), *std::max_element(key[1].begin(), key[1].end()));
    std::printf("FIGURE key_to_wire_ms %.2f ms\n", keyOurs);
    std::printf("FIGURE key_to_wire_ms_picocom_xterm %.2f ms\n", keyTheirs);
    std::printf("FIGURE key_to_wire_ms_minus_picocom_xterm %.2f ms\n", keyOurs - keyTheirs);
    std::printf("FIGURE dsr_roundtrip_ms %.2f ms\n", dsrOurs);
    std::printf("FIGURE dsr_roundtrip_ms_picocom_xterm %.2f ms\n", dsrTheirs);
    return 0;
}
