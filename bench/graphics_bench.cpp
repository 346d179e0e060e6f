// Graphics commands into the pixels: a mix of typical drawing commands and
// the worst cases a device can send (full-layer fill and scroll, a pen wider
// than the layer). Measures GfxInterpret and the primitives only: not the VT
// filter in front of it, nor the window showing the layer.
//
// The layer is the terminal's own graphics layer, of the size its default
// screen font gives.

#include "offline_host.h"
#include "terminal/terminal.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct TBench {
    void Feed(const std::string& Bytes)
    {
        for (const char c : Bytes)
            benchmark::DoNotOptimize(Term.GfxInterpret(static_cast<uint8_t>(c)));
    }
    TOfflineHost Host;
    TTerminal Term{Host};
};

int LayerW = 640;
int LayerH = 384;

void MeasureDefaultLayer()
{
    const TBench b;
    LayerW = b.Term.TextAreaWidth();
    LayerH = b.Term.TextAreaHeight();
}

std::string Cmd(const std::string& Text, bool Lf = false)
{
    return "\x10" + Text + (Lf ? "\r\n" : "\r");
}

// What a device drawing charts and diagrams sends: many short lines and
// points, pen changes, some arcs, small clears and scrolls of a chart area,
// now and then a filled box.
std::string MixStream()
{
    std::mt19937 random(12345);
    auto x = [&] { return std::to_string(std::uniform_int_distribution<int>(0, LayerW - 1)(random)); };
    auto y = [&] { return std::to_string(std::uniform_int_distribution<int>(0, LayerH - 1)(random)); };
    auto small = [&] { return std::to_string(std::uniform_int_distribution<int>(-40, 40)(random)); };
    auto colour = [&] { return std::to_string(std::uniform_int_distribution<int>(0, 255)(random)); };
    std::string s;
    for (int i = 0; i < 4000; ++i) {
        const bool lf = i % 3 == 0;
        switch (std::uniform_int_distribution<int>(0, 19)(random)) {
        case 0: case 1: case 2: case 3: case 4:
            s += Cmd("LINE " + x() + "," + y() + "," + x() + "," + y(), lf);
            break;
        case 5: case 6: case 7:
            s += Cmd("P " + x() + " " + y(), lf);
            break;
        case 8: case 9:
            s += Cmd("I " + colour() + " " + colour() + " " + colour() + " " + std::to_string(i % 3 + 1), lf);
            break;
        case 10: case 11:
            s += Cmd("M " + x() + " " + y(), lf) + Cmd("D " + x() + " " + y(), lf);
            break;
        case 12: case 13: {
            const std::string x1 = x(), y1 = y();
            s += Cmd("ARC " + x1 + " " + y1 + " " + std::to_string(std::stoi(x1) + 60) + " "
                         + std::to_string(std::stoi(y1) + 40) + " " + small() + " " + colour(),
                     lf);
            break;
        }
        case 14:
            s += Cmd("CLEAR " + x() + " " + y() + " " + x() + " " + y(), lf);
            break;
        case 15:
            s += Cmd("SCROLL 100 100 400 300 " + std::to_string(i % 5 - 2) + " -1", lf);
            break;
        case 16: {
            // A closed box, then a fill inside it in the same pen.
            const int bx = std::uniform_int_distribution<int>(0, LayerW - 50)(random);
            const int by = std::uniform_int_distribution<int>(0, LayerH - 30)(random);
            const std::string l = std::to_string(bx), t = std::to_string(by), r = std::to_string(bx + 40),
                              b = std::to_string(by + 20);
            s += Cmd("I 0 200 " + colour() + " 1") + Cmd("M " + l + " " + t) + Cmd("D " + r + " " + t)
                 + Cmd("D " + r + " " + b) + Cmd("D " + l + " " + b) + Cmd("D " + l + " " + t)
                 + Cmd("F " + std::to_string(bx + 20) + " " + std::to_string(by + 10), lf);
            break;
        }
        default:
            s += Cmd("line " + x() + " " + y() + " " + x() + " " + y(), lf);
            break;
        }
    }
    return s;
}

