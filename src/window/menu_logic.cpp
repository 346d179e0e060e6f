/*
 * Pure decisions for the command menu, turning window state into menu flags, a connect step, port
 * arguments, a font-fit result or palette changes, written back only through reference members and
 * parameters.
 */
#include "window/menu_logic.h"

#include "common/screen_size.h"

#include <string_view>

// Each pair is complementary, so just one of Connect/Disconnect, Log/StopLog and Paste/CancelPaste
// is true; paste sources are enabled only while connected.
TMenuState MenuStateFor(int32_t ConnState, bool Logging, int32_t PastePos)
{
    TMenuState s;
    s.Connect = ConnState == 0;
    s.Disconnect = ConnState != 0;
    s.Log = !Logging;
    s.StopLog = Logging;
    s.Paste = PastePos == 0;
    s.CancelPaste = PastePos != 0;
    s.PasteSources = ConnState != 0;
    return s;
}

TConnectStep PrepareConnect(bool HasSender, int64_t HeartbeatAgeMs, TLastConnection Last, bool& QuickReconnectSpent,
                            TPortSettings& Dialog)
{
    // The busy check comes first, so a hung worker leaves Dialog, Last and the flag untouched.
    if (HeartbeatAgeMs > kSerialBusyAfterMs)
        return TConnectStep::ReportBusy;
    if (!Last.Port.empty() && Last.Baud != 0) {
        Dialog.Port = Last.Port;
        Dialog.Baud = Last.Baud;
        Dialog.Format = Last.Format;
    } else {
        Dialog.Port.clear();
        Last.Port.clear();
        Dialog.Baud = 0;
        Last.Baud = 0;
        Dialog.Format = kDefaultLineFormat;
        Last.Format = kDefaultLineFormat;
    }
    if (HasSender || Dialog.Port.empty() || QuickReconnectSpent)
        return TConnectStep::ShowDialog;
    QuickReconnectSpent = true;
    return TConnectStep::QuickReconnect;
}

TOpenPortArgs OpenPortArgs(const TLineFormat& Format)
{
    const TLineFormat& f = Format.size() == kDefaultLineFormat.size() ? Format : kDefaultLineFormat;
    TOpenPortArgs args;
    // Characters 0 and 4 are digits taken as values ('8' minus 48 gives 8); character 2 indexes
    // "NOE", so 'E' gives 2.
    args.DataBits = static_cast<unsigned char>(f[0]) - 48;
    const size_t parity = std::string_view("NOE").find(f[2]);
    args.Parity = parity == std::string_view::npos ? -1 : static_cast<int32_t>(parity);
    args.StopBits = static_cast<unsigned char>(f[4]) - 48;
    return args;
}

TFontFit CheckFontFit(const TFontFitInput& In)
{
    TFontFit fit;
    if (In.CellW < 8) {
        fit.ErrCode = kErrFontTooSmall;
        return fit;
    }
    // The window keeps its non-text margins, and the text layer becomes the new cell times the
    // screen's columns and rows.
    fit.NeedWidth = In.WindowWidth - In.LayerWidth + In.CellW * kScreenCols;
    fit.NeedHeight = In.WindowHeight - In.LayerHeight + In.CellH * kScreenRows;
    const int32_t haveWidth = In.WorkWidth - 2 * In.FrameX;
    const int32_t haveHeight = In.WorkHeight - (In.FrameX + In.FrameY);
    if (fit.NeedWidth > haveWidth || fit.NeedHeight > haveHeight) {
        fit.ErrCode = kErrFontTooLarge;
        fit.ErrData = {fit.NeedWidth, fit.NeedHeight, haveWidth, haveHeight};
    }
    return fit;
}

void ApplyFontColour(int32_t V, TFontColour State)
{
    if (V < 1 || V > 8)
        return;
    // State holds references, so undoing and redoing the swap changes the caller's palette and
    // flag.
    if (State.SwapBlackWhite) {
        SwapBlackAndWhite(State.Palette);
        State.SwapBlackWhite = false;
    }
    State.DefaultFg = V <= 7 ? V : 7;
    State.FgIndex = State.DefaultFg;
    if (V == 8) {
        SwapBlackAndWhite(State.Palette);
        State.SwapBlackWhite = true;
    }
}
