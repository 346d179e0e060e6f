/*
 * Builds the Ctrl+8 information text from a filled TInfoBoxData. Font name and cell size always
 * appear; while the port is open they are followed by the connection age, the times since the last
 * receive and send, the last paste's duration and the tty name, grouped by blank lines in
 * MessageText form. DurationText names the largest nonzero unit and pads the smaller units to two
 * digits.
 */
#include "input/info_box.h"

#include "common/message_text.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

std::string DurationText(int64_t Ms)
{
    // Splits Ms by successive division and remainder: 93784005 ms gives 1 day, 2 h, 3 m, 4 s and 5
    // ms.
    const int64_t days = Ms / 86400000;
    int64_t rest = Ms % 86400000;
    const int64_t hours = rest / 3600000;
    rest %= 3600000;
    const int64_t minutes = rest / 60000;
    rest %= 60000;
    const int64_t seconds = rest / 1000;
    const int64_t ms = rest % 1000;

    char buf[96];
    if (days == 1)
        std::snprintf(buf, sizeof buf, "%" PRId64 " day, %.2" PRId64 "h %.2" PRId64 "m %.2" PRId64 "s", days,
                      hours, minutes, seconds);
    else if (days != 0)
        std::snprintf(buf, sizeof buf, "%" PRId64 " days, %.2" PRId64 "h %.2" PRId64 "m %.2" PRId64 "s", days,
                      hours, minutes, seconds);
    else if (hours != 0)
        std::snprintf(buf, sizeof buf, "%" PRId64 "h %.2" PRId64 "m %.2" PRId64 "s", hours, minutes, seconds);
    else if (minutes != 0)
        std::snprintf(buf, sizeof buf, "%" PRId64 "m %.2" PRId64 "s", minutes, seconds);
    else if (seconds == 1)
        std::snprintf(buf, sizeof buf, "1 second");
    else if (seconds != 0)
        std::snprintf(buf, sizeof buf, "%" PRId64 " seconds", seconds);
    else
        std::snprintf(buf, sizeof buf, "%" PRId64 " ms", ms);
    return buf;
}

namespace {

// The last paste in tenths of a second, cut off: 12345 ms shows "12.3".
std::string PasteSecondsText(TTick Start, TTick LastSend)
{
    // The span is the tick difference; a negative result is shown as 0.0.
    int64_t p = static_cast<int64_t>(LastSend - Start);
    if (p < 0)
        p = 0;
    // Clamped rather than wrapped, so an absurd span never shows negative.
    if (p > std::numeric_limits<int32_t>::max())
        p = std::numeric_limits<int32_t>::max();
    // Tenths are cut, not rounded: 1999 ms shows 1.9.
    return std::to_string(p / 1000) + "." + std::to_string((p % 1000) / 100);
}

} // namespace

std::string InformationBoxText(const TInfoBoxData& D)
{
    const std::string font = D.FontName;
    const std::string size = "(" + std::to_string(D.CellW) + " x " + std::to_string(D.CellH) + ")";
    // With the port closed, only the font and size lines appear.
    if (!D.PortOpen)
        return MessageText({font, size});
    const std::string connected = "connected for " + DurationText(D.ConnectedMs);
    const std::string rx = "last RxD was " + DurationText(D.RxAgoMs) + " ago";
    const std::string tx = "last TxD was " + DurationText(D.TxAgoMs) + " ago";
    const std::string paste =
        "last paste took " + PasteSecondsText(D.PasteStartTick, D.PasteLastSendTick) + " seconds";
    const std::string tty = "TTYname :  " + D.TtyName;
    return MessageText({font, size, "", connected, rx, tx, "", paste, "", tty});
}
