#pragma once
// The engine's host for the benchmarks: offline, so replies, bells and
// messages go nowhere and no diagnostics lines are written.

#include "terminal/terminal_host.h"

struct TOfflineHost final : TTerminalHost {
    void SendReply(std::string_view) override {}
    bool DiagLinesOn() const override { return false; }
    void DiagLine(std::string_view) override {}
    void DiscardForReset() override {}
    void LogWriteFailed(int) override {}
    void BellRaised() override {}
    void ShowMessage(const std::string&) override {}
};
