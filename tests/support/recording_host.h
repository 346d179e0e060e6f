#pragma once
// The engine's outward calls, recorded: every reply it hands on (the
// window's link decides which go out), a switch for diagnostics lines, and
// the full resets' discards and the failed log writes.

#include "terminal/terminal_host.h"

#include <string>
#include <string_view>
#include <vector>

struct TRecordingHost final : TTerminalHost {
    void SendReply(std::string_view Bytes) override { Replies.append(Bytes); }
    bool DiagLinesOn() const override { return DiagLines; }
    void DiscardForReset() override { ++Discards; }
    void LogWriteFailed(int Errno) override { LogWriteErrors.push_back(Errno); }

    std::string Replies;
    bool DiagLines = false;
    int Discards = 0;
    std::vector<int> LogWriteErrors;
};