struct TWorstCase {
    const char* Name;
    std::string Bytes;
};

std::vector<TWorstCase> WorstCases()
{
    const std::string w = std::to_string(LayerW - 1), h = std::to_string(LayerH - 1);
    return {
        {"fill_alternating", Cmd("I 255 0 0 1") + Cmd("F 0 0") + Cmd("I 0 255 0 1") + Cmd("F 0 0")},
        {"scroll_full", Cmd("S 0 0 " + w + " " + h + " 1 1") + Cmd("S 0 0 " + w + " " + h + " -1 -1")},
        {"huge_pen_line",
         Cmd("I 0 0 255 2147483647") + Cmd("L -2147483648 -2147483648 2147483647 2147483647")
             + Cmd("I 255 0 0 2147483647") + Cmd("L 2147483647 -2147483648 -2147483648 2147483647")},
        {"huge_pen_arc",
         Cmd("I 0 0 255 2147483647") + Cmd("A -2147483648 -2147483648 2147483647 2147483647 10 200")
             + Cmd("I 255 0 0 2000") + Cmd("A 0 0 " + w + " " + h + " 350 340")},
        {"huge_thin_line", Cmd("I 0 255 0 1") + Cmd("L -2147483648 -2000000000 2147483647 2000000000")},
    };
}

void BM_GfxMix(benchmark::State& State)
{
    const std::string stream = MixStream();
    TBench b;
    for (auto _ : State)
        b.Feed(stream);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_GfxMix)->Unit(benchmark::kMillisecond);

void BM_GfxWorst(benchmark::State& State)
{
    const TWorstCase c = WorstCases()[static_cast<size_t>(State.range(0))];
    State.SetLabel(c.Name);
    TBench b;
    for (auto _ : State)
        b.Feed(c.Bytes);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(c.Bytes.size()));
}
BENCHMARK(BM_GfxWorst)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

using TClockType = std::chrono::steady_clock;

double SecondsSince(TClockType::time_point Start)
{
    return std::chrono::duration<double>(TClockType::now() - Start).count();
}

// The headline figures, measured directly. The costliest byte of a command is
// its CR, which executes it; per worst case the mean cost of that byte is
// taken, and the largest over all worst cases is the figure.
void PrintFigures()
{
    {
        const std::string stream = MixStream();
        TBench b;
        b.Feed(stream);
        size_t bytes = 0;
        const auto start = TClockType::now();
        while (SecondsSince(start) < 1.0) {
            b.Feed(stream);
            bytes += stream.size();
        }
        std::printf("FIGURE gfx_mix %.2f MB/s\n", static_cast<double>(bytes) / SecondsSince(start) / 1e6);
    }
    double worstMean = 0, worstSeen = 0;
    for (const TWorstCase& c : WorstCases()) {
        TBench b;
        std::vector<double> perByte(c.Bytes.size(), 0);
        int rounds = 0;
        double seen = 0;
        const auto start = TClockType::now();
        while (SecondsSince(start) < 0.3 || rounds < 10) {
            for (size_t i = 0; i < c.Bytes.size(); ++i) {
                const auto t = TClockType::now();
                benchmark::DoNotOptimize(b.Term.GfxInterpret(static_cast<uint8_t>(c.Bytes[i])));
                const double ms = std::chrono::duration<double, std::milli>(TClockType::now() - t).count();
                perByte[i] += ms;
                seen = std::max(seen, ms);
            }
            ++rounds;
        }
        const double mean = *std::max_element(perByte.begin(), perByte.end()) / rounds;
        std::printf("worst case %-18s costliest byte %.3f ms mean, %.3f ms at most\n", c.Name, mean, seen);
        worstMean = std::max(worstMean, mean);
        worstSeen = std::max(worstSeen, seen);
    }
    std::printf("layer %d x %d, largest single byte seen %.3f ms\n", LayerW, LayerH, worstSeen);
    std::printf("FIGURE gfx_worst_byte_ms %.3f ms\n", worstMean);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    MeasureDefaultLayer();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintFigures();
    return 0;
}
