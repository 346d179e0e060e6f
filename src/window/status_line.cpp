/*
 * Turns numbers from one snapshot of the program's state into the status line's captions, label
 * colours, visibility flags and window titles, with no widget involved. Each function maps a few
 * plain values to a string or colour, and the view calls them once per frame. AgeTextStep follows
 * AgeText's boundaries so that a caller can tell whether the text would change without formatting
 * it. NextRxNearlyFull takes its own previous result back as input.
 */
#include "window/status_line.h"

#include "common/byte_ring.h"
#include "common/port_state.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::string_view kBuildText = "Kolvane (LINUX)   (build: 8-october-2021)  test";

} // namespace

// Offline, the caption is the build text alone and the task-list title is "offline". Open, both
// titles start with port and baud: for example "/dev/ttyS0:115200", then three spaces and the
// build text in the caption.
std::optional<TTitles> TitlesFor(int32_t ConnState, std::string_view ConnPort, int32_t ConnBaud)
{
    if (ConnState == kConnClosed)
        return TTitles{std::string(kBuildText), "offline"};
    if (ConnState == kConnOpen) {
        std::string port = std::string(ConnPort) + ":" + std::to_string(ConnBaud);
        return TTitles{port + "   " + std::string(kBuildText), port};
    }
    return std::nullopt;
}

// Example: LastChar 0x41, row 5, col 12, key 0x61 gives "41 row=05 col=12 key=61". %.2d only pads,
// so wider numbers print in full, which the 96-byte buffer holds. A key of 0xFF ends the text in
// "FF", which is replaced by the two characters backslash and n.
std::string CursorStatusText(uint8_t LastChar, int32_t CurRow, int32_t CurCol, int32_t LastKey)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.2X row=%.2d col=%.2d key=%.2X", static_cast<unsigned>(LastChar), CurRow,
                  CurCol, static_cast<unsigned>(LastKey));
    std::string s = text;
    if (s.ends_with("FF"))
        s.replace(s.size() - 2, 2, "\\n");
    return s;
}

std::string AgeText(int64_t AgeMs)
{
    // A negative age counts as 0, so every text is exactly five characters.
    const int64_t age = std::max<int64_t>(AgeMs, 0);
    char t[32];
    if (age < 60000) {
        // 7345 ms pads to "07345" and shows as "07.3s": the tenths digit is kept and the rest is
        // truncated, not rounded.
        std::snprintf(t, sizeof t, "%.5lld", static_cast<long long>(age));
        return {t[0], t[1], '.', t[2], 's'};
    }
    if (age < 3600000) {
        // 61500 ms gives minutes "01" and remainder "01500", so t is "0101500" and the text is
        // "01:01". The remainder's first two digits are the seconds.
        std::snprintf(t, sizeof t, "%.2lld%.5lld", static_cast<long long>(age / 60000),
                      static_cast<long long>(age % 60000));
        return {t[0], t[1], ':', t[2], t[3]};
    }
    return " >1h ";
}

int64_t AgeTextStep(int64_t AgeMs)
{
    const int64_t age = std::max<int64_t>(AgeMs, 0);
    // Below a minute the text changes every 100 ms. From a minute it changes every second, offset
    // by 600 so the two ranges never share a step: 60000 ms gives 660. Past an hour the text is
    // constant, which the single step -1 stands for.
    if (age < 60000)
        return age / 100; // 0..599
    if (age < 3600000)
        return 600 + age / 1000; // 660..4199
    return -1;
}

TAgeStatus AgeStatus(bool SerialBusy, int64_t HeartbeatAgeMs, bool SerialInLoop, int64_t AgeMs)
{
    // While the worker looks stuck, the heartbeat's age replaces the label's own age.
    return {AgeText(SerialBusy ? HeartbeatAgeMs : AgeMs), AgeColour(SerialBusy, SerialInLoop)};
}

TLabelColour AgeColour(bool SerialBusy, bool SerialInLoop)
{
    if (SerialBusy)
        return SerialInLoop ? kStatusYellow : kStatusLime;
    return std::nullopt;
}

int32_t RxPercent(int32_t Waiting)
{
    // The product is taken in 64 bits so that Waiting * 100 cannot overflow, and it is truncated.
    // With a 1000-byte ring, 995 waiting bytes give 99.
    const int64_t pct = static_cast<int64_t>(std::max(Waiting, 0)) * 100 / kRxRingSize;
    return static_cast<int32_t>(std::min<int64_t>(pct, 99));
}

std::string RxPercentText(int32_t Percent)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2d%%", Percent);
    return text;
}

TColor RxPercentColour(int32_t Percent)
{
    if (Percent < 10)
        return kStatusGray;
    if (Percent < 40)
        return kStatusAqua;
    if (Percent < 70)
        return kStatusYellow;
    return kStatusRed;
}

// Hysteresis, so the flag does not flicker around one value. Because RxPercent caps at 99, "above
// 98" means exactly 99.
bool NextRxNearlyFull(int32_t Percent, bool RxNearlyFull)
{
    if (Percent > 98)
        return true;
    if (Percent < 95)
        return false;
    return RxNearlyFull;
}

std::string PasteCounterText(int32_t PastePos, int32_t PasteLen)
{
    if (PastePos == 0)
        return "000000";
    // Bytes left count the one at PastePos itself: length 10 at position 1 gives "[000010]". The
    // count is clamped to six digits.
    const int64_t left = std::clamp<int64_t>(int64_t{PasteLen} - PastePos + 1, 0, 999999);
    char text[16];
    std::snprintf(text, sizeof text, "[%.6lld]", static_cast<long long>(left));
    return text;
}

TColor PasteCounterColour(int64_t EscAgeMs)
{
    return EscAgeMs > 500 ? kStatusLime : kStatusAqua;
}

std::string ModemLinesText(int32_t ConnState, std::optional<uint32_t> ModemBits)
{
    // Every state but open, including the ones in between, shows the lamp-test text.
    if (ConnState != kConnOpen)
        return "## lamp test ##";
    if (!ModemBits)
        return "--- --- --- ---";
    const uint32_t bits = *ModemBits;
    std::string text;
    // Upper case means the line is set, lower case that it is clear.
    text += bits & DtrBit ? "DTR " : "dtr ";
    text += bits & RtsBit ? "RTS " : "rts ";
    text += bits & CtsBit ? "CTS " : "cts ";
    text += bits & DsrBit ? "DSR" : "dsr";
    return text;
}

TColor OnlineLampColour(bool Hold, int32_t BlinkPhase)
{
    return Hold && BlinkPhase % 2 == 0 ? kStatusYellow : kStatusLime;
}

TStatusVisibility StatusVisibility(int32_t ConnState, bool SerialBusy, bool LampTest, bool Logging,
                                   bool PasteRunning)
{
    // Any state but closed counts as online. LampTest turns every group on.
    const bool online = ConnState != kConnClosed;
    return {
        .Ages = online || SerialBusy || LampTest,
        .Lines = online || LampTest,
        .Logging = Logging || LampTest,
        .Paste = PasteRunning || LampTest,
    };
}
