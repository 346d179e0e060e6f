/*
 * Tests the settings file of the program: where its path comes from, the exact 25 lines SaveConfig
 * writes, how LoadConfig reads, clamps or rejects each line, and how a save replaces the file on
 * disk. The fixture tests build on TTempFileTest, whose Dir, Path, Read and Write give each test
 * its own folder and file. A test usually edits one line of SampleLines, writes the text with
 * Write, loads it into a fresh TConfig and compares fields, or saves a config and compares Read
 * with the expected text. The later tests check that a save puts a new file in place of the old
 * one, which keeps the old file's mode only when the user may read and write it, follows links to
 * files, and can keep an unreadable old file as a ".bad" copy.
 */
#include "window/config_file.h"

#include "common/text_convert.h"
#include "support/file_text.h"
#include "window/temp_file_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// An empty XDG_CONFIG_HOME counts as unset, a trailing slash is not doubled, and with neither
// value the path is left relative.
TEST(ConfigFilePath, FromTheEnvironmentValues)
{
    // A null pointer here stands for a variable that is not set at all.
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/cfg", "/home/u", "/tmp/cfg/Kolvane64.cfg"},
        {"/tmp/cfg/", "/home/u", "/tmp/cfg/Kolvane64.cfg"},
        {nullptr, "/home/u", "/home/u/.config/Kolvane64.cfg"},
        {"", "/home/u/", "/home/u/.config/Kolvane64.cfg"},
        {nullptr, nullptr, ".config/Kolvane64.cfg"},
        {"", "", ".config/Kolvane64.cfg"},
    };
    // The streamed inputs name the failing case, printing "(unset)" for a null pointer.
    for (const Case& c : cases)
        EXPECT_EQ(ConfigFilePath(c.xdg, c.home, "Kolvane64"), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

// This changes the real process environment, so HOME is put back afterwards; XDG_CONFIG_HOME is
// left unset whatever it held before.
TEST(ConfigFilePath, ReadsTheProcessEnvironment)
{
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    // With XDG_CONFIG_HOME set, HOME plays no part.
    EXPECT_EQ(ConfigFilePathFromEnvironment("Kolvane64"), "/tmp/cfg/Kolvane64.cfg");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/u", 1);
    // Once XDG_CONFIG_HOME is gone the path falls back to HOME plus ".config".
    EXPECT_EQ(ConfigFilePathFromEnvironment("Kolvane64"), "/home/u/.config/Kolvane64.cfg");
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// The file a default-palette configuration writes, line by line.
std::vector<std::string> SampleLines()
{
    return {"v5",       "/dev/ttyUSB0", "115200",   "7-E-2",    "DejaVu Sans Mono", "14",       "3",
            "1",        "80",           "0x000000", "0x000080", "0x008000",         "0x008080", "0x800000",
            "0x800080", "0x808000",     "0xC0C0C0", "0x808080", "0x0000FF",         "0x00FF00", "0x00FFFF",
            "0xFF0000", "0xFF00FF",     "0xFFFF00", "0xFFFFFF"};
}

// Every line gets its own "\n", the last one too, so the text matches a file that ends in a
// newline.
std::string Joined(const std::vector<std::string>& Lines)
{
    std::string text;
    for (const std::string& l : Lines)
        text += l + "\n";
    return text;
}

// Matches SampleLines: DefaultFg 3 is written as the font colour mark "3" and DimMode 1 as the dim
// mark "1"; the palette keeps its default, which is what SampleLines lists.
TConfig SampleConfig()
{
    TConfig c;
    c.LastPort = "/dev/ttyUSB0";
    c.LastBaud = 115200;
    c.LastFormat = "7-E-2";
    c.FontName = "DejaVu Sans Mono";
    c.FontSize = 14;
    c.DefaultFg = 3;
    c.DimMode = 1;
    c.BellVolume = 80;
    return c;
}

class ConfigFile : public TTempFileTest {
protected:
    // The temporary folder is made from "kolvane_config" and Path names "Kolvane64.cfg" inside it.
    ConfigFile() : TTempFileTest("kolvane_config", "Kolvane64.cfg") {}

    // Entries come in directory order, unsorted, which is enough where only one name is expected;
    // the backup test sorts them.
    std::vector<std::string> DirEntries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir))
            names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(ConfigFile, WritesTheExact25Lines)
{
    // An empty string means the save worked; otherwise it is the message to show.
    EXPECT_EQ(SaveConfig(Path, SampleConfig()), "");
    EXPECT_EQ(Read(), Joined(SampleLines()));
    // Only the settings file is left: no temporary file remains after the save.
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"Kolvane64.cfg"});
}

