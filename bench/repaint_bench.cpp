// How often a terminal repaints while a stream comes in, and how soon the
// last bytes of a burst are on screen: the built program on its own Xvfb
// against picocom inside xterm on another, fed at the same time, each
// through its own pseudo-terminal, as a USB serial adapter delivers a line:
// 64-byte pieces, each as soon as the line has carried it, at 11,520 B/s
// (115,200 baud) and 46,000 B/s (460,800 baud), in bursts of a second with
// a pause after each. Both sides are watched the same way, from outside on
// their X servers (damage_watch.h):
// - repaints per second while a burst comes in: how many times the window's
//   contents changed, each change taken by the watch at once, so a
//   terminal's drawing after that is the next repaint. Ours paints its
//   whole window in one go per repaint; xterm draws each batch of text as it
//   reads it, so for it a repaint is one such batch reaching the screen;
// - the last-byte delay: from the write of a burst's last piece, which ends
//   by giving the bottom-left cell a colour (red and blue by turns), until
//   the change that shows the colour there; the median over the bursts.
// Not measured: a window manager or a compositor, a real serial line, the
// screen's own refresh (Xvfb has none).
//
// KOLVANE_BENCH_EXE names another build of the program (to compare before
// and after a change).

#include "plain_lines.h"
#include "terminal_sides.h"
// Last: X11's headers define macros that would clash with names above.
#include "damage_watch.h"

#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace bench;

constexpr size_t kPiece = 64;
constexpr int64_t kBurstMs = 1000;
constexpr int64_t kPauseMs = 500;
constexpr int kBursts = 20;
constexpr int64_t kMarkTimeoutUs = 3000000;

struct TRate {
    const char* Name;
    int64_t BytesPerS;
};
constexpr TRate kRates[] = {{"11k_64b", 11520}, {"46k_64b", 46000}};

// The bottom-left cell in a colour, the cursor left beside it.
std::string Marker(TMarkColour Colour)
{
    return std::string("\x1b[24;1H\x1b[") + (Colour == TMarkColour::Red ? "41" : "44") + "m \x1b[m";
}

struct TBurst {
    int64_t FirstUs = 0; // the first piece written
    int64_t LastUs = 0;  // the last piece written
    int64_t SeenUs = -1; // its marker on screen
};

// One burst: the text and then the marker, in pieces at the line's rate;
// the marker fills the last piece's end.
TBurst FeedBurst(TDevice& Device, TDamageWatch& Watch, int64_t Rate, TMarkColour Colour)
{
    const std::string marker = Marker(Colour);
    const size_t pieces = static_cast<size_t>(Rate * kBurstMs / 1000) / kPiece;
    const std::string text = PlainLines(pieces * kPiece - marker.size()) + marker;
    TBurst burst;
    const int64_t start = NowUs();
    for (size_t at = 0; at < text.size(); at += kPiece) {
        const size_t n = std::min(kPiece, text.size() - at);
        const int64_t due = start + static_cast<int64_t>(at + n) * 1000000 / Rate;
        for (int64_t left = due - NowUs(); left > 0; left = due - NowUs()) {
            Device.Drain(0);
            std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(left, 5000)));
        }
        if (at + n == text.size())
            Watch.ExpectMark(Colour);
        if (!Device.Write(text.data() + at, n))
            return burst;
        (at == 0 ? burst.FirstUs : burst.LastUs) = NowUs();
    }
    while (Watch.MarkSeenUs() < 0 && NowUs() - burst.LastUs < kMarkTimeoutUs)
        Sleep(2);
    burst.SeenUs = Watch.MarkSeenUs();
    return burst;
}

struct TFigures {
    double RepaintsPerS = 0;
    double GapMs = 0;       // median between repaints within a burst
    double LastByteMs = 0;  // median
    double LastByteMaxMs = 0;
    int Missed = 0;         // bursts whose marker never showed
};

TFigures Evaluate(const std::vector<TBurst>& Bursts, const std::vector<int64_t>& Changes)
{
    TFigures f;
    int64_t count = 0, spanUs = 0;
    std::vector<double> gaps, delays;
    for (const TBurst& b : Bursts) {
        spanUs += b.LastUs - b.FirstUs;
        int64_t previous = -1;
        for (int64_t t : Changes) {
            if (t < b.FirstUs || t > b.LastUs)
                continue;
            ++count;
            if (previous >= 0)
                gaps.push_back(static_cast<double>(t - previous) / 1000.0);
            previous = t;
        }
        if (b.SeenUs < 0) {
            ++f.Missed;
            continue;
        }
        delays.push_back(static_cast<double>(b.SeenUs - b.LastUs) / 1000.0);
        f.LastByteMaxMs = std::max(f.LastByteMaxMs, delays.back());
    }
    f.RepaintsPerS = spanUs > 0 ? static_cast<double>(count) * 1e6 / static_cast<double>(spanUs) : 0.0;
    f.GapMs = Median(gaps);
    f.LastByteMs = Median(delays);
    return f;
}

