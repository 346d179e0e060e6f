/*
 * Tests that locate a palette file beside the executable and load its sixteen entries into a
 * palette. Every load starts from a palette set by the fixture, so the outcome of each file can be
 * told apart. A missing file leaves the palette unchanged and returns false. A good file replaces
 * the palette and also returns false. A bad file returns true and changes nothing, whatever its
 * lines and the swap flag.
 */
#include "window/palette_file.h"

#include "window/temp_file_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The fixture's Path is the file each test writes with Write and then loads.
class PaletteFile : public TTempFileTest {
protected:
    PaletteFile() : TTempFileTest("kolvane_palette", "kolvane.pal") {}

    // Loads into a palette that is neither all zero nor the default (the
    // one the configuration gave), so a file that is read, one that is
    // ignored and one that fails all look different.
    bool Load(bool Swap = false)
    {
        // Resetting before each load lets a loop reuse the fixture: one case's result never
        // carries over into the next.
        Palette = kConfigured;
        return LoadPaletteFile(Path, Swap, Palette);
    }
    static constexpr TPalette16 kConfigured = {0x123456, 0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F,
                                              0x101112, 0x131415, 0x161718, 0x191A1B, 0x1C1D1E, 0x1F2021,
                                              0x222324, 0x252627, 0x28292A, 0x2B2C2D};

    // With the default "\n", each entry takes exactly 8 bytes: the "$", six digits and the
    // newline. The offsets in the tests (substr(8), insert(8), resize(15 * 8)) depend on that.
    static std::string DefaultLines(const char* Separator = "\n")
    {
        std::string text;
        for (TColor c : DefaultPalette) {
            char line[16];
            std::snprintf(line, sizeof line, "$%06X", static_cast<unsigned>(c));
            text += line;
            text += Separator;
        }
        return text;
    }

    TPalette16 Palette{};
};

