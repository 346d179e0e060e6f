#include "window/cursor_block.h"

#include "window/status_label.h"

#include <QPainter>

TCursorBlock::TCursorBlock(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {}

void TCursorBlock::SetShown(bool Shown)
{
    if (Shown == ShownNow)
        return;
    ShownNow = Shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, !Shown);
    update();
}

void TCursorBlock::paintEvent(QPaintEvent* Event)
{
    if (!ShownNow)
        return;
    // The block moves with the cursor, so it is painted at nearly every
    // frame while text streams; its "_" is in the block's own colour.
    const QColor background = palette().color(QPalette::Window);
    if (PaintOpaqueLabel(*this, background))
        return;
    QPainter(this).fillRect(rect(), background);
    QLabel::paintEvent(Event);
}
