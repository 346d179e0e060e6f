// Bytes per second through the whole receive road (VTInterpret,
// GfxInterpret, PutChar) into the pixels of both layers, at the default
// screen font. Bytes are fed in batches of kBatchBytes, as the main loop's
// pump takes them in one tick; the window showing the layers is not
// measured. libvterm runs on the same streams as a yardstick, two ways: its
// screen layer (vterm_obtain_screen: the parser, the state and a kept grid of
// cells, but no pixels), which is the headline comparison, and its parser
// alone with callbacks that do nothing. libvterm is fed in pieces of at most
// 4 KiB, as a terminal reads them (0.1.4 fails on one 2 MB write).
//
// The "application" stream is synthetic: the output of a full-screen
// program that repaints (home, erase, coloured rows, a reverse status line,
// a scroll region with reverse index and line insert/delete), not a
// recording of one.

#include "common/tick.h"
#include "offline_host.h"
#include "terminal/terminal.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// At least what one 30 ms tick of the main loop takes at the target rate.
constexpr size_t kBatchBytes = 16384;

using TClockNs = std::chrono::steady_clock;

struct TRoad {
    TRoad() { Term.ResetTerminal(1); }

    // The pump reads the clock for its budget once per run the engine takes
    // and hands that reading to the terminal, so the engine itself reads no
    // clock for the escape sequences it executes. What is measured here is
    // the engine alone: the clock is read once per batch (a batch stands for
    // one tick) and handed on the same way; the pump's readings are not
    // counted.
    void Feed(const std::string& Bytes)
    {
        for (size_t pos = 0; pos < Bytes.size(); pos += kBatchBytes) {
            TTerminalBatch batch(Term);
            const TTick now = NowTick();
            const auto* bytes = reinterpret_cast<const uint8_t*>(Bytes.data());
            const auto end = static_cast<int32_t>(std::min(Bytes.size(), pos + kBatchBytes));
            for (auto i = static_cast<int32_t>(pos); i < end;)
                i += Term.FeedRun(bytes + i, end - i, now);
        }
    }
    // The time each byte of Bytes takes, in milliseconds, in one batch.
    std::vector<double> ByteTimesMs(const std::string& Bytes)
    {
        std::vector<double> times;
        times.reserve(Bytes.size());
        TTerminalBatch batch(Term);
        const TTick now = NowTick();
        for (const char c : Bytes) {
            const auto b = static_cast<uint8_t>(c);
            const auto start = TClockNs::now();
            Term.FeedRun(&b, 1, now);
            times.push_back(std::chrono::duration<double, std::milli>(TClockNs::now() - start).count());
        }
        return times;
    }

    TOfflineHost Host;
    TTerminal Term{Host};
};

std::string PlainStream()
{
    std::mt19937 rng(1);
    std::string s;
    while (s.size() < (2u << 20)) {
        const int len = static_cast<int>(rng() % 80);
        for (int i = 0; i < len; ++i)
            s += static_cast<char>(rng() % 6 == 0 ? ' ' : 33 + rng() % 94);
        s += "\r\n";
    }
    return s;
}

std::string SgrStream()
{
    std::mt19937 rng(2);
    std::string s;
    while (s.size() < (2u << 20)) {
        s += "\x1b[" + std::to_string(1 + rng() % 24) + ";" + std::to_string(1 + rng() % 70) + "H";
        s += "\x1b[" + std::to_string(rng() % 2) + ";3" + std::to_string(rng() % 8) + ";4" +
             std::to_string(rng() % 8) + "m";
        for (int i = static_cast<int>(3 + rng() % 12); i > 0; --i)
            s += static_cast<char>(33 + rng() % 94);
        if (rng() % 4 == 0)
            s += "\x1b[0m\x1b[K";
    }
    return s;
}

std::string ApplicationStream()
{
    std::mt19937 rng(3);
    std::string s;
    auto text = [&](int n) {
        std::string t;
        for (int i = 0; i < n; ++i)
            t += static_cast<char>(rng() % 5 == 0 ? ' ' : 'a' + rng() % 26);
        return t;
    };
    while (s.size() < (2u << 20)) {
        s += "\x1b[H\x1b[2J\x1b[1;44;37m" + text(80) + "\x1b[0m";
        for (int row = 2; row <= 23; ++row)
            s += "\x1b[" + std::to_string(row) + ";1H\x1b[3" + std::to_string(row % 8) + "m" +
                 text(static_cast<int>(20 + rng() % 60)) + "\x1b[K";
        s += "\x1b[24;1H\x1b[7m" + text(79) + "\x1b[0m";
        s += "\x1b[3;22r";
        for (int i = 0; i < 10; ++i) {
            s += "\x1b[22;1H\n" + text(60) + "\x1b[3;1H\x1bM" + text(40);
            s += "\x1b[10;1H\x1b[2L" + text(30) + "\x1b[15;1H\x1b[M\x1b[5;10H\x1b[3P\x1b[2@";
        }
        s += "\x1b[r\x1b[12;40H";
    }
    return s;
}

