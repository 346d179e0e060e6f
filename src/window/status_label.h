#pragma once
// A label of the status line that paints every pixel of its rectangle: its own background when it fills it, else its parent's,
// which must then be a plain colour the parent fills itself (the form's).
// So a new text or colour repaints the label alone, not the form and the
// bevel behind it, as a see-through QLabel would.

#include <QLabel>
#include <QString>

class TStatusLabel : public QLabel {
public:
    explicit TStatusLabel(const QString& Text, QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
};

// The cursor block: "_" on its own colour (the palette's Window), over a
// cell of the terminal area. It paints every pixel too, but Qt is not told
// so: Qt moves an opaque child by copying its pixels, and on X11 that copy
// goes through a pixmap in the X server (requests at every move, and copies
// at later flushes of the place), which costs more than painting the two
// cells again. The block moves up to once a tick, and the area under it is
// mostly repainted in that tick anyway.
class TCursorBlock : public QLabel {
public:
    explicit TCursorBlock(const QString& Text, QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
};