struct TWatched {
    TSide& Side;
    TDamageWatch Watch;
    std::vector<TBurst> Bursts;
};

bool StartWatch(TWatched& W)
{
    // A cleared screen with the marker in the colour the first burst does
    // not use, where the watch finds the cell.
    const std::string first = "\x1b[2J" + Marker(TMarkColour::Blue);
    if (!W.Side.Device.Write(first.data(), first.size()))
        return false;
    return W.Watch.Start(W.Side.Display.Name, W.Side.Window, TMarkColour::Blue, kWaitMs);
}

} // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);
    XInitThreads();
    const fs::path folder = MakeRunFolder("repaint");
    if (folder.empty())
        return 1;
    TOurs ours;
    TTheirs theirs;
    if (!ours.Start(folder / "ours") || !theirs.Start(folder / "theirs")) {
        std::printf("repaint: a side could not start; files kept in %s\n", folder.c_str());
        return 1;
    }
    TWatched sides[] = {{ours, {}, {}}, {theirs, {}, {}}};
    for (TWatched& w : sides)
        if (!StartWatch(w)) {
            std::printf("repaint: the marker cell did not show; files kept in %s\n", folder.c_str());
            return 1;
        }
    TFigures figures[2][std::size(kRates)];
    for (size_t r = 0; r < std::size(kRates); ++r) {
        const TRate& rate = kRates[r];
        for (TWatched& w : sides)
            w.Bursts.clear();
        auto run = [&](TWatched& W) {
            for (int i = 0; i < kBursts; ++i) {
                const TBurst b = FeedBurst(W.Side.Device, W.Watch, rate.BytesPerS,
                                           i % 2 == 0 ? TMarkColour::Red : TMarkColour::Blue);
                W.Bursts.push_back(b);
                Sleep(std::max<int64_t>(b.LastUs / 1000 + kPauseMs - NowMs(), 0));
            }
        };
        std::thread theirsFeed([&] { run(sides[1]); });
        run(sides[0]);
        theirsFeed.join();
        for (size_t s = 0; s < 2; ++s)
            figures[s][r] = Evaluate(sides[s].Bursts, sides[s].Watch.Changes());
    }
    for (TWatched& w : sides)
        w.Watch.Stop();
    std::error_code ec;
    fs::remove_all(folder, ec);

    for (size_t r = 0; r < std::size(kRates); ++r) {
        const TFigures& o = figures[0][r];
        const TFigures& t = figures[1][r];
        std::printf("repaints per second at %lld B/s in 64-byte pieces: ours %.1f (median %.1f ms apart), picocom in "
                    "xterm %.1f (median %.1f ms apart)\n",
                    static_cast<long long>(kRates[r].BytesPerS), o.RepaintsPerS, o.GapMs, t.RepaintsPerS, t.GapMs);
        std::printf("last bytes of a burst on screen after the last write, median (max) of %d: ours %.1f ms (%.1f), "
                    "picocom in xterm %.1f ms (%.1f); markers never shown: ours %d, theirs %d\n",
                    kBursts, o.LastByteMs, o.LastByteMaxMs, t.LastByteMs, t.LastByteMaxMs, o.Missed, t.Missed);
    }
    for (size_t r = 0; r < std::size(kRates); ++r) {
        const std::string name = kRates[r].Name;
        std::printf("FIGURE repaints_%s %.1f /s\n", name.c_str(), figures[0][r].RepaintsPerS);
        std::printf("FIGURE repaints_%s_picocom_xterm %.1f /s\n", name.c_str(), figures[1][r].RepaintsPerS);
        std::printf("FIGURE last_byte_%s %.1f ms\n", name.c_str(), figures[0][r].LastByteMs);
        std::printf("FIGURE last_byte_%s_picocom_xterm %.1f ms\n", name.c_str(), figures[1][r].LastByteMs);
    }
    const bool missed = figures[0][0].Missed + figures[0][1].Missed + figures[1][0].Missed + figures[1][1].Missed > 0;
    return missed ? 1 : 0;
}
