/*
 * Edits a 16-colour palette in a dialog where each swatch's colour lives only in its label's
 * background. A click on a swatch makes it the selected one and loads its channels into the three
 * spin edits. Any spin edit change then writes all three values back to the selected swatch.
 * SelectedSwatch is set to -1 while the spin edits are loaded, so that loading writes to no
 * swatch. Save copies every label's colour into EditorPalette; Cancel leaves it alone.
 */
#include "dialogs/palette_editor.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <cstdlib>

namespace {

constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kFrameGrey = 0x808080;
constexpr int kSelectedPointSize = 12;
constexpr int kPlainPointSize = 10;

const char* const kSwatchCaptions[16] = {
    "BLACK", "Red", "Green", "Yellow", "Blue", "Magenta", "Cyan", "WHITE",
    "Gray",  "Red", "Green", "Yellow", "Blue", "Magenta", "Cyan", "WHITE",
};

// Red is the low byte and blue is bits 16 to 23.
int Red(TColor C) { return C & 0xFF; }
int Green(TColor C) { return (C >> 8) & 0xFF; }
int Blue(TColor C) { return (C >> 16) & 0xFF; }
// For example, FromChannels(1, 2, 3) = 1 + 512 + 196608 = 0x030201.
TColor FromChannels(int R, int G, int B) { return R + G * 256 + B * 65536; }

QColor ToQColor(TColor C) { return QColor::fromRgb(ColorToRgb(C)); }

QLabel* MakeLabel(const char* Caption, QWidget* Parent, int Left, int Top, int Width, int Height)
{
    auto* label = new QLabel(Caption, Parent);
    label->setGeometry(Left, Top, Width, Height);
    return label;
}

void SetCaptionFont(QLabel* Label, bool Selected)
{
    QFont font = Label->font();
    font.setBold(Selected);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setPointSize(Selected ? kSelectedPointSize : kPlainPointSize);
    Label->setFont(font);
}

} // namespace

TColor CaptionColorFor(TColor Background)
{
    // The weights are scaled by 10000 and the division truncates. Pure green gives 7152 * 255 /
    // 10000 = 182, so the caption is black. Pure blue (0xFF0000) gives 18, so it is white.
    const int luma = (2126 * Red(Background) + 7152 * Green(Background) + 722 * Blue(Background)) / 10000;
    return luma > 127 ? kBlack : kWhite;
}

bool TPaletteEditorEnv::CtrlHeld() const
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

int32_t TPaletteEditorEnv::Random()
{
    return std::rand();
}

TPaletteEditorEnv& TPaletteEditorEnv::Real()
{
    static TPaletteEditorEnv machine;
    return machine;
}

TForm2::TForm2(TPalette16& EditorPalette, const TPalette16& SwatchDefaults, TPaletteEditorEnv& Env)
    : QDialog(nullptr,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      EditorPalette(EditorPalette),
      SwatchDefaults(SwatchDefaults),
      Env(Env)
{
    setWindowTitle("Palette Editor");
    setFixedSize(420, 348);
    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 0, 420, 348);

    Shape1 = new QFrame(Panel1);
    Shape1->setGeometry(29, 34, 228, 260);
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(1);
    QPalette framePalette = Shape1->palette();
    framePalette.setColor(QPalette::WindowText, ToQColor(kFrameGrey));
    Shape1->setPalette(framePalette);
    Shape1->setEnabled(false);

    for (int i = 0; i < 16; ++i) {
        // Swatches 0..7 fill the left column and 8..15 the right one, in rows 32 px apart. For
        // example, i = 10 gives left 144 and top 37 + 64 = 101.
        const int left = i < 8 ? 32 : 144;
        const int top = 37 + 32 * (i % 8);
        QLabel* swatch = MakeLabel(kSwatchCaptions[i], Panel1, left, top, 110, 30);
        swatch->setObjectName(QString("Colour%1").arg(i));
        swatch->setAutoFillBackground(true);
        swatch->setAlignment(Qt::AlignCenter);
        // The dialog's eventFilter turns a release on the label into a selection.
        swatch->installEventFilter(this);
        SwatchLabels[i] = swatch;
    }
    for (int i = 0; i < 8; ++i)
        MakeLabel(std::to_string(i).c_str(), Panel1, 7, 37 + 32 * i, 20, 30)->setAlignment(Qt::AlignCenter);
    MakeLabel("dimmed", Panel1, 32, 10, 110, 20)->setAlignment(Qt::AlignCenter);
    MakeLabel("normal", Panel1, 144, 10, 110, 20)->setAlignment(Qt::AlignCenter);
    MakeLabel("Red:", Panel1, 280, 37, 40, 28);
    MakeLabel("Green:", Panel1, 280, 86, 40, 28);
    MakeLabel("Blue:", Panel1, 280, 135, 40, 28);

    const int spinTops[3] = {37, 86, 135};
    QSpinBox** spins[3] = {&SpinEdit1, &SpinEdit2, &SpinEdit3};
    for (int i = 0; i < 3; ++i) {
        auto* spin = new QSpinBox(Panel1);
        spin->setGeometry(336, spinTops[i], 72, 28);
        spin->setRange(0, 255);
        // The three spin edits share one handler, and it rereads all three values.
        connect(spin, &QSpinBox::valueChanged, this, [this] { SpinEditChange(); });
        *spins[i] = spin;
    }
    setTabOrder(SpinEdit1, SpinEdit2);
    setTabOrder(SpinEdit2, SpinEdit3);

    struct TButtonLayout {
        QPushButton** Button;
        const char* Caption;
        int Left;
        void (TForm2::*Click)();
    };
    const TButtonLayout buttons[] = {
        {&Button1, "Reset ONE", 29, &TForm2::Button1Click},
        {&Button2, "Reset ALL", 120, &TForm2::Button2Click},
        {&Button4, "Cancel", 232, &TForm2::Button4Click},
        {&Button3, "Save", 323, &TForm2::Button3Click},
    };
    for (const TButtonLayout& item : buttons) {
        auto* button = new QPushButton(item.Caption, Panel1);
        button->setGeometry(item.Left, 306, 85, 30);
        button->setFocusPolicy(Qt::ClickFocus);
        button->setAutoDefault(false);
        // Each button calls the member function stored in its layout row.
        connect(button, &QPushButton::clicked, this, [this, click = item.Click] { (this->*click)(); });
        *item.Button = button;
    }

    FormCreate();
}