TEST(PaletteFilePath, ReplacesTheExtensionOfTheFileName)
{
    struct Case {
        const char* exe;
        const char* pal;
    };
    const Case cases[] = {
        {"/opt/app/termx", "/opt/app/termx.pal"},
        {"/opt/app/termx.bin", "/opt/app/termx.pal"},
        {"/opt/app/term.x.bin", "/opt/app/term.x.pal"},
        {"/opt/app.d/termx", "/opt/app.d/termx.pal"},
        {"/opt/app/.termx", "/opt/app/.termx.pal"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteFilePath(c.exe), c.pal) << c.exe;
    // A bare file name is resolved against the current working directory, not left relative.
    EXPECT_EQ(PaletteFilePath("termx.bin"), (fs::current_path() / "termx.pal").string());
}

TEST_F(PaletteFile, NoFileLeavesThePaletteAlone)
{
    EXPECT_FALSE(Load());
    EXPECT_EQ(Palette, kConfigured);
}

TEST_F(PaletteFile, ValidFiles)
{
    TPalette16 decimalBrightRed = DefaultPalette;
    std::string decimal = DefaultLines();
    // "255" is the decimal form of the replaced 0x0000FF, so the expected palette is the default
    // one.
    decimal.replace(decimal.find("$0000FF"), 7, "255");

    TPalette16 mixed = DefaultPalette;
    mixed[0] = -1;
    mixed[1] = 0x1000000;
    mixed[2] = 5;
    mixed[3] = 15;
    mixed[4] = 0xAB;
    std::string mixedText = DefaultLines();
    // 5 * 8 bytes are the first five entry lines. Their replacements show a stored value of -1 and
    // one above 24 bits ($1000000). They also show %101 read as 5, &17 as 15 and "0XaB" as 0xAB.
    mixedText.replace(0, 5 * 8, "$FFFFFFFF\n$1000000\n%101\n&17\n0XaB\n");

    TPalette16 commented = DefaultPalette;
    commented[0] = 0x10;

    struct Case {
        const char* name;
        std::string text;
        TPalette16 expected;
    };
    const Case cases[] = {
        {"hex lines", DefaultLines(), DefaultPalette},
        {"CR LF ends", DefaultLines("\r\n"), DefaultPalette},
        {"lone CR ends", DefaultLines("\r"), DefaultPalette},
        {"decimal", decimal, decimalBrightRed},
        {"every number form, stored unmasked", mixedText, mixed},
        {"comment after a space", "16 sixteen, the rest ignored\n" + DefaultLines().substr(8), commented},
        {"text after a BS", std::string("16\bjunk\n") + DefaultLines().substr(8), commented},
        {"leading TAB", "\t16\n" + DefaultLines().substr(8), commented},
        {"one blank line before each entry", "\n" + DefaultLines("\n\n"), DefaultPalette},
        {"20 entries: the first 16 count", DefaultLines() + "1\n2\n3\ngarbage\n", DefaultPalette},
    };
    for (const Case& c : cases) {
        Write(c.text);
        // False here means no error, for a valid file just as for a missing one.
        EXPECT_FALSE(Load()) << c.name;
        EXPECT_EQ(Palette, c.expected) << c.name;
    }
}

// A file that fails to load changes nothing: not even the entries read
// before the bad one are kept (the swap is not applied either).
TEST_F(PaletteFile, BadFilesChangeNothingAndTheMessageNamesTheFile)
{
    std::string leadingSpace = DefaultLines();
    // Position 8 is the start of the second line. A leading space is rejected there, though a
    // leading TAB is accepted among the valid files.
    leadingSpace.insert(8, " ");
    std::string trailingTab = DefaultLines();
    // Position 7 sits between the first number and its newline.
    trailingTab.insert(7, "\t");
    std::string twoBlanks = DefaultLines();
    // One blank line before an entry is allowed; two in a row fail.
    twoBlanks.insert(8, "\n\n");
    std::string fifteen = DefaultLines();
    fifteen.resize(15 * 8);

    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"leading space", leadingSpace},
        {"TAB after the number", trailingTab},
        {"two blank lines", twoBlanks},
        {"15 entries", fifteen},
        {"a word", "green\n" + DefaultLines().substr(8)},
        {"too large", "$100000000\n" + DefaultLines().substr(8)},
        {"decimal out of range", "2147483648\n" + DefaultLines().substr(8)},
        {"binary bytes", std::string("\0\xff\x01", 3)},
    };
    for (const Case& c : cases) {
        Write(c.text);
        // Swap is requested, so the check below also shows it is never applied to a failing file.
        EXPECT_TRUE(Load(true)) << c.name;
        EXPECT_EQ(Palette, kConfigured) << c.name;
    }
    // The message uses "\r" as its line breaks and puts the given path on a line of its own.
    EXPECT_EQ(PaletteFileMessage("/opt/k/kolvane.pal"),
              "\r      Error reading .PAL file:      \r      /opt/k/kolvane.pal      \r\r"
              "      the colours are left as they were      \r");
}

TEST_F(PaletteFile, NotARegularFileFails)
{
    // A directory at the palette path counts as a failing file, not as a missing one.
    fs::create_directories(Path);
    EXPECT_TRUE(Load());
    EXPECT_EQ(Palette, kConfigured);
}

TEST_F(PaletteFile, SwapAppliesOnlyToAValidFile)
{
    Write(DefaultLines());
    EXPECT_FALSE(Load(true));
    // With the default lines, swapping gives entry 0 the value 0xFFFFFF and entry 15 the value
    // 0x000000. Entries in between, such as entry 1, keep their values.
    EXPECT_EQ(Palette[0], 0xFFFFFF);
    EXPECT_EQ(Palette[15], 0x000000);
    EXPECT_EQ(Palette[1], DefaultPalette[1]);

    // Any 32-bit entry swaps, wrapping in 32 bits.
    Write("$80000000\n" + DefaultLines().substr(8, 14 * 8) + "-1\n");
    EXPECT_FALSE(Load(true));
    EXPECT_EQ(Palette[0], static_cast<TColor>(0x80FFFFFFu));
    EXPECT_EQ(Palette[15], 0x1000000);

    Write("junk\n");
    EXPECT_TRUE(Load(true));
    EXPECT_EQ(Palette, kConfigured);
}

} // namespace
