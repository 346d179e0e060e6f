/*
 * Exercises small shared types: a byte string capped at 255, the data-parity-stop text, BGR/RGB
 * colour conversion and the black/white swap, signed tick arithmetic, ring occupancy, and an error
 * mailbox posted to on one thread and taken on another. The mailbox tests also check that a taken
 * report is never mixed from two posts and that a set reporter hears of each post on the posting
 * thread.
 */
#include "common/byte_ring.h"
#include "common/error_mailbox.h"
#include "common/palette.h"
#include "common/port_settings.h"
#include "common/short_bytes.h"
#include "common/tick.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(TShortBytes, HoldsAtMost255Bytes)
{
    // Building from 300 bytes truncates to 255, and Append on a full string returns false instead
    // of growing.
    TShortBytes s(std::string(300, 'x'));
    EXPECT_EQ(s.Length(), 255);
    EXPECT_FALSE(s.Append('y'));
    TShortBytes t;
    EXPECT_TRUE(t.Empty());
    // A zero byte is appended and counted like any other.
    EXPECT_TRUE(t.Append(0));
    EXPECT_EQ(t.Length(), 1);
    EXPECT_EQ(TShortBytes("ab"), TShortBytes(std::string_view("ab")));
}

TEST(MakeLineFormat, BuildsTheFiveCharacterText)
{
    // Parity 0, 1 and 2 give N, O and E; an unknown parity 7 leaves the letter out, and a data-bit
    // count of 12345 shows the text cut to five characters.
    EXPECT_EQ(MakeLineFormat(8, 0, 1), "8-N-1");
    EXPECT_EQ(MakeLineFormat(7, 2, 2), "7-E-2");
    EXPECT_EQ(MakeLineFormat(8, 1, 2), "8-O-2");
    EXPECT_EQ(MakeLineFormat(9, 0, 1), "9-N-1");
    EXPECT_EQ(MakeLineFormat(8, 7, 1), "8--1");
    EXPECT_EQ(MakeLineFormat(12345, 0, 1), "12345");
}

TEST(Palette, ConvertsBetweenBgrAndRgb)
{
    // TColor keeps red in the low byte; ColorToRgb reorders to 0xAARRGGBB with alpha forced to FF,
    // and RgbToColor drops alpha and reorders back, so 0xFF123456 gives 0x563412.
    EXPECT_EQ(ColorToRgb(0x0000FF), 0xFFFF0000u); // bright red
    EXPECT_EQ(ColorToRgb(0xFF0000), 0xFF0000FFu); // bright blue
    EXPECT_EQ(ColorToRgb(-1), 0xFFFFFFFFu);
    EXPECT_EQ(RgbToColor(0xFF123456), 0x563412);
}

// $FFFFFF minus the value, wrapping in 32 bits for every value the files
// accept, and its own inverse; only entries 0 and 15 change.
TEST(Palette, SwapBlackAndWhiteWrapsIn32Bits)
{
    // For example INT32_MAX: 0xFFFFFF − 0x7FFFFFFF wraps to 0x81000000, and 0xFFFFFF − (−1) is
    // 0x1000000.
    const struct {
        TColor configured, swapped;
    } cases[] = {
        {0x000000, 0xFFFFFF},
        {0xFFFFFF, 0x000000},
        {0x102030, 0xEFDFCF},
        {-1, 0x1000000},
        {0x1000000, -1},
        {INT32_MIN, static_cast<TColor>(0x80FFFFFFu)},
        {INT32_MAX, static_cast<TColor>(0x81000000u)},
        {static_cast<TColor>(0x80FFFFFFu), INT32_MIN},
    };
    for (const auto& c : cases) {
        // Starting from the default palette shows that entries 1 to 14 stay; swapping a second
        // time must restore the configured value.
        TPalette16 p = DefaultPalette;
        p[0] = c.configured;
        p[15] = c.configured;
        SwapBlackAndWhite(p);
        EXPECT_EQ(p[0], c.swapped) << c.configured;
        EXPECT_EQ(p[15], c.swapped) << c.configured;
        for (int i = 1; i < 15; ++i)
            EXPECT_EQ(p[i], DefaultPalette[i]) << i;
        SwapBlackAndWhite(p);
        EXPECT_EQ(p[0], c.configured);
        EXPECT_EQ(p[15], c.configured);
    }
}

TEST(Tick, ElapsedIsSignedAndMonotonic)
{
    TTick now = NowTick();
    // ElapsedMs of a tick 1000 ms in the future is negative rather than a huge unsigned count.
    EXPECT_GE(ElapsedMs(now), 0);
    EXPECT_LT(ElapsedMs(now + 1000), 0);
}

TEST(TByteRing, CountsWaitingBytesAcrossTheWrap)
{
    TByteRing<8> ring;
    // With Head 2 and Tail 6 in an 8-slot ring, 4 bytes are waiting.
    ring.Head = 2;
    ring.Tail = 6;
    EXPECT_EQ(ring.Waiting(), 4);
    EXPECT_FALSE(ring.IsEmpty());
}

TEST(TErrorMailbox, LaterCodeReplacesPendingAndTakeEmpties)
{
    TErrorMailbox box;
    // Posts do not queue: code 25 replaces 21 along with its text and data, and after Take the box
    // reads code 0.
    box.Post(21, "/dev/ttyUSB0");
    box.Post(25, "/dev/ttyACM0", {5, 0, 0, 0});
    TErrorReport r = box.Take();
    EXPECT_EQ(r.ErrCode, 25);
    EXPECT_EQ(r.ErrText, "/dev/ttyACM0");
    EXPECT_EQ(r.ErrData[0], 5);
    EXPECT_EQ(box.Take().ErrCode, 0);
}

TEST(TErrorMailbox, PostsFromAnotherThreadArriveWhole)
{
    TErrorMailbox box;
    std::thread poster([&] {
        for (int i = 1; i <= 1000; ++i)
            box.Post(i, std::to_string(i), {i, 0, 0, 0});
    });
    // Codes are posted in rising order, so the loop ends once code 1000 is taken; every report
    // taken must carry the text and data of its own code.
    for (int seen = 0; seen < 1000;) {
        TErrorReport r = box.Take();
        if (r.ErrCode != 0) {
            EXPECT_EQ(r.ErrText, std::to_string(r.ErrCode));
            EXPECT_EQ(r.ErrData[0], r.ErrCode);
            seen = r.ErrCode;
        }
    }
    poster.join();
}

// The reporter waits for posts: it is told of each one on the poster's
// thread, and no more once it has been unset.
TEST(TErrorMailbox, TellsItsReporterOfEveryPostUntilUnset)
{
    struct TRecordingReporter final : TErrorReporter {
        std::vector<std::thread::id> Told; // the thread of each call
        void ErrorPosted() override { Told.push_back(std::this_thread::get_id()); }
    } reporter;
    TErrorMailbox box;
    // Posted before any reporter is set, so it is not counted; the 100 later posts each call
    // ErrorPosted on the poster thread.
    box.Post(3);
    box.SetReporter(&reporter);
    std::thread poster([&] {
        for (int i = 1; i <= 100; ++i)
            box.Post(i);
    });
    const std::thread::id posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(reporter.Told, std::vector<std::thread::id>(100, posterId));
    box.SetReporter(nullptr);
    // After unsetting, the post still replaces the pending code and can be taken, but the reporter
    // hears nothing.
    box.Post(7);
    EXPECT_EQ(reporter.Told.size(), 100u);
    EXPECT_EQ(box.Take().ErrCode, 7);
}

} // namespace