std::string GraphicsStream(int W, int H)
{
    std::mt19937 rng(4);
    auto x = [&] { return std::to_string(rng() % W); };
    auto y = [&] { return std::to_string(rng() % H); };
    std::string s;
    while (s.size() < (1u << 20)) {
        switch (rng() % 8) {
        case 0: s += "\x10INK " + std::to_string(rng() % 256) + " " + std::to_string(rng() % 256) + " 255 1\r\n"; break;
        case 1: s += "\x10LINE " + x() + "," + y() + "," + x() + "," + y() + "\r\n"; break;
        case 2: s += "\x10PLOT " + x() + " " + y() + "\r"; break;
        case 3: s += "\x10M " + x() + " " + y() + "\r\x10" "D " + x() + " " + y() + "\r"; break;
        case 4: s += "\x10" "ARC " + x() + " " + y() + " " + x() + " " + y() + " 0 " + std::to_string(rng() % 360) + "\r"; break;
        case 5: s += "\x10" "C " + x() + " " + y() + " " + x() + " " + y() + "\r"; break;
        default: s += "value " + std::to_string(rng()) + "\r\n"; break;
        }
    }
    return s;
}

// Bytes of the worst cases: each command makes the most work the layer
// allows. Feeding them one byte at a time gives the slowest byte.
std::vector<std::pair<const char*, std::string>> WorstStreams(int W, int H)
{
    std::string lines = "\x1b[1;1H", fills, scrolls;
    for (int i = 0; i < 2000; ++i)
        lines += "\x1b[24L";
    for (int i = 0; i < 100; ++i)
        fills += std::string("\x10INK ") + (i % 2 ? "255 0 0" : "0 255 0") + " 1\r\x10" "FILL 5 5\r";
    const std::string wh = std::to_string(W - 1) + " " + std::to_string(H - 1);
    for (int i = 0; i < 200; ++i)
        scrolls += "\x10SCROLL 0 0 " + wh + (i % 2 ? " 7 -3" : " -5 2") + "\r";
    return {{"lines", lines}, {"fill", fills}, {"scroll", scrolls}};
}

// Largest piece given to libvterm at once.
constexpr size_t kVtermPiece = 4096;

void FeedVterm(VTerm* Vt, const std::string& Bytes)
{
    for (size_t pos = 0; pos < Bytes.size(); pos += kVtermPiece)
        vterm_input_write(Vt, Bytes.data() + pos, std::min(kVtermPiece, Bytes.size() - pos));
}

// libvterm's parser alone.
struct TVtermParser {
    TVtermParser()
    {
        Vt = vterm_new(24, 80);
        vterm_set_utf8(Vt, 0);
        static const VTermParserCallbacks callbacks = {
            [](const char*, size_t, void*) { return 1; },                          // text
            [](unsigned char, void*) { return 1; },                               // control
            [](const char*, size_t, void*) { return 1; },                          // escape
            [](const char*, const long[], int, const char*, char, void*) { return 1; }, // csi
            nullptr, nullptr, nullptr,
        };
        vterm_parser_set_callbacks(Vt, &callbacks, nullptr);
    }
    ~TVtermParser() { vterm_free(Vt); }
    void Feed(const std::string& Bytes) { FeedVterm(Vt, Bytes); }
    VTerm* Vt;
};

// libvterm's screen layer: parser, state and the grid of cells it keeps.
struct TVtermScreen {
    TVtermScreen()
    {
        Vt = vterm_new(24, 80);
        vterm_set_utf8(Vt, 0);
        Screen = vterm_obtain_screen(Vt);
        vterm_screen_reset(Screen, 1);
    }
    ~TVtermScreen() { vterm_free(Vt); }
    TVtermScreen(const TVtermScreen&) = delete;
    TVtermScreen& operator=(const TVtermScreen&) = delete;
    void Feed(const std::string& Bytes)
    {
        FeedVterm(Vt, Bytes);
        vterm_screen_flush_damage(Screen);
    }
    VTerm* Vt;
    VTermScreen* Screen;
};

std::unique_ptr<TRoad> Road;
std::string Plain, Sgr, Application, Graphics;

void RunRoad(benchmark::State& State, const std::string& Bytes)
{
    for (auto _ : State)
        Road->Feed(Bytes);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes.size()));
}

void RunVterm(benchmark::State& State, const std::string& Bytes)
{
    TVtermParser parser;
    for (auto _ : State)
        parser.Feed(Bytes);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes.size()));
}

void RunVtermScreen(benchmark::State& State, const std::string& Bytes)
{
    TVtermScreen screen;
    for (auto _ : State)
        screen.Feed(Bytes);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes.size()));
}

