/*
 * Checks the window geometry helpers against worked numbers. It covers the layout computed from a
 * cell size and a status height, centring a window on a work area, and moving a frame back inside
 * the work area by as little as needed.
 */
#include "window/layout.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowLayout, Cell10x20WithStatus13)
{
    // With 10x20 cells the layer is 800x480. The shape adds 2 pixels per side to make 804x484, and
    // sits below the bevel at y 17, so 17+484=501.
    const TWindowLayout l = ComputeWindowLayout(10, 20, 13);
    EXPECT_EQ(l.Width, 804);
    EXPECT_EQ(l.Height, 501);
    EXPECT_EQ(l.Shape1, (TBox{0, 17, 804, 484}));
    EXPECT_EQ(l.Panel1, (TPoint{2, 19}));
    EXPECT_EQ(l.LayerWidth, 800);
    EXPECT_EQ(l.LayerHeight, 480);
    EXPECT_EQ(l.Bevel1, (TBox{0, 0, 644, 17}));
    EXPECT_EQ(l.StatusLabels[0], (TBox{2, 2, 161, 13}));
    EXPECT_EQ(l.StatusLabels[7], (TBox{534, 2, 105, 13}));
}

TEST(WindowLayout, CentresOnTheWorkArea)
{
    struct Case {
        TBox workArea;
        TPoint expected;
    };
    // Each point is the area's origin plus half the spare space, truncated toward zero:
    // 1920+(1920-804)/2=2478, and (400-501)/2 gives -50.
    const Case cases[] = {
        {{1920, 0, 1920, 1040}, {2478, 269}}, // second monitor, panel at the bottom
        {{0, 0, 600, 400}, {-102, -50}},      // smaller than the window: overhangs evenly
        {{0, 27, 805, 502}, {0, 27}},         // odd margin truncates
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentredWindowPosition(c.workArea, 804, 501), c.expected) << c.workArea.Left;
}

TEST(WindowLayout, KeepsAGrownWindowInsideTheWorkArea)
{
    struct Case {
        const char* Name;
        TBox Frame;
        TPoint Expected;
    };
    const TBox work{0, 0, 1920, 1040}; // a panel at the bottom
    // A frame past an edge moves back by its overhang: 284+911 runs past 1040, so its top becomes
    // 1040-911=129.
    const Case cases[] = {
        {"inside: stays", {100, 80, 1284, 911}, {100, 80}},
        {"touching the edges: stays", {636, 129, 1284, 911}, {636, 129}},
        {"grown past the bottom", {318, 284, 1284, 911}, {318, 129}},
        {"grown past the right", {700, 10, 1284, 911}, {636, 10}},
        {"past both", {1000, 500, 1284, 911}, {636, 129}},
        {"left of and above the area", {-30, -5, 800, 500}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptInsideWorkArea(work, c.Frame), c.Expected) << c.Name;
    // A work area of a second monitor, right of the first.
    EXPECT_EQ(KeptInsideWorkArea({1920, 0, 1280, 1024}, {2500, 600, 804, 501}), (TPoint{2396, 523}));
}

} // namespace
