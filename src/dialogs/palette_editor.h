#pragma once
// The palette editor: 16 swatches in two columns (dim 0..7, bright 8..15),
// red, green and blue spin edits for the selected one, reset of one or all
// swatches to the built-in colours (random ones with Ctrl held).

#include "common/palette.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

// What the editor asks of the machine; the defaults are the machine's own,
// tests a fake keyboard and random source.
class TPaletteEditorEnv {
public:
    virtual ~TPaletteEditorEnv() = default;
    // Whether Ctrl is held now, by the keyboard's state.
    virtual bool CtrlHeld() const;
    // A random number (std::rand()); a channel takes its low 8 bits.
    virtual int32_t Random();

    // The machine's, for the program's whole run.
    static TPaletteEditorEnv& Real();
};

// Black or white caption for a background, by the BT.709 luma weights.
TColor CaptionColorFor(TColor Background);

class TForm2 : public QDialog {
    Q_OBJECT

public:
    // EditorPalette: in, the colours to edit; out, after Save (Accepted),
    // the 16 swatch colours; untouched otherwise. SwatchDefaults: the colours
    // of Reset ONE and Reset ALL.
    // Env must outlive the dialog.
    TForm2(TPalette16& EditorPalette, const TPalette16& SwatchDefaults,
           TPaletteEditorEnv& Env = TPaletteEditorEnv::Real());

    // --- handlers
    void SpinEditChange();
    void PALnClick(QObject* Sender);
    void Button1Click(); // Reset ONE
    void Button2Click(); // Reset ALL
    void Button3Click(); // Save
    void Button4Click(); // Cancel

    // A swatch's colour is its label's background colour.
    TColor SwatchColor(int Index) const;

    // 0..15: the swatch the spin edits edit; -1: none (while loading them).
    int32_t SelectedSwatch = -1;

    // --- controls
    QWidget* Panel1 = nullptr;
    QFrame* Shape1 = nullptr;
    std::array<QLabel*, 16> SwatchLabels{}; // Colour0 .. Colour15
    QSpinBox* SpinEdit1 = nullptr;          // red
    QSpinBox* SpinEdit2 = nullptr;          // green
    QSpinBox* SpinEdit3 = nullptr;          // blue
    QPushButton* Button1 = nullptr;         // Reset ONE
    QPushButton* Button2 = nullptr;         // Reset ALL
    QPushButton* Button3 = nullptr;         // Save
    QPushButton* Button4 = nullptr;         // Cancel

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormCreate();
    void SetSwatchColor(int Index, TColor Color);
    void LoadSpinEdits(TColor Color);
    void ResetSwatch(bool Random);

    TPalette16& EditorPalette;
    const TPalette16 SwatchDefaults;
    TPaletteEditorEnv& Env;
};
