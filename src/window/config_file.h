#pragma once
// The configuration file: 25 text lines headed "v5", read once at start-up
// and written once at exit. The window copies its settings into a TConfig,
// lets LoadConfig overwrite what the file gives, and applies the record.

#include "common/palette.h"
#include "common/port_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TConfig {
    std::string LastPort;
    int32_t LastBaud = 0;
    TLineFormat LastFormat = kDefaultLineFormat;
    std::string FontName = "Monospace"; // the screen font
    int32_t FontSize = 12;
    bool SwapBlackWhite = false;
    int32_t DefaultFg = 7;                  // 1..7
    std::optional<int32_t> FontColourMark;  // 1..8: the font-colour item to check
    int32_t DimMode = 0;                    // 0..2
    std::optional<int32_t> DimMark;         // 0..2: the dimmable-text item to check
    int32_t BellVolume = 50;                // 0..100
    // The palette in use: entries 0 and 15 are swapped while SwapBlackWhite
    // is set; the file holds them unswapped.
    TPalette16 Palette = DefaultPalette;
};

// The per-user configuration file: XdgConfigHome when set and not empty,
// else Home followed by ".config/", each given a "/" unless it ends in one;
// then Title and ".cfg". A null pointer is an unset variable.
std::string ConfigFilePath(const char* XdgConfigHome, const char* Home, std::string_view Title);

// The same from this process's environment.
std::string ConfigFilePathFromEnvironment(std::string_view Title);

// Reads the file line by line, storing each value into Config as soon as it
// is read, so a file that fails half way leaves the values before the
// failing line in Config. True only when all 25 lines were read.
bool LoadConfig(const std::string& CfgFileName, TConfig& Config);

// Writes the 25 lines to a temporary file in the same folder and renames it
// over CfgFileName, so the old file stays whole until the new one is. A
// symbolic link is followed to the file it names, which is replaced while
// the link stays. The new file keeps the old one's permissions when they
// let the user read and write it, else it is private to the user. The
// folder is created when missing. With KeepOldFile, the file being
// replaced is moved to ConfigBackupPath first (replacing an older one).
// Returns the message to show, or an empty text when the file was written.
std::string SaveConfig(const std::string& CfgFileName, const TConfig& Config, bool KeepOldFile = false);

// Where SaveConfig keeps a file that did not load: "Kolvane64.cfg.bad"
// beside the file it replaces.
std::string ConfigBackupPath(const std::string& CfgFileName);

// The message shown at start-up when the file is there but did not load.
std::string ConfigNotLoadedText(const std::string& CfgFileName);

// The 25 lines exactly as SaveConfig writes them.
std::string ConfigFileText(const TConfig& Config);
