// The settings between a configuration file and the program's state, on
// their own: what a file gives is applied, what is in use is written back,
// and a file that is there but did not load is kept beside the new one.

#include "common/error_mailbox.h"
#include "qt_test_app.h"
#include "serial/serial_link.h"
#include "support/file_text.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"
#include "terminal/terminal.h"
#include "window/settings_binding.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace {

struct TBindingRig {
    TBindingRig()
    {
        // The window's designed screen font, carried by a widget of its own.
        QFont font("Monospace");
        font.setPixelSize(16);
        font.setStyleHint(QFont::TypeWriter);
        FontCarrier.setFont(font);
    }

    TTempFolder Folder;
    const std::string Path = Folder.File("Kolvane64.cfg");
    TErrorMailbox Errors;
    TSerialLink Link{Errors};
    TRecordingHost Host;
    TTerminal Term{Host};
    std::atomic<int32_t> BellVolume{50};
    QWidget Window;
    QWidget FontCarrier{&Window};
    TSettingsBinding Binding{Link, Term, BellVolume, FontCarrier, Window, 13};
};

void WriteFile(const std::string& Path, const std::string& Text)
{
    std::ofstream(Path, std::ios::binary) << Text;
}

// Settings that differ from the defaults in every line; a font small
// enough for the offscreen screen.
TConfig Saved()
{
    TConfig c;
    c.LastPort = "/dev/ttyUSB7";
    c.LastBaud = 57600;
    c.LastFormat = "7-E-2";
    c.FontSize = 10;
    c.DefaultFg = 3;
    c.FontColourMark = 3;
    c.DimMode = 2;
    c.DimMark = 2;
    c.BellVolume = 30;
    for (int i = 0; i < 16; ++i)
        c.Palette[i] = 0x010203 * (i + 1);
    return c;
}

// Black and white swapped: the font colour is white, its mark "swap B/W",
// and the palette in use has entries 0 and 15 swapped.
TConfig SavedSwapped()
{
    TConfig c = Saved();
    c.SwapBlackWhite = true;
    c.DefaultFg = 7;
    c.FontColourMark = 8;
    std::swap(c.Palette[0], c.Palette[15]);
    return c;
}

// What loads is applied, and written back it is the same file again.
TEST(SettingsBinding, AFileLoadsIntoThePiecesAndSavesBackAsItWas)
{
    for (const TConfig& saved : {Saved(), SavedSwapped()}) {
        SCOPED_TRACE(saved.SwapBlackWhite ? "black and white swapped" : "font colour 3");
        TBindingRig rig;
        const std::string text = ConfigFileText(saved);
        WriteFile(rig.Path, text);

        ASSERT_TRUE(rig.Binding.Load(rig.Path));
        EXPECT_FALSE(rig.Binding.KeepUnloadedConfig);
        EXPECT_EQ(rig.Link.LastPort, "/dev/ttyUSB7");
        EXPECT_EQ(rig.Link.LastBaud, 57600);
        EXPECT_EQ(rig.Link.LastFormat, "7-E-2");
        EXPECT_EQ(rig.FontCarrier.font().pointSize(), 10);
        EXPECT_EQ(rig.FontCarrier.font().family(), "Monospace");
        EXPECT_EQ(rig.Binding.SwapBlackWhite, saved.SwapBlackWhite);
        EXPECT_EQ(rig.Term.DefaultFg, saved.DefaultFg);
        EXPECT_EQ(rig.Term.Attr.FgIndex, saved.DefaultFg);
        EXPECT_EQ(rig.Term.DimMode, 2);
        EXPECT_EQ(rig.BellVolume.load(), 30);
        EXPECT_EQ(rig.Term.Palette, saved.Palette);
        EXPECT_EQ(rig.Binding.InitialFontColourMark, saved.FontColourMark);
        EXPECT_EQ(rig.Binding.InitialDimMark, 2);

        EXPECT_EQ(rig.Binding.Save(), "");
        EXPECT_EQ(FileText(rig.Path), text);
    }
}

// What changed in use since the file was read is what the next one holds.
TEST(SettingsBinding, TheSettingsInUseAreWhatIsWritten)
{
    TBindingRig rig;
    WriteFile(rig.Path, ConfigFileText(Saved()));
    ASSERT_TRUE(rig.Binding.Load(rig.Path));
    rig.Link.LastPort = "/dev/ttyACM0";
    rig.BellVolume = 75;
    rig.Term.Palette[4] = 0x445566;
    rig.Term.DimMode = 1;
    QFont font = rig.FontCarrier.font();
    font.setPointSize(11);
    rig.FontCarrier.setFont(font);
    EXPECT_EQ(rig.Binding.Save(), "");
    TConfig now;
    ASSERT_TRUE(LoadConfig(rig.Path, now));
    EXPECT_EQ(now.LastPort, "/dev/ttyACM0");
    EXPECT_EQ(now.LastBaud, 57600);
    EXPECT_EQ(now.BellVolume, 75);
    EXPECT_EQ(now.Palette[4], 0x445566);
    EXPECT_EQ(now.DimMode, 1);
    EXPECT_EQ(now.FontSize, 11);
}

// A missing file is a first start: nothing is kept. A file that is there
// but does not load keeps what was read before the failing line, the
// built-in palette, and is moved aside as the backup by the save, which
// writes a file that loads.
TEST(SettingsBinding, AFileThatDidNotLoadIsKeptAsTheBackupWhenTheSettingsAreWritten)
{
    std::string otherVersion = ConfigFileText(Saved());
    otherVersion[1] = '4';
    std::string cut = ConfigFileText(Saved());
    size_t end = 0;
    for (int line = 0; line < 10; ++line) // up to the first palette line
        end = cut.find('\n', end) + 1;
    cut.resize(end);
    const struct {
        const char* Name;
        std::optional<std::string> Text; // nullopt: no file
        const char* LastPort;            // as read before the failure
    } cases[] = {
        {"no file", std::nullopt, ""},
        {"another version", otherVersion, ""},
        {"an empty file", std::string(), ""},
        {"a file cut short", cut, "/dev/ttyUSB7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBindingRig rig;
        if (c.Text)
            WriteFile(rig.Path, *c.Text);
        rig.Term.Palette[0] = 0x123456;
        EXPECT_FALSE(rig.Binding.Load(rig.Path));
        EXPECT_EQ(rig.Binding.KeepUnloadedConfig, c.Text.has_value());
        EXPECT_EQ(rig.Link.LastPort, c.LastPort);
        EXPECT_EQ(rig.Term.Palette, DefaultPalette);

        EXPECT_EQ(rig.Binding.Save(), "");
        const std::string backup = ConfigBackupPath(rig.Path);
        EXPECT_EQ(access(backup.c_str(), F_OK) == 0, c.Text.has_value());
        if (c.Text) {
            EXPECT_EQ(FileText(backup), *c.Text);
        }
        TConfig written;
        EXPECT_TRUE(LoadConfig(rig.Path, written));
        EXPECT_EQ(written.LastPort, c.LastPort);
    }
}

} // namespace
