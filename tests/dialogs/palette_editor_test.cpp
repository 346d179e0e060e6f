/*
 * Drives the palette editor dialog TForm2 through a fake environment that decides whether Ctrl is
 * held and which numbers the random source yields. The fixture owns the palette array the dialog
 * is built over, so a test can seed it before Open and compare it after the dialog closes. Open
 * must run before any helper, since they all read Editor. Swatch colours pack the three spin edits
 * with the first in the low byte: spins 1, 2, 3 read back as 0x030201.
 */
#include "dialogs/palette_editor.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// A keyboard whose Ctrl the test holds, and a random source that counts up
// from NextRandom.
class TFakeEditorEnv final : public TPaletteEditorEnv {
public:
    bool CtrlHeld() const override { return Ctrl; }
    // Returns the current value and then counts up, so three draws after NextRandom = 10 yield 10,
    // 11 and 12.
    int32_t Random() override { return NextRandom++; }

    bool Ctrl = false;
    int32_t NextRandom = 0;
};

class PaletteEditor : public ::testing::Test {
protected:
    // Replaces any earlier dialog, destroying it, so one test may open several in turn.
    TForm2& Open()
    {
        Editor = std::make_unique<TForm2>(Colors, DefaultPalette, Env);
        return *Editor;
    }
    std::array<int, 3> Spins() const
    {
        return {Editor->SpinEdit1->value(), Editor->SpinEdit2->value(), Editor->SpinEdit3->value()};
    }
    void SetSpins(int R, int G, int B)
    {
        Editor->SpinEdit1->setValue(R);
        Editor->SpinEdit2->setValue(G);
        Editor->SpinEdit3->setValue(B);
    }
    bool ShownSelected(int I) const
    {
        // A selected swatch's caption is drawn bold at 12 points; ShownPlain checks the unselected
        // look of non-bold 10 points.
        const QFont f = Editor->SwatchLabels[I]->font();
        return f.bold() && f.pointSize() == 12;
    }
    bool ShownPlain(int I) const
    {
        const QFont f = Editor->SwatchLabels[I]->font();
        return !f.bold() && f.pointSize() == 10;
    }
    // The colour swatch I's caption is written in.
    TColor CaptionColour(int I) const
    {
        return RgbToColor(Editor->SwatchLabels[I]->palette().color(QPalette::WindowText).rgb());
    }

    // The dialog writes saved swatches back into this array and leaves it untouched on cancel, as
    // the Save and Cancel tests check.
    TPalette16 Colors = DefaultPalette;
    TFakeEditorEnv Env;
    std::unique_ptr<TForm2> Editor;
};

TEST(CaptionColor, LumaRule)
{
    struct TCase {
        TColor Background;
        TColor Caption;
    };
    // The caption turns from black to white between 0x808080 and 0x7F7F7F; pure green (0x00FF00)
    // is bright enough for a black caption while the other two pure primaries are not.
    const TCase cases[] = {
        {0x808080, 0x000000}, {0x7F7F7F, 0xFFFFFF}, {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000},
        {0x00FF00, 0x000000}, {0x0000FF, 0xFFFFFF}, {0xFF0000, 0xFFFFFF},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CaptionColorFor(c.Background), c.Caption) << std::hex << c.Background;
}

TEST_F(PaletteEditor, OpensWithSwatchZeroSelected)
{
    TForm2& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), "Palette Editor");
    EXPECT_EQ(dlg.SelectedSwatch, 0);
    EXPECT_TRUE(ShownSelected(0));
    EXPECT_EQ(Spins(), (std::array<int, 3>{0, 0, 0}));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(dlg.SwatchColor(i), DefaultPalette[i]) << i;
        // In the default palette only swatches 7, 8, 10, 11, 14 and 15 are light enough for a
        // black caption.
        const bool black = i == 7 || i == 8 || i == 10 || i == 11 || i == 14 || i == 15;
        EXPECT_EQ(CaptionColour(i), black ? 0x000000 : 0xFFFFFF) << i;
    }
    EXPECT_EQ(dlg.SwatchLabels[8]->text(), "Gray");
    // Swatches are laid out eight per column at a 32-pixel pitch: swatch 8 heads the second column
    // at x = 144, and swatch 7 ends the first at y = 37 + 224 = 261.
    EXPECT_EQ(dlg.SwatchLabels[8]->geometry(), QRect(144, 37, 110, 30));
    EXPECT_EQ(dlg.SwatchLabels[7]->geometry(), QRect(32, 37 + 32 * 7, 110, 30));
}

TEST_F(PaletteEditor, SpinEditsColourTheSelectedSwatch)
{
    TForm2& dlg = Open();
    SetSpins(128, 128, 128);
    EXPECT_EQ(dlg.SwatchColor(0), 0x808080);
    EXPECT_EQ(CaptionColour(0), 0x000000);
    SetSpins(127, 127, 127);
    EXPECT_EQ(dlg.SwatchColor(0), 0x7F7F7F);
    EXPECT_EQ(CaptionColour(0), 0xFFFFFF);
    SetSpins(1, 2, 3);
    EXPECT_EQ(dlg.SwatchColor(0), 0x030201);
    // 300 ends up as 0xFF in the low byte, and the other two bytes keep the 2 and 3 set before.
    dlg.SpinEdit1->setValue(300);
    EXPECT_EQ(dlg.SwatchColor(0), 0x0302FF) << "channels stay within 0..255";
}

