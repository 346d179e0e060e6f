/*
 * Parses the tool's arguments into TReplayOptions in a single pass from left to right. Options
 * that take a value consume the next argument. The first word that is not an option becomes the
 * input file. --help returns at once, and the rest of the line is never looked at. Only after the
 * pass are --device and an input file checked against each other, so their order on the command
 * line does not matter. On any failure Error is set and nothing is returned.
 */
#include "replay_options.h"

#include <charconv>

const char* const kReplayUsage =
    "usage: kolvane-replay --help\n"
    "       kolvane-replay [--online] [--paste] [--diag N] [--dim N] [--font FAMILY:PIXELS] [--png DIR] [FILE]\n"
    "       kolvane-replay --device PATH [--baud N] [--format F] [--ms N] [--paste] [--diag N] [--dim N]\n"
    "                      [--font FAMILY:PIXELS] [--png DIR]\n";

namespace {

// from_chars must consume the whole text. "12x" fails because ptr stops before the end, and ""
// fails as well. A value too large for int32_t gives an error code, so it fails too.
bool ParseInt(const std::string& Text, int32_t& Value)
{
    const char* end = Text.data() + Text.size();
    const auto [ptr, ec] = std::from_chars(Text.data(), end, Value);
    return ec == std::errc() && ptr == end && !Text.empty();
}

} // namespace

std::optional<TReplayOptions> ParseReplayOptions(const std::vector<std::string>& Args, std::string& Error)
{
    TReplayOptions o;
    for (size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        // The value lambda moves i past the value, so the loop never reads that value as an option
        // of its own. When there is no next argument it sets Error instead.
        auto value = [&](std::string& Out) {
            if (i + 1 >= Args.size()) {
                Error = a + " needs a value";
                return false;
            }
            Out = Args[++i];
            return true;
        };
        std::string v;
        if (a == "--help") {
            o.Help = true;
            // The early return means arguments after --help go unchecked: "--help --bogus"
            // succeeds. Bad arguments before --help have already failed by this point.
            return o;
        }
        if (a == "--online") {
            o.Online = true;
        } else if (a == "--paste") {
            o.Paste = true;
        } else if (a == "--diag" || a == "--dim") {
            if (!value(v))
                return std::nullopt;
            if (!ParseInt(v, a == "--diag" ? o.DiagMode : o.DimMode)) {
                Error = a + ": not a number: " + v;
                return std::nullopt;
            }
        } else if (a == "--font") {
            if (!value(v))
                return std::nullopt;
            // rfind splits at the last colon, so "A:B:12" gives the family "A:B" and 12 pixels. A
            // colon at position 0 rejects ":12", and the pixel count must be at least 1.
            const size_t colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0 || !ParseInt(v.substr(colon + 1), o.FontPixels) ||
                o.FontPixels < 1) {
                Error = "--font wants FAMILY:PIXELS, got " + v;
                return std::nullopt;
            }
            o.FontFamily = v.substr(0, colon);
        } else if (a == "--device") {
            if (!value(o.Device))
                return std::nullopt;
        } else if (a == "--baud" || a == "--ms") {
            if (!value(v))
                return std::nullopt;
            int32_t& n = a == "--baud" ? o.Baud : o.Ms;
            // Negative numbers are refused here, but zero passes for both --baud and --ms.
            if (!ParseInt(v, n) || n < 0) {
                Error = a + ": not a number: " + v;
                return std::nullopt;
            }
        } else if (a == "--format") {
            if (!value(o.Format))
                return std::nullopt;
        } else if (a == "--png") {
            if (!value(o.PngDir))
                return std::nullopt;
        } else if (a.size() > 1 && a[0] == '-') {
            Error = "unknown option " + a;
            return std::nullopt;
        } else if (o.InputFile.empty()) {
            o.InputFile = a;
        } else {
            Error = "more than one input file";
            return std::nullopt;
        }
    }
    if (!o.Device.empty() && !o.InputFile.empty()) {
        Error = "--device and an input file exclude each other";
        return std::nullopt;
    }
    return o;
}