TEST_F(ConfigFile, LoadsWhatItWrote)
{
    TConfig saved = SampleConfig();
    // Values outside 24 bits, -1 and 0x1000000, must come back unchanged after a save and load.
    saved.Palette[3] = -1;
    saved.Palette[4] = 0x1000000;
    ASSERT_EQ(SaveConfig(Path, saved), "");
    TConfig loaded;
    ASSERT_TRUE(LoadConfig(Path, loaded));
    EXPECT_EQ(loaded.LastPort, saved.LastPort);
    EXPECT_EQ(loaded.LastBaud, saved.LastBaud);
    EXPECT_EQ(loaded.LastFormat, saved.LastFormat);
    EXPECT_EQ(loaded.FontName, saved.FontName);
    EXPECT_EQ(loaded.FontSize, saved.FontSize);
    EXPECT_EQ(loaded.DefaultFg, 3);
    // The loaded marks mirror the settings they came from: mark 3 for DefaultFg 3, mark 1 for
    // DimMode 1.
    EXPECT_EQ(loaded.FontColourMark, 3);
    EXPECT_FALSE(loaded.SwapBlackWhite);
    EXPECT_EQ(loaded.DimMode, 1);
    EXPECT_EQ(loaded.DimMark, 1);
    EXPECT_EQ(loaded.BellVolume, 80);
    EXPECT_EQ(loaded.Palette, saved.Palette);
}

// Swapping is stored as font colour mark 8; in memory entries 0 and 15 are swapped, in the file
// they are written in their configured order.
TEST_F(ConfigFile, SwappedBlackAndWhiteRoundTrip)
{
    TConfig saved = SampleConfig();
    saved.SwapBlackWhite = true;
    saved.Palette[0] = 0xFFFFFF; // in use: swapped
    saved.Palette[15] = 0x000000;
    ASSERT_EQ(SaveConfig(Path, saved), "");
    std::vector<std::string> lines = SampleLines();
    lines[6] = "8";
    EXPECT_EQ(Read(), Joined(lines)); // the file holds the configured colours

    TConfig loaded;
    ASSERT_TRUE(LoadConfig(Path, loaded));
    EXPECT_TRUE(loaded.SwapBlackWhite);
    EXPECT_EQ(loaded.FontColourMark, 8);
    // Mark 8 leaves the default foreground at 7.
    EXPECT_EQ(loaded.DefaultFg, 7);
    EXPECT_EQ(loaded.Palette[0], 0xFFFFFF);
    EXPECT_EQ(loaded.Palette[15], 0x000000);
}

// The number conversion takes any 32-bit value, $80000000 too: swapped on
// load and back on save without leaving 32 bits.
TEST_F(ConfigFile, SwappedExtremeColoursRoundTrip)
{
    std::vector<std::string> lines = SampleLines();
    lines[6] = "8";
    lines[9] = "$80000000";
    lines[24] = "0x7FFFFFFF";
    Write(Joined(lines));
    TConfig loaded;
    ASSERT_TRUE(LoadConfig(Path, loaded));
    EXPECT_EQ(loaded.Palette[0], static_cast<TColor>(0x80FFFFFFu));
    EXPECT_EQ(loaded.Palette[15], static_cast<TColor>(0x81000000u));

    ASSERT_EQ(SaveConfig(Path, loaded), "");
    // The "$" form that was read is written back in the "0x" form.
    lines[9] = "0x80000000";
    lines[24] = "0x7FFFFFFF";
    EXPECT_EQ(Read(), Joined(lines));
}

