#pragma once
// The settings between the configuration file and the program: read once at
// start-up into the remembered connection, the screen font (carried by the
// cursor block), the font colour and dim settings, the bell volume and the
// palette; written back once at exit from the values then in use. A file
// that is there but does not load is moved aside as the backup when the
// settings are written, so the user's settings are never lost to a bad
// line.

#include "window/config_file.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class QFont;
class QWidget;
class TSerialLink;
class TTerminal;

class TSettingsBinding {
public:
    // FontCarrier: the widget whose font is the screen font. Window: the
    // window whose screen must hold that font, with a status line
    // StatusFontHeight pixels high.
    TSettingsBinding(TSerialLink& Link, TTerminal& Term, std::atomic<int32_t>& BellVolume, QWidget& FontCarrier,
                     const QWidget& Window, int32_t StatusFontHeight);

    // Reads the file at Path and applies what it gives, line by line; when
    // it does not load, the built-in palette takes the place of what was
    // read of it (the other values read stay). True when the whole file
    // loaded; KeepUnloadedConfig tells a file that is there but did not
    // load from a first start.
    bool Load(const std::string& Path);
    // Writes the settings in use to CfgFileName; the message to show, or an
    // empty text when the file was written.
    std::string Save() const;

    std::string CfgFileName;
    // The file was there but did not load: the save at exit keeps it.
    bool KeepUnloadedConfig = false;
    // Black and white are swapped (the font colour "swap B/W").
    bool SwapBlackWhite = false;
    // The radio marks the file asks for, applied to the command menu.
    std::optional<int32_t> InitialFontColourMark;
    std::optional<int32_t> InitialDimMark;

private:
    // The settings in use, and applying a record of them. A screen font the
    // screen cannot hold is not applied.
    TConfig CurrentConfig() const;
    void ApplyConfig(const TConfig& Config);
    // Whether Font passes the screen-font command's checks on the work area
    // of the window's screen.
    bool ScreenFontFits(const QFont& Font) const;

    TSerialLink& Link;
    TTerminal& Term;
    std::atomic<int32_t>& BellVolume;
    QWidget& FontCarrier;
    const QWidget& Window;
    int32_t StatusFontHeight;
};
