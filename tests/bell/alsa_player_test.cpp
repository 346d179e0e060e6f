#include "bell/bell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// ALSA's "file" PCM writes every sample it is given to a file (its slave is
// the "null" device), so playback is real without a sound card.
class PlayToneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Path = fs::temp_directory_path() / ("kolvane_bell_" + std::to_string(getpid()) + "_" + info->name() + ".raw");
        fs::remove(Path);
    }
    void TearDown() override { fs::remove(Path); }

    std::string FileDevice() const { return "file:'" + Path.string() + "',raw"; }

    std::vector<uint8_t> Captured() const
    {
        std::ifstream in(Path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path Path;
};

TEST_F(PlayToneTest, DeviceReceivesTheSynthesizedSamples)
{
    const struct {
        int32_t Freq, DurationMs, Volume;
        bool Chopped;
    } cases[] = {{420, 102, 100, true}, {420, 250, 50, false}, {-10, -30, -250, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(PlayTone(c.Freq, c.DurationMs, c.Volume, c.Chopped, FileDevice()));
        std::vector<uint8_t> expected;
        for (const auto& w : SynthesizeTone(c.Freq, c.DurationMs, c.Volume, c.Chopped))
            expected.insert(expected.end(), w.begin(), w.end());
        EXPECT_EQ(Captured(), expected) << c.Freq << " " << c.DurationMs << " " << c.Volume;
    }
}

TEST_F(PlayToneTest, MissingDeviceIsReported)
{
    EXPECT_FALSE(PlayTone(420, 102, 100, true, "kolvane_no_such_pcm_device"));
}

} // namespace