TEST_F(ConfigFile, VersionLineMustBeExact)
{
    // Case, blanks, an older number, an empty line and a longer number are all rejected.
    for (const char* version : {"V5", "v4", "v5 ", " v5", "", "v55"}) {
        std::vector<std::string> lines = SampleLines();
        lines[0] = version;
        Write(Joined(lines));
        TConfig c;
        EXPECT_FALSE(LoadConfig(Path, c)) << '"' << version << '"';
        // A rejected version line leaves every field at its default: nothing after it is read.
        EXPECT_EQ(c.LastPort, "") << version;
        EXPECT_EQ(c.LastBaud, 0) << version;
    }
    // substr(3) drops the "v5\n" of the joined text, so only the first line ends in CR LF.
    Write("v5\r\n" + Joined(SampleLines()).substr(3)); // CR LF ends the line
    TConfig c;
    EXPECT_TRUE(LoadConfig(Path, c));
}

TEST_F(ConfigFile, MissingOrUnreadableFile)
{
    TConfig c;
    EXPECT_FALSE(LoadConfig(Path, c));
    fs::create_directories(Path);
    // A folder at the path fails like a missing file.
    EXPECT_FALSE(LoadConfig(Path, c));
    // A failed load leaves the default font name in place.
    EXPECT_EQ(c.FontName, "Monospace");
}

TEST_F(ConfigFile, FailingLineKeepsTheValuesBeforeIt)
{
    // Cut after line 11: entries 0 and 1 read, entry 2 is an empty line.
    std::vector<std::string> lines = SampleLines();
    // Keeps indexes 0 to 10: the nine setting lines and palette entries 0 and 1.
    lines.resize(11);
    lines[6] = "8";
    lines[9] = "0x111111";
    Write(Joined(lines));
    TConfig c;
    // Filling the palette first shows which entries the load reached: entry 2 keeps 0x222222.
    c.Palette.fill(0x222222);
    EXPECT_FALSE(LoadConfig(Path, c));
    EXPECT_EQ(c.LastPort, "/dev/ttyUSB0");
    EXPECT_EQ(c.FontName, "DejaVu Sans Mono");
    EXPECT_TRUE(c.SwapBlackWhite);
    EXPECT_EQ(c.FontColourMark, 8);
    EXPECT_EQ(c.BellVolume, 80);
    EXPECT_EQ(c.Palette[0], 0x111111); // read, not swapped: the load never finished
    EXPECT_EQ(c.Palette[1], 0x000080);
    EXPECT_EQ(c.Palette[2], 0x222222);

    lines = SampleLines();
    lines[2] = "fast";
    Write(Joined(lines));
    TConfig d;
    EXPECT_FALSE(LoadConfig(Path, d));
    EXPECT_EQ(d.LastPort, "/dev/ttyUSB0");
    EXPECT_EQ(d.LastFormat, "8-N-1");
    EXPECT_EQ(d.FontName, "Monospace");
}