void TForm2::FormCreate()
{
    for (int i = 0; i < 16; ++i)
        SetSwatchColor(i, EditorPalette[i]);
    // Cleared before loading so the spin edit changes are ignored; SelectedSwatch is set to 0 only
    // once all three hold swatch 0's channels.
    SelectedSwatch = -1;
    LoadSpinEdits(SwatchColor(0));
    QFont font = SwatchLabels[0]->font();
    font.setBold(true);
    font.setPointSize(kSelectedPointSize);
    SwatchLabels[0]->setFont(font);
    SelectedSwatch = 0;
}

void TForm2::SetSwatchColor(int Index, TColor Color)
{
    QLabel* swatch = SwatchLabels[Index];
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, ToQColor(Color));
    pal.setColor(QPalette::WindowText, ToQColor(CaptionColorFor(Color)));
    swatch->setPalette(pal);
}

TColor TForm2::SwatchColor(int Index) const
{
    return RgbToColor(SwatchLabels[Index]->palette().color(QPalette::Window).rgb());
}

void TForm2::LoadSpinEdits(TColor Color)
{
    SpinEdit1->setValue(Red(Color));
    SpinEdit2->setValue(Green(Color));
    SpinEdit3->setValue(Blue(Color));
}

void TForm2::SpinEditChange()
{
    // -1 means the spin edits are being loaded; otherwise each setValue would write a mix of new
    // and old channels into the swatch.
    if (SelectedSwatch < 0 || SelectedSwatch > 15)
        return;
    SetSwatchColor(SelectedSwatch, FromChannels(SpinEdit1->value(), SpinEdit2->value(), SpinEdit3->value()));
}

void TForm2::PALnClick(QObject* Sender)
{
    for (int i = 0; i < 16; ++i) {
        if (Sender == SwatchLabels[i]) {
            SetCaptionFont(SwatchLabels[i], true);
            // Without this, loading swatch i's channels would overwrite the previously selected
            // swatch one channel at a time.
            SelectedSwatch = -1;
            LoadSpinEdits(SwatchColor(i));
            SelectedSwatch = i;
        } else {
            SetCaptionFont(SwatchLabels[i], false);
        }
    }
}

bool TForm2::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        auto* widget = qobject_cast<QWidget*>(Watched);
        // A selection needs the left button released inside the label, so pressing and then
        // dragging off selects nothing. The event is consumed.
        if (mouse->button() == Qt::LeftButton && widget && widget->rect().contains(mouse->position().toPoint())) {
            for (QLabel* swatch : SwatchLabels)
                if (Watched == swatch) {
                    PALnClick(swatch);
                    return true;
                }
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// The selected swatch takes random channels (red, green, blue drawn in this
// order) or its default colour, through the spin edits.
void TForm2::ResetSwatch(bool Random)
{
    TColor color;
    if (Random) {
        // Only the low 8 bits of each draw are used, so any value Random returns fits 0..255.
        auto draw = [this] { return static_cast<int>(Env.Random() & 0xFF); };
        const int r = draw();
        const int g = draw();
        const int b = draw();
        color = FromChannels(r, g, b);
    } else {
        // SelectedSwatch is 0..15 here, because both callers check it first.
        color = SwatchDefaults[SelectedSwatch];
    }
    LoadSpinEdits(color);
    // A spin edit that already holds its new value reports no change; Reset
    // ALL moves the selection without reloading the spin edits, so the swatch
    // is written once more here.
    SpinEditChange();
}

void TForm2::Button1Click()
{
    if (SelectedSwatch < 0 || SelectedSwatch > 15)
        return;
    // With Ctrl held the swatch gets a random colour; otherwise it gets its default.
    ResetSwatch(Env.CtrlHeld());
}

void TForm2::Button2Click()
{
    if (SelectedSwatch < 0 || SelectedSwatch > 15)
        return;
    // Ctrl is read once, so all 16 swatches are reset the same way.
    const bool random = Env.CtrlHeld();
    const int selected = SelectedSwatch;
    // This visits every swatch once and ends on the selected one. With selected 5, it goes 6..15,
    // then 0..5. SelectedSwatch therefore ends as it began, and the spin edits show that swatch's
    // new colour.
    for (int k = selected + 1; k <= selected + 16; ++k) {
        SelectedSwatch = k % 16;
        ResetSwatch(random);
    }
}

void TForm2::Button3Click()
{
    // Only Save writes EditorPalette, reading each colour back from its label.
    for (int i = 0; i < 16; ++i)
        EditorPalette[i] = SwatchColor(i);
    done(QDialog::Accepted);
}

void TForm2::Button4Click()
{
    done(QDialog::Rejected);
}
