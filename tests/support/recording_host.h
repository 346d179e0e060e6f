#pragma once
// The engine's outward calls, recorded: every reply it hands on (the
// window's link decides which go out), a switch for diagnostics lines and
// the lines written, the
// full resets' discards, the failed log writes, the bells raised and the
// messages shown.

#include "terminal/terminal_host.h"

#include <string>
#include <string_view>
#include <vector>

struct TRecordingHost final : TTerminalHost {
    void SendReply(std::string_view Bytes) override { Replies.append(Bytes); }
    bool DiagLinesOn() const override { return DiagLines; }
    void DiagLine(std::string_view Line) override
    {
        DiagText.append(Line);
        DiagText += '\n';
    }
    void DiscardForReset() override { ++Discards; }
    void LogWriteFailed(int Errno) override { LogWriteErrors.push_back(Errno); }
    void BellRaised() override { ++Bells; }
    void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }

    std::string Replies;
    bool DiagLines = false;
    std::string DiagText; // the diagnostics lines, each with its line end
    int Discards = 0;
    std::vector<int> LogWriteErrors;
    int Bells = 0;
    std::vector<std::string> Messages;
};