// Each case replaces one line of SampleLines; out-of-range marks are reset and still load, and
// only a line that is not a number fails.
TEST_F(ConfigFile, SettingLines)
{
    struct Case {
        int line; // 0-based
        const char* text;
        bool ok;
        // Built from SampleConfig with the case's fields changed; the switch below compares only
        // those.
        TConfig expected; // only the fields the line sets are compared
    };
    // Copies SampleConfig and applies Set, so each case names only the fields its line changes.
    auto with = [](auto Set) {
        TConfig c = SampleConfig();
        Set(c);
        return c;
    };
    const Case cases[] = {
        {6, "8", true, with([](TConfig& c) { c.FontColourMark = 8; c.SwapBlackWhite = true; c.DefaultFg = 7; })},
        {6, "1", true, with([](TConfig& c) { c.FontColourMark = 1; c.DefaultFg = 1; })},
        {6, "0", true, with([](TConfig& c) { c.FontColourMark.reset(); c.DefaultFg = 7; })},
        {6, "9", true, with([](TConfig& c) { c.FontColourMark.reset(); c.DefaultFg = 7; })},
        {6, "red", false, with([](TConfig& c) { c.FontColourMark.reset(); c.DefaultFg = 7; })},
        {7, "2", true, with([](TConfig& c) { c.DimMark = 2; c.DimMode = 2; })},
        {7, "3", true, with([](TConfig& c) { c.DimMark.reset(); c.DimMode = 0; })},
        {7, "-1", true, with([](TConfig& c) { c.DimMark.reset(); c.DimMode = 0; })},
        {8, "150", true, with([](TConfig& c) { c.BellVolume = 100; })},
        {8, "-5", true, with([](TConfig& c) { c.BellVolume = 0; })},
        {8, " 42 ", true, with([](TConfig& c) { c.BellVolume = 42; })},
        {2, "1234567", true, with([](TConfig& c) { c.LastBaud = 1234567; })},
        {1, "  /dev/ttyS0\t", true, with([](TConfig& c) { c.LastPort = "/dev/ttyS0"; })},
        {3, "8-N-1-extra", true, with([](TConfig& c) { c.LastFormat = "8-N-1"; })},
        // Anything but five characters cannot be a line format.
        {3, "8N1", true, with([](TConfig& c) { c.LastFormat = "8-N-1"; })},
        {3, "", true, with([](TConfig& c) { c.LastFormat = "8-N-1"; })},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = SampleLines();
        lines[c.line] = c.text;
        Write(Joined(lines));
        TConfig got;
        const std::string what = "line " + std::to_string(c.line + 1) + " \"" + c.text + "\"";
        EXPECT_EQ(LoadConfig(Path, got), c.ok) << what;
        // Picks the fields the edited line sets; lines without a case here are not compared.
        switch (c.line) {
        case 1:
            EXPECT_EQ(got.LastPort, c.expected.LastPort) << what;
            break;
        case 2:
            EXPECT_EQ(got.LastBaud, c.expected.LastBaud) << what;
            break;
        case 3:
            EXPECT_EQ(got.LastFormat, c.expected.LastFormat) << what;
            break;
        case 6:
            EXPECT_EQ(got.FontColourMark, c.expected.FontColourMark) << what;
            EXPECT_EQ(got.SwapBlackWhite, c.expected.SwapBlackWhite) << what;
            EXPECT_EQ(got.DefaultFg, c.expected.DefaultFg) << what;
            break;
        case 7:
            EXPECT_EQ(got.DimMark, c.expected.DimMark) << what;
            EXPECT_EQ(got.DimMode, c.expected.DimMode) << what;
            break;
        case 8:
            EXPECT_EQ(got.BellVolume, c.expected.BellVolume) << what;
            break;
        }
    }
}

