#include "window/layout.h"

#include "common/screen_size.h"

#include <algorithm>

namespace {

constexpr int32_t kFrame = 2;        // from the frame's outer edge to the terminal area
constexpr int32_t kBevelWidth = 644; // the status line's full width

struct TLabelSpan {
    int32_t Left;
    int32_t Width;
};
// Where each status label sits before the 2-pixel inset of the frame.
constexpr std::array<TLabelSpan, kStatusLabelCount> kStatusSpans = {{
    {0, 161}, {173, 35}, {220, 35}, {268, 35}, {310, 65}, {382, 65}, {454, 65}, {532, 105},
}};

} // namespace

TWindowLayout ComputeWindowLayout(int32_t CellW, int32_t CellH, int32_t StatusH)
{
    TWindowLayout l;
    l.LayerWidth = kScreenCols * CellW;
    l.LayerHeight = kScreenRows * CellH;
    l.Bevel1 = {0, 0, kBevelWidth, StatusH + 4};
    for (int32_t i = 0; i < kStatusLabelCount; ++i)
        l.StatusLabels[i] = {kStatusSpans[i].Left + 2, 2, kStatusSpans[i].Width, StatusH};
    l.Shape1 = {0, StatusH + 4, l.LayerWidth + 2 * kFrame, l.LayerHeight + 2 * kFrame};
    l.Panel1 = {l.Shape1.Left + kFrame, l.Shape1.Top + kFrame};
    l.Width = l.Shape1.Width;
    l.Height = l.Shape1.Top + l.Shape1.Height;
    return l;
}

TPoint CentredWindowPosition(const TBox& WorkArea, int32_t Width, int32_t Height)
{
    // Integer division truncates toward zero, also for a negative margin.
    return {WorkArea.Left + (WorkArea.Width - Width) / 2, WorkArea.Top + (WorkArea.Height - Height) / 2};
}

TPoint KeptInsideWorkArea(const TBox& WorkArea, const TBox& Frame)
{
    auto inside = [](int32_t At, int32_t Size, int32_t AreaAt, int32_t AreaSize) {
        return std::max(std::min(At, AreaAt + AreaSize - Size), AreaAt);
    };
    return {inside(Frame.Left, Frame.Width, WorkArea.Left, WorkArea.Width),
            inside(Frame.Top, Frame.Height, WorkArea.Top, WorkArea.Height)};
}
