/*
 * Checks the 8-bit tone synthesis, whose output is a list of sample buffers centred on 128: buffer
 * sizes, peak levels, on/off chopping, fades, silence padding and argument bounds. WriteSizes
 * looks only at how samples are split into writes, and Joined concatenates them so the waveform
 * can be checked as one run regardless of buffering.
 */
#include "bell/bell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

using TWrites = std::vector<std::vector<uint8_t>>;

std::vector<size_t> WriteSizes(const TWrites& Writes)
{
    std::vector<size_t> sizes;
    for (const auto& w : Writes)
        sizes.push_back(w.size());
    return sizes;
}

std::vector<uint8_t> Joined(const TWrites& Writes)
{
    std::vector<uint8_t> all;
    for (const auto& w : Writes)
        all.insert(all.end(), w.begin(), w.end());
    return all;
}

// Compares samples [From, To) with an ideal sine of Freq Hz and peak Volume.
// The table has one entry per degree, so a few units of error are expected.
void ExpectSine(const std::vector<uint8_t>& S, double Freq, double Volume, size_t From, size_t To)
{
    // Each sample k is held to 128 + Volume·sin(2π·Freq·k/kToneRate) within 3 units, so callers
    // pass ranges that skip the faded start and end.
    for (size_t k = From; k < To; ++k) {
        const double ideal = 128.0 + Volume * std::sin(2.0 * std::numbers::pi * Freq * static_cast<double>(k) / kToneRate);
        ASSERT_NEAR(S[k], ideal, 3.0) << "sample " << k;
    }
}

// 102 ms at 48 samples per millisecond (210 ms gives 10080 samples below) is 4896 samples in one
// write; chopping silences every odd 120-sample block, such as samples 120 to 239, and volume 100
// swings 100 either side of 128, so the extremes are 28 and 228.
TEST(SynthesizeTone, BellIsOneChoppedWriteWithSoftStart)
{
    const TWrites writes = SynthesizeTone(420, 102, 100, true);
    ASSERT_EQ(WriteSizes(writes), std::vector<size_t>{4896});
    const auto& s = writes[0];
    EXPECT_EQ(s[0], 128);
    for (size_t k = 0; k < s.size(); ++k) {
        if ((k / 120) % 2 == 1) {
            ASSERT_EQ(s[k], 128) << "gated-off sample " << k;
        }
    }
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), 28);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 228);
}

TEST(SynthesizeTone, VolumeIsThePeakDeviation)
{
    // The peak swing equals the volume: 50 gives 128±50, so 78 to 178; 1 gives 127 to 129; 0
    // leaves every sample at 128.
    const struct {
        int32_t Volume;
        uint8_t Min, Max;
    } cases[] = {{100, 28, 228}, {50, 78, 178}, {1, 127, 129}, {0, 128, 128}};
    for (const auto& c : cases) {
        const auto s = Joined(SynthesizeTone(420, 250, c.Volume, false));
        EXPECT_EQ(*std::min_element(s.begin(), s.end()), c.Min) << "volume " << c.Volume;
        EXPECT_EQ(*std::max_element(s.begin(), s.end()), c.Max) << "volume " << c.Volume;
    }
}

// 250 ms is 12000 samples, split into a full 9600-sample buffer and 2400 more; the first and last
// 480 samples are faded, so the sine check skips them and the last sample is back at 128.
TEST(SynthesizeTone, LongToneIsSplitIntoBuffers)
{
    const TWrites writes = SynthesizeTone(420, 250, 100, false);
    ASSERT_EQ(WriteSizes(writes), (std::vector<size_t>{9600, 2400}));
    const auto s = Joined(writes);
    ExpectSine(s, 420, 100, 480, s.size() - 480);
    EXPECT_EQ(s.back(), 128); // faded out
}

TEST(SynthesizeTone, ShortRestIsPaddedWithSilence)
{
    // 210 ms = 10080 samples: the second buffer holds 480 tone samples.
    const TWrites writes = SynthesizeTone(420, 210, 100, false);
    // The 480 leftover tone samples still arrive in a 2400-sample buffer, the rest of it silence.
    ASSERT_EQ(WriteSizes(writes), (std::vector<size_t>{9600, 2400}));
    for (size_t k = 480; k < 2400; ++k)
        ASSERT_EQ(writes[1][k], 128) << "padding sample " << k;
}

TEST(SynthesizeTone, ArgumentsAreClampedToTheirBounds)
{
    // Freq 10 -> 20 Hz, 30 ms -> 50 ms, volume 250 -> 100: exactly one period.
    const TWrites writes = SynthesizeTone(10, 30, 250, false);
    ASSERT_EQ(WriteSizes(writes), std::vector<size_t>{2400});
    EXPECT_EQ(writes[0], Joined(SynthesizeTone(20, 50, 100, false)));
    // At 20 Hz one period is 48000/20 = 2400 samples, so sample 600 is a quarter period in
    // (128+100) and sample 1800 three quarters in (128−100).
    ExpectSine(writes[0], 20, 100, 480, 2400 - 480);
    EXPECT_EQ(writes[0][600], 228);  // crest a quarter period in
    EXPECT_EQ(writes[0][1800], 28);  // trough
}

// Negative values act as their magnitudes; even INT32_MIN, whose magnitude does not fit in int32,
// maps to the same bound as INT32_MAX (kToneMaxFreq, kToneMaxMs or volume 100), in both plain and
// chopped modes.
TEST(SynthesizeTone, ArgumentsCountAsTheirMagnitudes)
{
    const struct {
        int32_t Freq, DurationMs, Volume;
        int32_t SameFreq, SameDurationMs, SameVolume;
    } cases[] = {
        {-420, -102, -100, 420, 102, 100},
        {-10, -30, -250, 20, 50, 100},
        // Extremes: no overflow, and a huge frequency or duration is bounded.
        {INT32_MIN, 102, 100, kToneMaxFreq, 102, 100},
        {INT32_MAX, 102, 100, kToneMaxFreq, 102, 100},
        {420, INT32_MAX, 100, 420, kToneMaxMs, 100},
        {420, INT32_MIN, 100, 420, kToneMaxMs, 100},
        {420, 102, INT32_MIN, 420, 102, 100},
        {420, 102, INT32_MAX, 420, 102, 100},
    };
    for (const auto& c : cases) {
        for (const bool chopped : {false, true}) {
            EXPECT_EQ(SynthesizeTone(c.Freq, c.DurationMs, c.Volume, chopped),
                      SynthesizeTone(c.SameFreq, c.SameDurationMs, c.SameVolume, chopped))
                << c.Freq << " " << c.DurationMs << " " << c.Volume << " chopped " << chopped;
        }
    }
    // At the longest duration the joined output is exactly kToneMaxMs times the samples per
    // millisecond, with no padding added.
    EXPECT_EQ(Joined(SynthesizeTone(420, kToneMaxMs, 100, false)).size(),
              static_cast<size_t>(kToneMaxMs) * (kToneRate / 1000));
}

} // namespace