// Whatever form a hand-edited format line has, the settings that load are
// the settings a save writes and the next start loads again.
TEST_F(ConfigFile, AnyFormatLineLoadsTheSameAfterASave)
{
    // Traced rules: blanks around the line are dropped, the first five bytes are kept, and a
    // result that is not five bytes long or ends in a blank or a control character falls back to
    // "8-N-1".
    struct Case {
        const char* text;
        const char* loaded;
    };
    // "8N1  x" is cut to "8N1  ", ending in blanks, so it falls back; "8N1 x" is five bytes and
    // stays. The cut counts bytes, so the case with a two-byte character keeps only its first
    // byte.
    const Case cases[] = {
        {"7-E-2", "7-E-2"},
        {"  7-E-2\t ", "7-E-2"},
        {"8N1", "8-N-1"},
        {"8N1   ", "8-N-1"},
        {"\t8N1\t\t", "8-N-1"},
        {"7E2", "8-N-1"},
        // The cut to five characters ends in blanks.
        {"8N1  x", "8-N-1"},
        {"8-N- 1", "8-N-1"},
        {"8-N-\t1", "8-N-1"},
        {"8-N-\x01" "1", "8-N-1"},
        {"8N1 x", "8N1 x"},
        // Blanks inside stay.
        {"8 N 1", "8 N 1"},
        {"8\tN\t1", "8\tN\t1"},
        {"7-e-2", "7-e-2"},
        {"X-Y-Z", "X-Y-Z"},
        {"8-N-1-extra", "8-N-1"},
        {"7-E-22", "7-E-2"},
        {"8-N-\xC3\xA9", "8-N-\xC3"},
        {"", "8-N-1"},
        {"     ", "8-N-1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = SampleLines();
        lines[3] = c.text;
        Write(Joined(lines));
        TConfig first;
        const std::string what = std::string("\"") + c.text + "\"";
        ASSERT_TRUE(LoadConfig(Path, first)) << what;
        EXPECT_EQ(first.LastFormat, c.loaded) << what;
        ASSERT_EQ(SaveConfig(Path, first), "") << what;
        TConfig second;
        ASSERT_TRUE(LoadConfig(Path, second)) << what;
        EXPECT_EQ(second.LastFormat, first.LastFormat) << what;
        // A second load and save give the same text again: the text is stable after one save.
        EXPECT_EQ(ConfigFileText(second), ConfigFileText(first)) << what;
    }
}

// A palette line takes "0x" in either case, "$" or decimal, with blanks trimmed; all 32 bits are
// kept, so 0xFFFFFFFF reads as -1, and a word or an empty line fails.
TEST_F(ConfigFile, PaletteLineForms)
{
    struct Case {
        const char* text;
        bool ok;
        TColor value;
    };
    const Case cases[] = {
        {"0x00ff00", true, 0x00FF00}, {"$00FF00", true, 0x00FF00}, {"65280", true, 0x00FF00},
        {" 0x00FF00 ", true, 0x00FF00}, {"0xFFFFFFFF", true, -1}, {"green", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = SampleLines();
        // Index 19 is entry 10 under the index 9 + N layout.
        lines[19] = c.text; // entry 10, bright green
        Write(Joined(lines));
        TConfig got;
        EXPECT_EQ(LoadConfig(Path, got), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got.Palette[10], c.value) << c.text;
        }
    }
}

TEST_F(ConfigFile, DefaultPaletteLines)
{
    // A default TConfig must give exactly 25 lines and nothing after them.
    const std::string text = ConfigFileText(TConfig{});
    TLineReader reader(text);
    std::vector<std::string> lines;
    for (int i = 0; i < 25; ++i)
        lines.push_back(reader.ReadLine());
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(lines[9], "0x000000");
    EXPECT_EQ(lines[10], "0x000080");
    EXPECT_EQ(lines[16], "0xC0C0C0");
}

TEST_F(ConfigFile, CreatesMissingFolders)
{
    // Neither "a" nor "b" exists yet: the save makes both folders.
    const std::string nested = (Dir / "a" / "b" / "Kolvane64.cfg").string();
    EXPECT_EQ(SaveConfig(nested, SampleConfig()), "");
    TConfig got;
    EXPECT_TRUE(LoadConfig(nested, got));
}

TEST_F(ConfigFile, FolderThatCannotBeCreated)
{
    // A plain file where the folder should be makes the folder impossible to create.
    Write("in the folder's place");
    const std::string inside = Path + "/Kolvane64.cfg";
    // The message is built from "\r" and six-space gaps around the text and the path, and names
    // the folder, which is Path itself.
    EXPECT_EQ(SaveConfig(inside, SampleConfig()),
              "\r      Failed to create config directory:      \r      " + Path + "      \r");
    // A failed save leaves the blocking file untouched.
    EXPECT_EQ(Read(), "in the folder's place");
}

TEST_F(ConfigFile, ReplacesTheOldFileWhole)
{
    Write("old settings\n");
    // A second name for the old file shows whether the save wrote into it or put a new file in its
    // place.
    fs::create_hard_link(Path, Dir / "old");
    ASSERT_EQ(SaveConfig(Path, SampleConfig()), "");
    // The old file was never opened for writing: a second name still sees it.
    EXPECT_EQ(FileText(Dir / "old"), "old settings\n");
    EXPECT_EQ(Read(), Joined(SampleLines()));
}

TEST_F(ConfigFile, AFailedWriteLeavesTheOldFile)
{
    Write("old settings\n");
    // A file-size limit stands in for a full disk: writes past 64 bytes fail.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of the signal
    // ending the test process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the handler are restored right after the save, before any assertion can return
    // early.
    const std::string message = SaveConfig(Path, SampleConfig());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message, "\r      Failed to write to config file:      \r      " + Path + "      \r");
    EXPECT_EQ(Read(), "old settings\n");
    // The failed save leaves no temporary file behind.
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"Kolvane64.cfg"});
}

