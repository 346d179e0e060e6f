#include "window/status_label.h"

#include <QPainter>

TStatusLabel::TStatusLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent)
{
    // Qt then neither fills the background first nor repaints the parent
    // and siblings under the label.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStatusLabel::paintEvent(QPaintEvent* Event)
{
    const QWidget* under = autoFillBackground() || !parentWidget() ? this : parentWidget();
    QPainter(this).fillRect(rect(), under->palette().color(under->backgroundRole()));
    QLabel::paintEvent(Event);
}
