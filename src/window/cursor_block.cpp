#include "window/cursor_block.h"

#include <QPainter>

TCursorBlock::TCursorBlock(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {}

void TCursorBlock::paintEvent(QPaintEvent* Event)
{
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
    QLabel::paintEvent(Event);
}
