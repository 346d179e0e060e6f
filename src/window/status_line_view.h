#pragma once
// The status line above the terminal area (Bevel1 and Label1..Label8) and
// the window's two titles, as the main loop shows them once per frame. The
// texts and colours come from status_line.h; this view keeps the labels,
// formats a text only when the numbers it is made from changed, and assigns
// a caption, colour or visibility only where it differs from what is shown,
// so that a steady state repaints nothing.

#include "window/status_line.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QWidget;
struct TWindowLayout;

// One reading of what the status line shows, taken by the window.
struct TStatusReading {
    int32_t ConnState = 0;
    std::string_view ConnPort;
    int32_t ConnBaud = 0;
    uint8_t LastChar = 0;
    int32_t CurRow = 1;
    int32_t CurCol = 1;
    uint8_t LastKey = 0;
    bool SerialBusy = false;
    int64_t HeartbeatAgeMs = 0;
    bool SerialInRead = false;
    bool SerialInWrite = false;
    int64_t RxAgeMs = 0;
    int64_t TxAgeMs = 0;
    int32_t RxPercent = 0;
    int32_t PastePos = 0; // 0: no paste runs
    int32_t PasteLen = 0;
    int64_t EscAgeMs = 0;
    std::optional<uint32_t> ModemBits; // read while the port is open; nullopt: the read failed
    bool LampTest = false;
    bool Logging = false;
};

class TStatusLineView {
public:
    // Makes Bevel1 and the eight labels on Window in their start colours,
    // and gives Window its first titles.
    explicit TStatusLineView(QWidget& Window);

    TStatusLineView(const TStatusLineView&) = delete;
    TStatusLineView& operator=(const TStatusLineView&) = delete;

    // S: the height of "#" in the labels' font.
    int32_t FontHeight() const { return StatusFontHeight; }
    // Bevel1 and the labels where the window's layout puts them.
    void Place(const TWindowLayout& Layout);

    // The titles (once per change of the port's state), then the texts and
    // colours of Label1, 2, 3, 4, 7 and 8, then the labels' visibility.
    void Show(const TStatusReading& Now);
    // Label5, the online lamp, in the blink's colour.
    void ShowLampColour(TColor Colour);

    // The port state the titles were last set for (-1 before the first).
    int32_t ShownConnState() const { return ShownConn; }
    // The program's name in the desktop's task list; the caption of the
    // program's simple message boxes.
    const std::string& AppTitle() const { return Title; }
    // Label2 or Label3 is visible: the ages change by the clock.
    bool AgesShown() const;

    QWidget* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;

private:
    void ShowTitles(int32_t ConnState, std::string_view ConnPort, int32_t ConnBaud);
    // The numbers a label's text was last made from (Label1..Label8 at 0..7).
    using TStatusKey = std::array<int64_t, 4>;
    // True, and Key kept as the label's numbers, when Key differs from them.
    bool StatusKeyChanged(int32_t Index, const TStatusKey& Key);

    QWidget& Window;
    std::string Title;
    int32_t ShownConn = -1;
    int32_t StatusFontHeight = 0;
    std::array<std::optional<TStatusKey>, 8> ShownStatusKeys;
};
