#pragma once
// The arithmetic of the main window's fixed layout: a status line S pixels
// high over a 3-pixel frame around the 80 x 24 cell terminal area.

#include <array>
#include <cstdint>

struct TBox {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TBox&) const = default;
};

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

inline constexpr int32_t kStatusLabelCount = 8;

struct TWindowLayout {
    int32_t Width = 0;                // W = 80 CellW + 4
    int32_t Height = 0;               // H = S + 24 CellH + 8
    TBox Bevel1;                      // reserves the status line's width
    std::array<TBox, kStatusLabelCount> StatusLabels; // Label1 .. Label8
    TBox Shape1;                      // the frame, pen 3 wide
    TPoint Panel1;                    // the terminal area's origin
    int32_t LayerWidth = 0;           // 80 CellW
    int32_t LayerHeight = 0;          // 24 CellH
};

// CellW, CellH: the terminal font's "#"; StatusH (S): the status font's "#".
TWindowLayout ComputeWindowLayout(int32_t CellW, int32_t CellH, int32_t StatusH);

// Centres a window of Width x Height on the work area (the monitor less its
// desktop panels); a window larger than the area overhangs both sides.
TPoint CentredWindowPosition(const TBox& WorkArea, int32_t Width, int32_t Height);

// Where a window whose frame is Frame goes so that it lies inside the work
// area: moved left and up only as far as it reaches past the right or
// bottom edge; a frame left of or above the area comes to its edge.
TPoint KeptInsideWorkArea(const TBox& WorkArea, const TBox& Frame);
