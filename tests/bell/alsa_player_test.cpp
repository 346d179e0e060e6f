#include "bell/bell.h"

#include "support/file_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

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
        const std::string bytes = FileText(Path);
        return {bytes.begin(), bytes.end()};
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
        ASSERT_TRUE(TAlsaPlayer(FileDevice()).PlayTone(c.Freq, c.DurationMs, c.Volume, c.Chopped));
        std::vector<uint8_t> expected;
        for (const auto& w : SynthesizeTone(c.Freq, c.DurationMs, c.Volume, c.Chopped))
            expected.insert(expected.end(), w.begin(), w.end());
        EXPECT_EQ(Captured(), expected) << c.Freq << " " << c.DurationMs << " " << c.Volume;
    }
}

// Everything written to standard error, by any layer, while Action runs.
std::string StderrOf(const std::function<void()>& Action)
{
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    if (capture == nullptr)
        return "cannot capture standard error";
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    Action();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(capture);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, capture)) > 0)
        text.append(buf, n);
    std::fclose(capture);
    return text;
}

// A bell that cannot sound is reported by the result alone: libasound's own
// handler would print its "ALSA lib ..." lines on every bell. A device that
// opens but cannot take the samples still counts as played.
TEST_F(PlayToneTest, FailuresPrintNothing)
{
    const struct {
        std::string Device;
        bool Played;
    } cases[] = {
        {"kolvane_no_such_pcm_device", false},
        {"hw:99,0", false},  // no such card
        {"file:'" + (Path / "no_such_folder" / "tone.raw").string() + "',raw", true},
    };
    for (const auto& c : cases) {
        bool played = !c.Played;
        EXPECT_EQ(StderrOf([&] { played = TAlsaPlayer(c.Device).PlayTone(420, 102, 100, true); }), "") << c.Device;
        EXPECT_EQ(played, c.Played) << c.Device;
    }
}

} // namespace
