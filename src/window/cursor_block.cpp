#include "window/cursor_block.h"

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
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
    QLabel::paintEvent(Event);
}
