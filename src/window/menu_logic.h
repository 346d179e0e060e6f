#pragma once
// The decisions of the command menu, kept free of widgets: which items the
// menu offers, how the connect command gets its settings, the line-format
// characters as port arguments, the select-and-copy text, whether a screen
// font fits, and the font-colour setting with the black/white swap.

#include "common/error_codes.h"
#include "common/palette.h"
#include "common/port_settings.h"

#include <array>
#include <cstdint>
#include <string>


// --- menu items shown and enabled
struct TMenuState {
    bool Connect = false;        // MenuItem1A visible
    bool Disconnect = false;     // MenuItem1B visible
    bool Log = false;            // MenuItem2A visible
    bool StopLog = false;        // MenuItem2B visible
    bool Paste = false;          // MenuItem4A visible
    bool CancelPaste = false;    // MenuItem4B visible
    bool PasteSources = false;   // MenuItem4A1 and MenuItem4A2 enabled
    bool operator==(const TMenuState&) const = default;
};
TMenuState MenuStateFor(int32_t ConnState, bool Logging, int32_t PastePos);

// --- connect
// A worker that has begun no pass for longer than this hangs in a device call.
constexpr int64_t kSerialBusyAfterMs = 300;

enum class TConnectStep {
    ReportBusy,     // post code 11; nothing else changes
    ShowDialog,     // run the connect dialog on Dialog
    QuickReconnect, // open Dialog as prefilled, without a dialog
};

// The remembered connection (the last successful one).
struct TLastConnection {
    std::string& Port;
    int32_t& Baud;
    TLineFormat& Format;
};

// Steps 1 to 4 of the connect command: prefills Dialog from Last (or clears
// both when Last is incomplete) and decides how the settings are got. A quick
// reconnect sets QuickReconnectSpent, which the caller clears when the port
// opens: after a failure the next one shows the dialog. Last itself stays the
// last connection that worked, for the configuration file and the dialog.
TConnectStep PrepareConnect(bool HasSender, int64_t HeartbeatAgeMs, TLastConnection Last, bool& QuickReconnectSpent,
                            TPortSettings& Dialog);

// The arguments of OpenPort from the five characters of a line format:
// data bits and stop bits are the digits' values, parity the position in
// "NOE" (-1 for anything else). A text of another length, which has no such
// characters, is taken as the default format.
struct TOpenPortArgs {
    int32_t DataBits = 0;
    int32_t Parity = -1;
    int32_t StopBits = 0;
    bool operator==(const TOpenPortArgs&) const = default;
};
TOpenPortArgs OpenPortArgs(const TLineFormat& Format);

// --- select and copy: the rows of Shadow ([Row][Col], 1-based), bytes below
// 32 as spaces, trailing spaces removed, joined by LF with none after the last.
template <typename TShadow>
std::string SelectCopyText(const TShadow& Shadow, int32_t Rows, int32_t Cols)
{
    std::string text;
    for (int32_t row = 1; row <= Rows; ++row) {
        std::string line;
        for (int32_t col = 1; col <= Cols; ++col) {
            const auto b = static_cast<unsigned char>(Shadow[row][col]);
            line += b < 32 ? ' ' : static_cast<char>(b);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        if (row > 1)
            text += '\n';
        text += line;
    }
    return text;
}

// --- screen font
struct TFontFitInput {
    int32_t CellW = 0;         // "#" in the new font
    int32_t CellH = 0;
    int32_t WindowWidth = 0;   // the window as it is now
    int32_t WindowHeight = 0;
    int32_t LayerWidth = 0;    // the text layer as it is now
    int32_t LayerHeight = 0;
    int32_t FrameX = 0;        // left border
    int32_t FrameY = 0;        // title bar with the top border
    int32_t WorkWidth = 0;     // work area of the window's monitor
    int32_t WorkHeight = 0;
};
struct TFontFit {
    int32_t ErrCode = kErrNone;       // or kErrFontTooSmall, kErrFontTooLarge
    std::array<int32_t, 4> ErrData{}; // too large: need width, need height, have width, have height
    int32_t NeedWidth = 0;            // the window size the new cell needs
    int32_t NeedHeight = 0;
};
TFontFit CheckFontFit(const TFontFitInput& In);

// --- font colour (the swap itself is SwapBlackAndWhite of the palette)
struct TFontColour {
    TPalette16& Palette;
    bool& SwapBlackWhite;
    int32_t& DefaultFg;
    int32_t& FgIndex;
};
// The font-colour item of value V (1..7 a colour, 8 "swap B/W"): an active
// swap is undone first, then the default foreground is set (7 for the swap)
// and the swap done again for V = 8. Other values change nothing.
void ApplyFontColour(int32_t V, TFontColour State);
