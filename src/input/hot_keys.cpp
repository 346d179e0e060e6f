/*
 * Maps released Alt and Ctrl keys onto THotKeyActions calls. The connection state is read from
 * TInputHost once per key, so the modem-line and break keys act only while the port is open.
 * AltHotKey returns bytes only for Alt+7, which it gets from the control-string dialog and parser;
 * every other key gives an empty string. The logging toggle and the bell-volume steps go through
 * private helpers that combine several actions in a fixed order.
 */
#include "input/hot_keys.h"

#include "common/message_text.h"
#include "common/port_state.h"
#include "input/control_string.h"
#include "input/key_codes.h"

// Adds Step and clamps the sum to 0..100: 98 + 5 gives 100, and 3 - 5 gives 0.
int32_t StepBellVolume(int32_t Volume, int32_t Step)
{
    const int32_t v = Volume + Step;
    return v < 0 ? 0 : (v > 100 ? 100 : v);
}

std::string VolumeBarCaption(int32_t Volume)
{
    constexpr int32_t kBarLength = 20;
    // Five volume points per bar: volume 47 gives 9 bars and 11 dashes; the clamp keeps an
    // out-of-range volume from making a negative dash count.
    int32_t n = Volume / 5;
    n = n < 0 ? 0 : (n > kBarLength ? kBarLength : n);
    return "BELL volume:\r" + std::string(n, '|') + std::string(kBarLength - n, '-');
}

std::string THotKeys::AltHotKey(uint16_t Key)
{
    const bool open = Host.ConnState() == kConnOpen;
    switch (Key) {
    case KeyCode::Up:
    // Alt+Up and Alt+6 share the scroll-up action, which is skipped while hold is on.
    case KeyCode::Digit0 + 6:
        if (!Actions.Hold())
            Actions.SetScrollUpActive();
        break;
    case KeyCode::Digit0 + 1:
        if (open)
            Actions.ModemLine(DtrBit, true);
        break;
    case KeyCode::Digit0 + 2:
        if (open)
            Actions.ModemLine(DtrBit, false);
        break;
    case KeyCode::Digit0 + 3:
        if (open)
            Actions.ModemLine(RtsBit, true);
        break;
    case KeyCode::Digit0 + 4:
        if (open)
            Actions.ModemLine(RtsBit, false);
        break;
    case KeyCode::Digit0 + 7: return ControlStringInput();
    case KeyCode::Digit0 + 8: Actions.InvertHold(); break;
    case 'A': Actions.DiscardRx(); break;
    case 'B':
        if (open)
            Actions.SendBreak();
        break;
    case 'C': Actions.ClearGraphicsLayer(); break;
    case 'D': Actions.ClearTextLayer(); break;
    case 'L': LogOnOff(); break;
    case 'M': Actions.PopupMenuAtPointer(); break;
    case 'P': Actions.PasteClipboardCommand(); break;
    case 'R': Actions.ResetTerminal(); break;
    case 'U': Actions.InvertCursorOn(); break;
    case 'Z':
        if (Host.PasteRunning())
            Actions.CancelPaste();
        break;
    case KeyCode::Comma: StepVolume(-5); break;
    case KeyCode::FullStop: StepVolume(5); break;
    default: break;
    }
    return {};
}

void THotKeys::CtrlHotKey(uint16_t Key)
{
    switch (Key) {
    // Ctrl+Space toggles the link: it closes an open port and otherwise runs the connect command.
    case KeyCode::Space:
        if (Host.ConnState() == kConnOpen)
            Actions.ClosePort();
        else
            Actions.ConnectCommand();
        break;
    case KeyCode::Digit0 + 1:
        Host.ShowMessage(MessageText(
            {Actions.InvertDoubleBuffering() ? "Double Buffering is ON" : "Double Buffering is OFF"}));
        break;
    case KeyCode::Digit0 + 2:
        Host.ShowMessage(MessageText({Actions.InvertLampTest() ? "lamp test is ON" : "lamp test is OFF"}));
        break;
    case KeyCode::Digit0 + 8: Actions.ShowInformationBox(); break;
    default: break;
    }
}

void THotKeys::LogOnOff()
{
    // A running log is stopped. Otherwise logging starts only when a file name was chosen before,
    // and a failed reopen stops logging and posts kErrLogAppend.
    if (Actions.Logging()) {
        Actions.StopLogging();
        return;
    }
    if (!Actions.LogFileChosen())
        return;
    if (!Actions.OpenLogForAppend()) {
        Actions.StopLogging();
        Actions.PostError(kErrLogAppend);
    }
}

void THotKeys::StepVolume(int32_t Step)
{
    const int32_t volume = StepBellVolume(Actions.BellVolume(), Step);
    Actions.SetBellVolume(volume);
    Actions.ShowVolumeBar(VolumeBarCaption(volume));
    // Set, not added: one sample tone at the new volume replaces any
    // pending bells.
    Actions.SetBellCount(1);
}

std::string THotKeys::ControlStringInput()
{
    std::string text;
    // Cancelling the box yields no bytes and no error.
    if (!Actions.AskControlString(text))
        return {};
    TControlString parsed = ParseControlString(text);
    if (!parsed.Ok) {
        Actions.PostError(kErrControlString);
        return {};
    }
    return parsed.Bytes;
}