// lstat does not follow a link, so a link's own mode shows; 0 when the file cannot be examined.
mode_t ModeOf(const fs::path& File)
{
    struct stat st {};
    return ::lstat(File.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST_F(ConfigFile, TheNewFileIsReadableAndWritableByTheUser)
{
    // An old mode is kept only when the owner may both read and write; otherwise the new file is
    // 0600, as 0207 shows (write without read).
    struct Case {
        const char* name;
        int oldMode; // -1: no old file
        mode_t expected;
    };
    const Case cases[] = {
        {"no old file", -1, 0600},    {"0644 kept", 0644, 0644},       {"0660 kept", 0660, 0660},
        {"0000 unreadable", 0, 0600}, {"0400 read-only", 0400, 0600}, {"0207 no read", 0207, 0600},
    };
    for (const Case& c : cases) {
        fs::remove(Path);
        if (c.oldMode >= 0) {
            Write("old settings\n");
            ASSERT_EQ(::chmod(Path.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        ASSERT_EQ(SaveConfig(Path, SampleConfig()), "") << c.name;
        EXPECT_TRUE(S_ISREG(ModeOf(Path))) << c.name;
        EXPECT_EQ(ModeOf(Path) & 07777, c.expected) << c.name;
    }

    // A link to a device: the device is left alone, the link replaced by a
    // private file, whatever mode the device has.
    fs::remove(Path);
    // Unlike a link to a file, a link to a device is not followed: the link itself gives way to a
    // regular file.
    fs::create_symlink("/dev/null", Path);
    const mode_t device = ModeOf("/dev/null");
    ASSERT_EQ(SaveConfig(Path, SampleConfig()), "");
    EXPECT_TRUE(S_ISREG(ModeOf(Path)));
    EXPECT_EQ(ModeOf(Path) & 07777, 0600u);
    EXPECT_EQ(Read(), Joined(SampleLines()));
    // The device's mode is compared before and after to show the save never changed it.
    EXPECT_EQ(ModeOf("/dev/null"), device);
}

// The link stays and the file it leads to is written; an existing target keeps its 0640 mode, a
// new one gets 0600.
TEST_F(ConfigFile, ALinkedFileIsReplacedAtItsTarget)
{
    struct Case {
        const char* name;
        fs::path link;   // what Path points at
        fs::path target; // where the file really lives
        bool exists;     // the target is there before the save
    };
    const fs::path dotfiles = Dir / "dotfiles";
    const Case cases[] = {
        {"relative link", "dotfiles/kolvane.cfg", dotfiles / "kolvane.cfg", true},
        {"chain of links", Dir / "second-link", dotfiles / "kolvane.cfg", true},
        {"link to a file not yet made", "dotfiles/new/kolvane.cfg", dotfiles / "new" / "kolvane.cfg", false},
    };
    for (const Case& c : cases) {
        // Every case starts from nothing: the target folder, the second link and Path are removed
        // first.
        fs::remove_all(dotfiles);
        fs::remove(Dir / "second-link");
        fs::remove(Path);
        fs::create_directories(dotfiles);
        if (c.exists) {
            std::ofstream(c.target) << "old settings\n";
            // Owner read and write plus group read make 0640, the mode the save must keep.
            fs::permissions(c.target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        fs::create_symlink(c.link, Path);
        // Made in every case, but only the chain case points Path at it: Path to second-link to
        // dotfiles/kolvane.cfg.
        fs::create_symlink(dotfiles / "kolvane.cfg", Dir / "second-link");

        ASSERT_EQ(SaveConfig(Path, SampleConfig()), "") << c.name;
        EXPECT_TRUE(fs::is_symlink(Path)) << c.name;
        EXPECT_EQ(fs::read_symlink(Path), c.link) << c.name;
        EXPECT_EQ(FileText(c.target), Joined(SampleLines())) << c.name;
        EXPECT_EQ(ModeOf(c.target) & 07777, c.exists ? 0640u : 0600u) << c.name;
        // No temporary file is left beside the target.
        size_t files = 0;
        // Counts regular files beside the target: only the target itself may be there after the
        // save.
        for (const auto& e : fs::directory_iterator(c.target.parent_path()))
            files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1u) << c.name;
        TConfig loaded;
        // Loading through the link must read what the save wrote.
        EXPECT_TRUE(LoadConfig(Path, loaded)) << c.name;
    }
}

TEST_F(ConfigFile, AFileThatDidNotLoadIsKeptBesideTheNewOne)
{
    std::vector<std::string> otherVersion = SampleLines();
    otherVersion[0] = "v4";
    std::vector<std::string> typo = SampleLines();
    // The last character of the baud is a letter, so the number fails.
    typo[2] = "11520O";
    std::vector<std::string> missingLine = SampleLines();
    missingLine.erase(missingLine.begin() + 4); // the font name: the size takes its place
    const std::pair<const char*, std::string> cases[] = {
        {"another version", Joined(otherVersion)},
        {"a typo in a number", Joined(typo)},
        {"a missing line", Joined(missingLine)},
    };
    for (const auto& [name, text] : cases) {
        Write(text);
        // An older ".bad" file is there first, to show the kept copy replaces it.
        std::ofstream(Path + ".bad") << "an older kept file\n";
        TConfig config;
        ASSERT_FALSE(LoadConfig(Path, config)) << name;
        // The third argument asks the save to keep the file that did not load; the config saved is
        // whatever the failed load left.
        ASSERT_EQ(SaveConfig(Path, config, true), "") << name;
        EXPECT_EQ(FileText(Path + ".bad"), text) << name;
        EXPECT_EQ(Read(), ConfigFileText(config)) << name;
        std::vector<std::string> names = DirEntries();
        std::sort(names.begin(), names.end());
        // Exactly two files remain: the new settings and the kept copy.
        EXPECT_EQ(names, (std::vector<std::string>{"Kolvane64.cfg", "Kolvane64.cfg.bad"})) << name;
        fs::remove(Path + ".bad");
    }

    // Nothing there: nothing to keep.
    fs::remove(Path);
    // Without an old file no ".bad" copy is made.
    ASSERT_EQ(SaveConfig(Path, SampleConfig(), true), "");
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"Kolvane64.cfg"});

    // Behind a link the kept file goes beside the real one.
    const fs::path dotfiles = Dir / "dotfiles";
    fs::create_directories(dotfiles);
    std::ofstream(dotfiles / "kolvane.cfg") << "v4\n";
    fs::remove(Path);
    fs::create_symlink(dotfiles / "kolvane.cfg", Path);
    // The backup path follows the link, so the kept copy sits beside the real file, not beside the
    // link.
    EXPECT_EQ(ConfigBackupPath(Path), (dotfiles / "kolvane.cfg.bad").string());
    ASSERT_EQ(SaveConfig(Path, SampleConfig(), true), "");
    EXPECT_EQ(FileText(dotfiles / "kolvane.cfg.bad"), "v4\n");
    EXPECT_EQ(FileText(dotfiles / "kolvane.cfg"), Joined(SampleLines()));
    EXPECT_TRUE(fs::is_symlink(Path));
}

} // namespace
