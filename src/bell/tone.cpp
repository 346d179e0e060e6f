#include "bell/bell.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int64_t kAttackSamples = 480;   // 10 ms fade-in and fade-out against clicks
constexpr int64_t kChopSamples = 120;     // 2.5 ms on, 2.5 ms off
constexpr int64_t kDegrees = 360;
constexpr uint8_t kMidpoint = 128;

// |V| in 64 bits, so that the smallest 32-bit integer has one.
int64_t Magnitude(int32_t V)
{
    return V < 0 ? -static_cast<int64_t>(V) : static_cast<int64_t>(V);
}

} // namespace

std::vector<std::vector<uint8_t>> SynthesizeTone(int32_t Freq, int32_t DurationMs, int32_t Volume, bool Chopped)
{
    const int64_t freq = std::clamp<int64_t>(Magnitude(Freq), kToneMinFreq, kToneMaxFreq);
    const int64_t durationMs = std::clamp<int64_t>(Magnitude(DurationMs), kToneMinMs, kToneMaxMs);
    const int64_t volume = std::min<int64_t>(Magnitude(Volume), kToneMaxVolume);

    std::array<int64_t, kDegrees> table{};
    for (int64_t i = 0; i < kDegrees; ++i)
        table[i] = std::lround(std::sin(std::numbers::pi * static_cast<double>(i) / 180.0) * static_cast<double>(volume));

    // The phase advances freq * 360 / kToneRate table steps per sample; acc
    // carries the remainder, kept in (-kToneRate, 0] after each sample.
    const int64_t phaseStep = freq * kDegrees;
    int64_t n = durationMs * (kToneRate / 1000); // samples still to synthesise
    int64_t k = 0;                               // samples produced
    int64_t j = 0;                               // table index
    int64_t acc = 0;

    std::vector<std::vector<uint8_t>> writes;
    while (n > 0) {
        std::vector<uint8_t> buffer(kToneBufferSamples, kMidpoint);
        int64_t toneSlots = 0;
        for (auto& sample : buffer) {
            if (n > 0) {
                int64_t v = table[j];
                if (k < kAttackSamples)
                    v = k * table[j] / kAttackSamples;
                else if (n < kAttackSamples)
                    v = n * table[j] / kAttackSamples;
                const bool gatedOff = Chopped && (k / kChopSamples) % 2 == 1;
                sample = gatedOff ? kMidpoint : static_cast<uint8_t>(kMidpoint + v);
                ++toneSlots;
            }
            acc += phaseStep;
            if (acc > 0) {
                const int64_t steps = (acc + kToneRate - 1) / kToneRate;
                acc -= steps * kToneRate;
                j += steps;
            }
            j %= kDegrees;
            ++k;
            --n;
        }
        buffer.resize(static_cast<size_t>(std::max<int64_t>(toneSlots, kToneMinWriteSamples)));
        writes.push_back(std::move(buffer));
    }
    return writes;
}
