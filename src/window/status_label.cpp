#include "window/status_label.h"

#include <QPainter>
#include <QStyle>

namespace {

// What QLabel draws as a single line of plain text in its contents
// rectangle, with nothing of its own around it. A label showing a picture
// has no text (and asking for the picture would copy it).
bool DrawnAsPlainText(const QLabel& Label)
{
    const QString& text = Label.text();
    const bool plain =
        Label.textFormat() == Qt::PlainText || (Label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    const Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    return !text.isEmpty() && plain && !(Label.textInteractionFlags() & selectable) &&
           Label.frameShape() == QFrame::NoFrame && Label.frameWidth() == 0 && Label.indent() <= 0 && !Label.buddy();
}

} // namespace

bool PaintOpaqueLabel(QLabel& Label, const QColor& Background)
{
    if (!DrawnAsPlainText(Label))
        return false;
    QPainter painter(&Label);
    painter.fillRect(Label.rect(), Background);
    const QBrush ink = Label.palette().brush(Label.foregroundRole());
    if (Label.isEnabled() && ink.style() == Qt::SolidPattern && ink.color() == Background)
        return true;
    // QLabel's own steps for such a label: the text's direction from its
    // characters, the alignment mirrored for it, inside the margin.
    const Qt::LayoutDirection direction = Label.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = static_cast<int>(QStyle::visualAlignment(direction, Label.alignment())) |
                      (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    const int m = Label.margin();
    Label.style()->drawItemText(&painter, Label.contentsRect().adjusted(m, m, -m, -m), flags, Label.palette(),
                                Label.isEnabled(), Label.text(), Label.foregroundRole());
    return true;
}

TStatusLabel::TStatusLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent)
{
    // Qt then neither fills the background first nor repaints the parent
    // and siblings under the label.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStatusLabel::paintEvent(QPaintEvent* Event)
{
    const QWidget* under = autoFillBackground() || !parentWidget() ? this : parentWidget();
    const QColor background = under->palette().color(under->backgroundRole());
    if (PaintOpaqueLabel(*this, background))
        return;
    QPainter(this).fillRect(rect(), background);
    QLabel::paintEvent(Event);
}
