#pragma once
// The information box of Ctrl+8: screen font, cell size and, while the port
// is open, the connection's ages and the device name. Pure text building;
// the window gathers the values and shows the text.

#include "common/tick.h"

#include <cstdint>
#include <string>

// A duration in words: "999 ms", "1 second", "59 seconds", "1m 00s",
// "23h 59m 59s", "1 day, 02h 03m 04s", "2 days, 00h 00m 00s".
std::string DurationText(int64_t Ms);

struct TInfoBoxData {
    std::string FontName; // VTcursor's font
    int32_t CellW = 0;    // VTcursor's size
    int32_t CellH = 0;
    bool PortOpen = false; // ConnState = 2
    int64_t ConnectedMs = 0; // ElapsedMs(ConnTick)
    int64_t RxAgoMs = 0;     // ElapsedMs(LastRxTick)
    int64_t TxAgoMs = 0;     // ElapsedMs(LastTxTick)
    TTick PasteStartTick = 0;
    TTick PasteLastSendTick = 0;
    std::string TtyName; // the open port's terminal name, empty when no descriptor
};

// The box text in the MessageText form; the port lines only while open.
std::string InformationBoxText(const TInfoBoxData& D);
