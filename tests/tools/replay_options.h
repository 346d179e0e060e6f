#pragma once
// The command line of kolvane-replay.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TReplayOptions {
    bool Online = false;       // the port counts as open: replies are queued
    bool Paste = false;        // a paste counts as running: no replies
    int32_t DiagMode = 0;
    int32_t DimMode = 0;
    std::string FontFamily = "Monospace";
    int32_t FontPixels = 16;
    std::string PngDir;        // empty: no pictures
    std::string InputFile;     // empty: standard input
    // Device mode: a serial device instead of the input file.
    std::string Device;        // empty: no device
    int32_t Baud = 115200;
    std::string Format = "8-N-1";
    int32_t Ms = 1000;         // how long the device is listened to
    bool Help = false;         // --help: print the usage and do nothing else
};

// The options, or nothing with Error set.
std::optional<TReplayOptions> ParseReplayOptions(const std::vector<std::string>& Args, std::string& Error);

extern const char* const kReplayUsage;
