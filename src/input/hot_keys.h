#pragma once
// The Alt and Ctrl hot keys, acting on key release: modem lines, break,
// hold, discarding received data, clearing the layers, logging, the pop-up
// menu, paste, reset, cursor, bell volume, connecting, two display switches
// and the information box. The logic decides; THotKeyActions does.

#include "common/error_codes.h"
#include "input/input_host.h"

#include <cstdint>
#include <string>

// How long the bell-volume pop-up stays up after the last volume key.
constexpr int32_t kVolumeBarMs = 3000;

// What the hot keys do to the window, the terminal and the link; the main
// window implements it.
class THotKeyActions {
public:
    virtual ~THotKeyActions() = default;

    // --- screen and line
    virtual bool Hold() const = 0;
    virtual void InvertHold() = 0;        // Alt+8 and Scroll Lock
    virtual void SetScrollUpActive() = 0; // ScrollUpActive := 1
    // Called only while the port is open; Bits are DtrBit or RtsBit
    // (port_state.h). Failures are ignored.
    virtual void ModemLine(int32_t Bits, bool On) = 0;
    virtual void SendBreak() = 0;
    virtual void DiscardRx() = 0;          // RxRing.Tail := RxRing.Head
    virtual void ClearGraphicsLayer() = 0; // GfxClear(0, 0, TextAreaWidth, TextAreaHeight), hide Image2
    virtual void ClearTextLayer() = 0;     // ClearTextRect(1, 1, 80, 24); the cursor stays

    // --- control string: the modal input box (kControlStringCaption and
    // kControlStringPrompt, empty field) with DialogOpen set while it is up.
    // False when cancelled.
    virtual bool AskControlString(std::string& Text) = 0;
    virtual void PostError(int32_t Code) = 0;

    // --- log file
    virtual bool Logging() const = 0;
    virtual void StopLogging() = 0;         // Logging := 0, flush, close; failures ignored
    virtual bool LogFileChosen() const = 0; // a log file name was ever chosen
    virtual bool OpenLogForAppend() = 0;    // on success Logging := 1

    // --- menu, paste, reset, cursor
    virtual void PopupMenuAtPointer() = 0;
    virtual void PasteClipboardCommand() = 0; // the paste command with the clipboard item as sender
    virtual void ResetTerminal() = 0;         // ResetTerminal(0)
    virtual void InvertCursorOn() = 0;
    virtual void CancelPaste() = 0; // PasteState: Pos := 0, Len := 0, Buf := empty

    // --- bell volume
    virtual int32_t BellVolume() const = 0;
    virtual void SetBellVolume(int32_t Volume) = 0;
    // Centres Panel2 in Panel1 ((outer - inner) div 2), Label9 := Caption,
    // shows Panel2 and sets its Tag to kVolumeBarMs.
    virtual void ShowVolumeBar(const std::string& Caption) = 0;
    virtual void SetBellCount(int32_t Count) = 0;

    // --- Ctrl keys
    virtual void ClosePort() = 0;
    virtual void ConnectCommand() = 0;        // the connect command without a sender
    virtual bool InvertDoubleBuffering() = 0; // gives the new state
    virtual bool InvertLampTest() = 0;        // gives the new state
    virtual void ShowInformationBox() = 0;    // InformationBoxText (info_box.h) in a message box

    // --- the select-and-copy view: clear, disable and hide Memo1, size it
    // back to 94 x 90 and give the window PopupMenu1 again.
    virtual void CloseSelectView() = 0;
};

// Volume 0..100 moved by Step and held inside 0..100, in int so that
// 0 - 5 cannot wrap.
int32_t StepBellVolume(int32_t Volume, int32_t Step);
// "BELL volume:", CR, then Volume div 5 bars "|" and the rest of 20 "-".
std::string VolumeBarCaption(int32_t Volume);

class THotKeys {
public:
    THotKeys(TInputHost& Host, THotKeyActions& Actions) : Host(Host), Actions(Actions) {}

    // Alt alone. Gives the key string: only Alt+7 (the control string) fills it.
    std::string AltHotKey(uint16_t Key);
    // Ctrl alone.
    void CtrlHotKey(uint16_t Key);

private:
    void LogOnOff();
    void StepVolume(int32_t Step);
    std::string ControlStringInput();

    TInputHost& Host;
    THotKeyActions& Actions;
};