void BM_EnginePlain(benchmark::State& S) { RunRoad(S, Plain); }
void BM_EngineSgr(benchmark::State& S) { RunRoad(S, Sgr); }
void BM_EngineApplication(benchmark::State& S) { RunRoad(S, Application); }
void BM_EngineGraphics(benchmark::State& S) { RunRoad(S, Graphics); }
void BM_VtermPlain(benchmark::State& S) { RunVterm(S, Plain); }
void BM_VtermSgr(benchmark::State& S) { RunVterm(S, Sgr); }
void BM_VtermApplication(benchmark::State& S) { RunVterm(S, Application); }
void BM_VtermScreenPlain(benchmark::State& S) { RunVtermScreen(S, Plain); }
void BM_VtermScreenSgr(benchmark::State& S) { RunVtermScreen(S, Sgr); }
void BM_VtermScreenApplication(benchmark::State& S) { RunVtermScreen(S, Application); }
BENCHMARK(BM_EnginePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSgr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineApplication)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineGraphics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VtermPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VtermSgr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VtermApplication)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VtermScreenPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VtermScreenSgr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VtermScreenApplication)->Unit(benchmark::kMillisecond);

// Megabytes per second, the best of a few runs.
template <typename TFeed>
double MegabytesPerSecond(const std::string& Bytes, TFeed&& Feed)
{
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = TClockNs::now();
        Feed(Bytes);
        const double s = std::chrono::duration<double>(TClockNs::now() - start).count();
        best = std::max(best, static_cast<double>(Bytes.size()) / 1e6 / s);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Road = std::make_unique<TRoad>();
    const int w = Road->Term.TextAreaWidth(), h = Road->Term.TextAreaHeight();
    Plain = PlainStream();
    Sgr = SgrStream();
    Application = ApplicationStream();
    Graphics = GraphicsStream(w, h);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto road = [](const std::string& B) { Road->Feed(B); };
    TVtermParser parser;
    auto vterm = [&](const std::string& B) { parser.Feed(B); };
    const double plain = MegabytesPerSecond(Plain, road);
    const double sgr = MegabytesPerSecond(Sgr, road);
    const double app_ = MegabytesPerSecond(Application, road);
    const double gfx = MegabytesPerSecond(Graphics, road);
    const double vtPlain = MegabytesPerSecond(Plain, vterm);
    const double vtSgr = MegabytesPerSecond(Sgr, vterm);
    TVtermScreen screen;
    auto vtermScreen = [&](const std::string& B) { screen.Feed(B); };
    const double scPlain = MegabytesPerSecond(Plain, vtermScreen);
    const double scSgr = MegabytesPerSecond(Sgr, vtermScreen);
    const double scApp = MegabytesPerSecond(Application, vtermScreen);

    // The cost of a byte is its best time over a few identical runs (each on
    // a fresh engine, so every run sees the same state at each byte): a run
    // alone would also count the moments the scheduler took the processor.
    double worst = 0;
    for (const auto& [name, bytes] : WorstStreams(w, h)) {
        std::vector<double> best(bytes.size(), 1e9);
        for (int run = 0; run < 3; ++run) {
            TRoad fresh;
            const std::vector<double> times = fresh.ByteTimesMs(bytes);
            for (size_t i = 0; i < times.size(); ++i)
                best[i] = std::min(best[i], times[i]);
        }
        const double ms = *std::max_element(best.begin(), best.end());
        std::printf("worst case %-8s slowest byte %.3f ms\n", name, ms);
        worst = std::max(worst, ms);
    }
    std::printf("layer %d x %d; application %.2f MB/s, graphics mix %.2f MB/s; libvterm parse %.1f / %.1f MB/s\n", w,
                h, app_, gfx, vtPlain, vtSgr);
    std::printf("libvterm screen %.1f / %.1f / %.1f MB/s (plain, SGR, application)\n", scPlain, scSgr, scApp);
    std::printf("FIGURE engine_plain %.2f MB/s\n", plain);
    std::printf("FIGURE engine_vs_libvterm_screen_plain %.3f x\n", plain / scPlain);
    std::printf("FIGURE engine_vs_libvterm_screen_sgr %.3f x\n", sgr / scSgr);
    std::printf("FIGURE engine_vs_libvterm_screen_app %.3f x\n", app_ / scApp);
    std::printf("FIGURE engine_sgr %.2f MB/s\n", sgr);
    std::printf("FIGURE engine_vs_libvterm_plain %.3f x\n", plain / vtPlain);
    std::printf("FIGURE engine_vs_libvterm_sgr %.3f x\n", sgr / vtSgr);
    std::printf("FIGURE engine_worst_byte_ms %.3f ms\n", worst);
    Road.reset();
    return 0;
}
