/*
 * Stands in for the window behind the key, hot-key and mouse handlers: TRecordingHost answers
 * state queries from public fields and captures queued bytes, echoed characters and messages,
 * while TRecordingActions records each hot-key action as a log line and keeps the state those
 * actions change. Tests set the fields before triggering a key and read the captures after;
 * nothing here resets itself between keys, so a test clears Log or resets fields as it needs.
 */
#pragma once
// Recording fakes of the window for the key, hot-key and mouse handlers.

#include "common/port_state.h"
#include "input/hot_keys.h"
#include "input/input_host.h"
#include "support/fake_clock.h"

#include <optional>
#include <string>
#include <vector>

class TRecordingHost : public TInputHost {
public:
    bool MemoVisible() const override { return Memo; }
    bool PasteRunning() const override { return Paste; }
    int32_t ConnState() const override { return Conn; }
    bool TransferAnnounced() const override { return Announced; }
    void OpenTransferWatch() override { ++WatchOpened; }
    void RequestTransferCancel() override { CancelRequested = true; }
    bool TxQueueStr(const TShortBytes& S) override
    {
        // Every call is counted, refused ones included; with RefuseFrom = 3 the first two calls
        // are stored and the third and later ones return false without storing anything.
        ++Calls;
        if (RefuseFrom > 0 && Calls >= RefuseFrom)
            return false;
        // Pieces keeps each accepted call apart while Sent joins them, so a test can check both
        // the bytes and how they were split.
        Pieces.push_back(std::string(S.View()));
        Sent += S.View();
        return true;
    }
    void PutChar(uint8_t Ch) override { Echo += static_cast<char>(Ch); }
    void SetEchoTicks(TTick Now) override { EchoTick = Now; }
    void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }

    bool Memo = false;
    bool Paste = false;
    // Defaults to an open connection, so device-control keys act unless a test closes it.
    int32_t Conn = kConnOpen;
    bool Announced = false;
    int WatchOpened = 0;          // F11 or F12 opened the announcement watch
    bool CancelRequested = false; // Ctrl+C asked a transfer to stop
    int RefuseFrom = 0; // > 0: that call of TxQueueStr and every later one are refused
    int Calls = 0;

    std::string Sent;
    std::vector<std::string> Pieces;
    std::string Echo;
    // Stays empty until SetEchoTicks is first called.
    std::optional<TTick> EchoTick;
    std::vector<std::string> Messages;
};

// Records each action as one line, e.g. "ModemLine 2 on".
class TRecordingActions : public THotKeyActions {
public:
    bool Hold() const override { return HoldOn; }
    // Both flips hold and logs, so a test can see the state and the call.
    void InvertHold() override { HoldOn = !HoldOn; Log.push_back("InvertHold"); }
    void SetScrollUpActive() override { Log.push_back("SetScrollUpActive"); }
    void ModemLine(int32_t Bits, bool On) override
    {
        Log.push_back("ModemLine " + std::to_string(Bits) + (On ? " on" : " off"));
    }
    void SendBreak() override { Log.push_back("SendBreak"); }
    void DiscardRx() override { Log.push_back("DiscardRx"); }
    void ClearGraphicsLayer() override { Log.push_back("ClearGraphicsLayer"); }
    void ClearTextLayer() override { Log.push_back("ClearTextLayer"); }
    bool AskControlString(std::string& Text) override
    {
        Log.push_back("AskControlString");
        // Without a reply the box counts as cancelled and Text is left as it was.
        if (!ControlReply)
            return false;
        Text = *ControlReply;
        return true;
    }
    void PostError(int32_t Code) override { Log.push_back("PostError " + std::to_string(Code)); }
    bool Logging() const override { return LoggingOn; }
    void StopLogging() override { LoggingOn = false; Log.push_back("StopLogging"); }
    bool LogFileChosen() const override { return LogChosen; }
    bool OpenLogForAppend() override
    {
        // The call is logged even when it fails; LoggingOn turns on only when it succeeds.
        Log.push_back("OpenLogForAppend");
        if (LogOpenFails)
            return false;
        LoggingOn = true;
        return true;
    }
    void PopupMenuAtPointer() override { Log.push_back("PopupMenuAtPointer"); }
    void PasteClipboardCommand() override { Log.push_back("PasteClipboardCommand"); }
    void ResetTerminal() override { Log.push_back("ResetTerminal"); }
    void InvertCursorOn() override { Log.push_back("InvertCursorOn"); }
    void CancelPaste() override { Log.push_back("CancelPaste"); }
    int32_t BellVolume() const override { return Volume; }
    // Volume and bell-count changes are stored, not logged, so tests read Volume and BellCount
    // directly.
    void SetBellVolume(int32_t V) override { Volume = V; }
    void ShowVolumeBar(const std::string& Caption) override { Log.push_back("ShowVolumeBar " + Caption); }
    void SetBellCount(int32_t Count) override { BellCount = Count; }
    void ClosePort() override { Log.push_back("ClosePort"); }
    void ConnectCommand() override { Log.push_back("ConnectCommand"); }
    // These flip their flag and return the new value without logging.
    bool InvertDoubleBuffering() override { return DoubleBuffering = !DoubleBuffering; }
    bool InvertLampTest() override { return LampTest = !LampTest; }
    void ShowInformationBox() override { Log.push_back("ShowInformationBox"); }
    void CloseSelectView() override { Log.push_back("CloseSelectView"); }

    bool HoldOn = false;
    bool LoggingOn = false;
    bool LogChosen = false;
    bool LogOpenFails = false;
    std::optional<std::string> ControlReply; // nullopt: the box is cancelled
    int32_t Volume = 50;
    int32_t BellCount = 3;
    bool DoubleBuffering = true;
    bool LampTest = false;
    std::vector<std::string> Log;
};
