/*
 * Keeps the announcement watch: ticks shorten its time and clear its text when it closes, each
 * taken byte grows a window of at most 31 bytes that is searched for either announcement, and
 * Begin turns a pending transfer into a running one.
 */
#include "transfer/xmodem_announcement.h"

#include <algorithm>

namespace {

constexpr size_t kWatchKeep = 31;

} // namespace

void TXModemAnnouncement::CountDown(int32_t IntervalMs)
{
    if (XModemWatchMs == 0)
        return;
    // Clamps at zero, so a tick longer than the time left closes the watch instead of going
    // negative.
    XModemWatchMs = std::max(XModemWatchMs - IntervalMs, 0);
    if (XModemWatchMs == 0)
        XModemWatchText.clear();
}

bool TXModemAnnouncement::TakeByte(uint8_t B)
{
    if (B == 10 || B == 13 || (B >= 32 && B <= 126)) {
        // Drops the oldest bytes so that, after the push, at most kWatchKeep remain; with 31
        // already kept, exactly one goes.
        if (XModemWatchText.size() >= kWatchKeep)
            XModemWatchText.erase(0, XModemWatchText.size() - kWatchKeep + 1);
        XModemWatchText.push_back(static_cast<char>(B));
    }
    if (XModemWatchText.find("XMODEM RECEIVE\r\n") != std::string::npos)
        XModemReceiveSeen = true;
    if (XModemWatchText.find("XMODEM SEND\r\n") != std::string::npos)
        XModemSendSeen = true;
    // Pending follows the seen flags, so any later byte sets it again until both transfers have
    // ended.
    XModemPending = Announced();
    if (XModemPending)
        XModemWatchText.clear();
    return XModemPending;
}

void TXModemAnnouncement::Begin()
{
    XModemPending = false;
    XModemCancel = false;
    XModemRunning = true;
}