TEST_F(PaletteEditor, ClickingASwatchLoadsItWithoutChangingColours)
{
    TForm2& dlg = Open();
    // This test alone goes through a real mouse click on the shown dialog; the others select with
    // PALnClick directly.
    dlg.show();
    QTest::mouseClick(dlg.SwatchLabels[9], Qt::LeftButton);
    EXPECT_EQ(dlg.SelectedSwatch, 9);
    EXPECT_EQ(Spins(), (std::array<int, 3>{255, 0, 0}));
    EXPECT_TRUE(ShownSelected(9));
    EXPECT_TRUE(ShownPlain(0));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dlg.SwatchColor(i), DefaultPalette[i]) << i;
}

TEST_F(PaletteEditor, ResetOne)
{
    TForm2& dlg = Open();
    dlg.PALnClick(dlg.SwatchLabels[3]);
    SetSpins(1, 2, 3);
    dlg.Button1->click();
    // Without Ctrl, Button1 restores only the selected swatch's default, 0x008080 for swatch 3,
    // and loads it into the spin edits as 128, 128, 0.
    EXPECT_EQ(dlg.SwatchColor(3), 0x008080);
    EXPECT_EQ(Spins(), (std::array<int, 3>{0x80, 0x80, 0}));

    Env.Ctrl = true;
    Env.NextRandom = 10;
    // With Ctrl held the same button draws three values for the three channels: 10, 11, 12 pack to
    // 0x0C0B0A.
    dlg.Button1->click();
    EXPECT_EQ(Spins(), (std::array<int, 3>{10, 11, 12}));
    EXPECT_EQ(dlg.SwatchColor(3), 0x0C0B0A);
}

TEST_F(PaletteEditor, ResetAllStartsAfterTheSelectedSwatch)
{
    TForm2& dlg = Open();
    dlg.PALnClick(dlg.SwatchLabels[5]);
    Env.Ctrl = true;
    dlg.Button2->click();
    // Three draws per swatch, swatches 6..15, 0..5 in this order.
    for (int n = 0; n < 16; ++n) {
        // Worked example: n = 0 is swatch 6 with draws 0, 1, 2, giving 0x020100; the last, n = 15,
        // is the selected swatch 5 with draws 45, 46, 47, which the spin edits then show.
        const int swatch = (6 + n) % 16;
        const int r = 3 * n;
        EXPECT_EQ(dlg.SwatchColor(swatch), r + (r + 1) * 256 + (r + 2) * 65536) << swatch;
    }
    EXPECT_EQ(dlg.SelectedSwatch, 5);
    EXPECT_EQ(Spins(), (std::array<int, 3>{45, 46, 47}));

    Env.Ctrl = false;
    // Without Ctrl, Button2 restores every default while keeping swatch 5 selected, so the spin
    // edits show its default 128, 0, 128.
    dlg.Button2->click();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dlg.SwatchColor(i), DefaultPalette[i]) << i;
    EXPECT_EQ(dlg.SelectedSwatch, 5);
    EXPECT_EQ(Spins(), (std::array<int, 3>{128, 0, 128}));
    EXPECT_TRUE(ShownSelected(5));
}

// The spin edits still show the previous swatch when the next one is reset;
// a reset to those very values must still reach the swatch.
TEST_F(PaletteEditor, ResetAllResetsASwatchWhoseDefaultTheSpinEditsAlreadyShow)
{
    // Swatch 6 starts away from its default so that a missed reset would show.
    Colors[6] = 0x123456;
    TForm2& dlg = Open();
    dlg.PALnClick(dlg.SwatchLabels[5]);
    SetSpins(0, 128, 128); // swatch 5 now shows swatch 6's default
    // Env.Ctrl is still false, so this is a reset to defaults.
    dlg.Button2Click();
    EXPECT_EQ(dlg.SwatchColor(6), DefaultPalette[6]);
}

TEST_F(PaletteEditor, SaveHandsBackTheSwatches)
{
    TForm2& dlg = Open();
    dlg.PALnClick(dlg.SwatchLabels[15]);
    SetSpins(1, 2, 3);
    dlg.Button3->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    TPalette16 expected = DefaultPalette;
    expected[15] = 0x030201;
    EXPECT_EQ(Colors, expected);
}

TEST_F(PaletteEditor, CancelAndCloseLeaveThePalette)
{
    // Round 0 cancels with Button4, round 1 rejects as closing the window does; each round reseeds
    // Colors and opens a fresh dialog, and both the spin edit change and the reset-all must be
    // discarded.
    for (int way = 0; way < 2; ++way) {
        Colors = DefaultPalette;
        Colors[4] = 0x445566;
        const TPalette16 before = Colors;
        TForm2& dlg = Open();
        dlg.PALnClick(dlg.SwatchLabels[4]);
        SetSpins(9, 9, 9);
        dlg.Button2Click();
        if (way == 0)
            dlg.Button4->click();
        else
            dlg.reject();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(Colors, before);
    }
}

} // namespace
