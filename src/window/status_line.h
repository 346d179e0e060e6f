#pragma once
// The status line above the terminal area and the two titles: texts,
// colours and visibility as pure functions of one snapshot of the program's
// state, taken by the main loop tick. The window assigns a caption or colour
// only when it differs from what the label shows.

#include "common/palette.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The program's name: the application's, and the window's first title.
inline constexpr std::string_view kProgramTitle = "Kolvane64";

// A label background; nullopt draws the label transparent over the window.
using TLabelColour = std::optional<TColor>;

inline constexpr TColor kStatusGray = 0x808080;
inline constexpr TColor kStatusLime = 0x00FF00;
inline constexpr TColor kStatusYellow = 0x00FFFF;
inline constexpr TColor kStatusAqua = 0xFFFF00;
inline constexpr TColor kStatusRed = 0x0000FF;

// The serial worker looks stuck once its heartbeat is this old.
inline constexpr int64_t kSerialBusyMs = 300;
inline bool IsSerialBusy(int64_t HeartbeatAgeMs) { return HeartbeatAgeMs > kSerialBusyMs; }

struct TTitles {
    std::string Caption;  // the window caption
    std::string AppTitle; // the program's name in the desktop's task list
};

// The titles for ConnState 0 (offline) and 2 (open); nullopt for any other
// state, which leaves both titles as they are.
std::optional<TTitles> TitlesFor(int32_t ConnState, std::string_view ConnPort, int32_t ConnBaud);

// Label1: "41 row=05 col=12 key=61"; a last key of 255 (CR LF sent by
// Alt+Enter) shows as key=\n.
std::string CursorStatusText(uint8_t LastChar, int32_t CurRow, int32_t CurCol, int32_t LastKey);

// Label2 and Label3: "07.3s", "01:00" or " >1h ". A negative age (a tick
// the worker stamped after this thread read the clock) counts as 0.
std::string AgeText(int64_t AgeMs);
// The step of AgeText's clock an age falls in: two ages give the same text
// exactly when they give the same step, so the window formats an age only
// when its step changed (every tick would otherwise format it).
int64_t AgeTextStep(int64_t AgeMs);

// The age a label shows and its background: the heartbeat's age in the
// worker's colours while the worker looks stuck, else the given age.
struct TAgeStatus {
    std::string Text;
    TLabelColour Colour;
};
TAgeStatus AgeStatus(bool SerialBusy, int64_t HeartbeatAgeMs, bool SerialInLoop, int64_t AgeMs);
// AgeStatus's colour alone.
TLabelColour AgeColour(bool SerialBusy, bool SerialInLoop);

// Label4 and RxNearlyFull: the bytes waiting in the receive ring as a whole
// percent of its size, capped at 99.
int32_t RxPercent(int32_t Waiting);
std::string RxPercentText(int32_t Percent);
TColor RxPercentColour(int32_t Percent);
// Raised from 99 %, cleared below 95 %, kept in between.
bool NextRxNearlyFull(int32_t Percent, bool RxNearlyFull);

// Label7: the bytes of the running paste still to send, "[000010]", or
// "000000" while no paste runs. Its colour is applied only together with a
// new caption: lime once no escape sequence came for 500 ms, else aqua.
std::string PasteCounterText(int32_t PastePos, int32_t PasteLen);
TColor PasteCounterColour(int64_t EscAgeMs);

// Label8. ModemBits: the modem-line bits (DtrBit .. DsrBit of port_state.h),
// nullopt when reading them failed.
// Offline it reads "## lamp test ##".
std::string ModemLinesText(int32_t ConnState, std::optional<uint32_t> ModemBits);

// Label5, the online lamp: flashes yellow every 250 ms while the screen is
// held (BlinkPhase 0..3).
TColor OnlineLampColour(bool Hold, int32_t BlinkPhase);

struct TStatusVisibility {
    bool Ages;      // Label2, Label3
    bool Lines;     // Label4, Label5, Label8
    bool Logging;   // Label6
    bool Paste;     // Label7
};
TStatusVisibility StatusVisibility(int32_t ConnState, bool SerialBusy, bool LampTest, bool Logging,
                                   bool PasteRunning);
