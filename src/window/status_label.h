#pragma once
// A label of the status line that paints every pixel of its rectangle: its
// own background when it fills it, else its parent's, which must then be a
// plain colour the parent fills itself (the form's). So a new text or
// colour repaints the label alone, not the form and the bevel behind it, as
// a see-through QLabel would.

#include <QLabel>
#include <QString>

class QPainter;

class TStatusLabel : public QLabel {
public:
    explicit TStatusLabel(const QString& Text, QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
};

// Fills Label with Background and draws its text over it in one painter,
// exactly as QLabel's own paint would draw the text, and true. A label whose
// text changes every frame is repainted every frame, and QLabel's paint
// opens a painter of its own, asks the style for a frame even when there is
// none, and lays out a text drawn in the background's own colour, which
// changes no pixel. False, having painted nothing, for a label that QLabel
// draws otherwise (rich or selectable text, a frame, an indent, a buddy, a
// picture): its owner fills it and leaves the rest to QLabel.
bool PaintOpaqueLabel(QLabel& Label, const QColor& Background);
