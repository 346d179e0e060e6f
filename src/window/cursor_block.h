#pragma once
// The cursor block: "_" on its own colour (the palette's Window), over a
// cell of the terminal area. It paints every pixel, but Qt is not told so:
// Qt moves an opaque child by copying its pixels, and on X11 that copy goes
// through a pixmap in the X server (requests at every move, and copies at
// later flushes of the place), which costs more than painting the two cells
// again. The block moves up to once a tick, and the area under it is mostly
// repainted in that tick anyway.

#include <QLabel>
#include <QString>

class TCursorBlock : public QLabel {
public:
    explicit TCursorBlock(const QString& Text, QWidget* Parent = nullptr);

    // The blink: a hidden block paints nothing and lets the mouse through
    // to the area, as if it were not there, while it stays a visible
    // widget. Hiding and showing the widget itself would make Qt ask the X
    // server where the pointer is, a round trip at every phase.
    void SetShown(bool Shown);
    bool Shown() const { return ShownNow; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    bool ShownNow = true;
};
