// The terminal reset, full and light: what each clears and keeps, and
// that only the full one asks the host to discard what is outside the
// engine (the window's link: tests/window/terminal_link_test.cpp).

#include "support/file_text.h"
#include "support/temp_folder.h"
#include "support/terminal_rig.h"

namespace {

// A terminal with every piece of state the reset deals with changed.
void Dirty(TTermRig& R)
{
    // Changes the scroll region to rows 5 to 20, sets bold, underline, dim, reverse and both
    // colours, turns on insert mode and two mouse modes, and hides the cursor, so each reset has
    // something to undo or keep.
    R.Feed("\x1b[5;20r\x1b[1;4;2;7;33;45m\x1b[4h\x1b[?1000h\x1b[?1006h\x1b[?25l");
    R.Term.GotoCell(80, 10);
    R.Put("Z"); // wrap pending
    // Green ink of width 9: the light reset test expects exactly these pen values to survive.
    R.Term.Gfx.GfxInk(0, 255, 0, 9);
    R.Term.Gfx.GfxClear(0, 0, 50, 50);
    R.Feed("\x10PLOT 3 3\r");
    // Set after the PLOT so that the full reset's keeping of the pen position is checked against a
    // known value.
    R.Term.Gfx.PenX = 17;
    // Settings that neither reset may touch; Palette[4] also gives the light reset test a
    // background colour it can recognise.
    R.Term.DefaultFg = 2;
    R.Term.DimMode = 2;
    R.Term.Palette[4] = 0x123456;
}

TEST(TerminalReset, FullResetRestoresDefaultsAndClearsBothLayers)
{
    TTermRig r;
    Dirty(r);
    // Argument 0 is the full reset and 1 the light one, as the logging test's keep loop shows.
    r.Term.ResetTerminal(0);
    const auto& a = r.Term.Attr;
    // 2 matches the DefaultFg that Dirty set.
    EXPECT_EQ(a.FgIndex, 2);
    EXPECT_EQ(a.BgIndex, 0);
    EXPECT_EQ(a.TextStyle, 0);
    EXPECT_FALSE(a.DimAttr);
    EXPECT_FALSE(a.ReverseAttr);
    EXPECT_EQ(r.Term.MouseMode, 0);
    EXPECT_TRUE(r.Term.Cursor.CursorOn);
    EXPECT_FALSE(r.Term.Cursor.InsertMode);
    EXPECT_EQ(r.Term.Cursor.ScrollTop, 1);
    EXPECT_EQ(r.Term.Cursor.ScrollBottom, 24);
    EXPECT_EQ(r.Term.Cursor.CurCol, 1);
    EXPECT_EQ(r.Term.Cursor.CurRow, 1);
    EXPECT_TRUE(r.Term.Cursor.CursorMoved);
    EXPECT_EQ(r.Term.Gfx.PenColor, 0x0000FF);
    EXPECT_EQ(r.Term.Gfx.PenWidth, 1);
    EXPECT_EQ(r.Term.Gfx.PenX, 17); // the pen position is kept
    EXPECT_FALSE(r.Term.Gfx.Visible);
    // The full reset asks the host to discard exactly once.
    EXPECT_EQ(r.Host.Discards, 1);
    // Settings are not the reset's business.
    EXPECT_EQ(r.Term.DefaultFg, 2);
    EXPECT_EQ(r.Term.DimMode, 2);
    EXPECT_EQ(r.Term.Palette[4], 0x123456);

    // The text layer must be filled entirely with palette entry 0, and the graphics layer must be
    // transparent zero everywhere.
    QImage clearText(r.Term.Image1.size(), QImage::Format_RGB32);
    clearText.fill(r.Rgb(0));
    EXPECT_TRUE(r.Term.Image1 == clearText);
    for (int y = 0; y < r.Term.Image2.height(); ++y)
        for (int x = 0; x < r.Term.Image2.width(); ++x)
            ASSERT_EQ(reinterpret_cast<const uint32_t*>(r.Term.Image2.constScanLine(y))[x], 0u);
    for (int row = 1; row <= kScreenRows; ++row)
        EXPECT_EQ(r.Row(row), std::string(80, ' '));

    // The pending wrap from column 80 must not survive the reset, so the next character lands in
    // the top-left cell.
    r.Put("x");
    EXPECT_EQ(r.Term.TextShadow[1][1], 'x');
}

TEST(TerminalReset, LightResetKeepsAttributesModesAndRegion)
{
    TTermRig r;
    Dirty(r);
    // Background 4 makes the cleared text layer comparable with the Palette[4] value that Dirty
    // set.
    r.Term.Attr.BgIndex = 4;
    const TTextAttr attr = r.Term.Attr;
    r.Term.ResetTerminal(1);
    EXPECT_EQ(r.Term.Attr.FgIndex, attr.FgIndex);
    EXPECT_EQ(r.Term.Attr.BgIndex, 4);
    EXPECT_EQ(r.Term.Attr.TextStyle, attr.TextStyle);
    // Dim and reverse stay on from the SGR in Dirty.
    EXPECT_TRUE(r.Term.Attr.DimAttr);
    EXPECT_TRUE(r.Term.Attr.ReverseAttr);
    EXPECT_EQ(r.Term.MouseMode, 0x0110);
    EXPECT_FALSE(r.Term.Cursor.CursorOn);
    EXPECT_TRUE(r.Term.Cursor.InsertMode);
    EXPECT_EQ(r.Term.Cursor.ScrollTop, 5);
    EXPECT_EQ(r.Term.Cursor.ScrollBottom, 20);
    EXPECT_EQ(r.Term.Gfx.PenColor, 0x00FF00);
    EXPECT_EQ(r.Term.Gfx.PenWidth, 9);
    EXPECT_EQ(r.Host.Discards, 0);
    // Even the light reset homes the cursor.
    EXPECT_EQ(r.Term.Cursor.CurCol, 1);
    EXPECT_EQ(r.Term.Cursor.CurRow, 1);
    EXPECT_FALSE(r.Term.Gfx.Visible);
    QImage clearText(r.Term.Image1.size(), QImage::Format_RGB32);
    clearText.fill(ColorToRgb(0x123456)); // the plain background entry, no dim offset
    EXPECT_TRUE(r.Term.Image1 == clearText);
}

TEST(TerminalReset, FullResetStopsLoggingLightResetDoesNot)
{
    for (const int keep : {0, 1}) {
        TTermRig r;
        const TTempFolder folder;
        const std::string path = folder.File("reset.log");
        // Opens the log directly and raises the flag so the test needs no logging setup.
        r.Term.LogFile = std::fopen(path.c_str(), "wb");
        r.Term.Logging = true;
        r.Put("AB");
        r.Term.ResetTerminal(keep);
        EXPECT_EQ(r.Term.Logging, keep != 0);
        EXPECT_EQ(r.Term.LogFile == nullptr, keep == 0);
        r.Put("C\r");
        r.Term.StopLogging();
        // The full reset closes the log after "AB"; the light one keeps writing until StopLogging.
        EXPECT_EQ(FileText(path), keep == 0 ? "AB" : "ABC\r");
    }
}

TEST(TerminalReset, SequencesBeingCollectedSurviveBothResets)
{
    for (const int keep : {0, 1}) {
        TTermRig r;
        // Half of a cursor-position sequence; "0H" after the reset must complete it as row 5,
        // column 10.
        r.Feed("\x1b[5;1");
        r.Term.ResetTerminal(keep);
        r.Feed("0H");
        EXPECT_EQ(r.Term.Cursor.CurRow, 5) << keep;
        EXPECT_EQ(r.Term.Cursor.CurCol, 10) << keep;
        // A graphics command cut by a reset; only the closing CR runs it and makes the layer
        // visible.
        r.Feed("\x10PLOT 1");
        r.Term.ResetTerminal(keep);
        EXPECT_FALSE(r.Term.Gfx.Visible);
        r.Feed(" 2\r");
        EXPECT_TRUE(r.Term.Gfx.Visible) << keep;
        // Neither interrupted sequence may leak into the text rows it touched.
        EXPECT_EQ(r.Trimmed(1), "") << keep;
        EXPECT_EQ(r.Trimmed(5), "") << keep;
    }
}

} // namespace
