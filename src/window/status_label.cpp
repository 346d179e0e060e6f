#include "window/status_label.h"

#include <QBackingStore>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

TStatusLabel::TStatusLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent)
{
    // Every pixel is painted here (see the header): Qt neither fills the
    // background first nor repaints the parent and siblings under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TStatusLabel::TLook TStatusLabel::CurrentLook() const
{
    const QWidget* under = autoFillBackground() || !parentWidget() ? this : parentWidget();
    const QPalette& own = palette();
    return TLook{text(),
                 size(),
                 under->palette().color(under->backgroundRole()),
                 own.color(foregroundRole()),
                 font(),
                 isEnabled(),
                 alignment(),
                 contentsRect(),
                 frameStyle(),
                 margin(),
                 indent(),
                 wordWrap(),
                 own};
}

bool TStatusLabel::DrawnAsPlainText()
{
    // What QLabel paints with one call of the style's drawItemText: plain
    // text (also automatic text that does not look like rich text), no text control, no shortcut, no pixmap (a label shows a pixmap
    // only without text), no style sheet.
    if (style() != CheckedStyle) {
        CheckedStyle = style();
        StyleSheeted = CheckedStyle->inherits("QStyleSheetStyle");
    }
    const bool plain =
        textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    return plain &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable)) &&
           !buddy() && !StyleSheeted && (!text().isEmpty() || pixmap().isNull());
}

void TStatusLabel::DrawText(QPainter& Painter)
{
    // QLabel's own steps for plain text, on the painter already open.
    if (frameShape() != QFrame::NoFrame)
        drawFrame(&Painter);
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment align = QStyle::visualAlignment(direction, alignment());
    int indentBy = indent();
    if (indentBy < 0 && frameWidth())
        indentBy = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    if (indentBy > 0) {
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indentBy);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indentBy);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indentBy);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indentBy);
    }
    QStyleOption option;
    option.initFrom(this);
    const int flags = int(align) | Qt::TextExpandTabs | (wordWrap() ? Qt::TextWordWrap : 0) |
                      (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    style()->drawItemText(&Painter, area, flags, option.palette, isEnabled(), text(), foregroundRole());
}

void TStatusLabel::paintEvent(QPaintEvent* Event)
{
    const TLook look = CurrentLook();
    if (!DrawnAsPlainText()) {
        // QLabel paints it over the background; nothing is kept, as the
        // look does not hold all it is painted from (a pixmap, rich text).
        QPainter(this).fillRect(rect(), look.Background);
        QLabel::paintEvent(Event);
        return;
    }
    if (!PaintingPicture) {
        for (const TPicture& picture : Pictures) {
            if (!picture.Pixels.isNull() && picture.Look == look && picture.Ratio == devicePixelRatio()) {
                QPainter(this).drawImage(0, 0, picture.Pixels);
                return;
            }
        }
    }
    {
        // One painter for the background and the text.
        QPainter painter(this);
        painter.fillRect(rect(), look.Background);
        DrawText(painter);
    }
    if (PaintingPicture)
        return;
    // A picture can only be made outside a paint event (render() takes over
    // the painter's redirection), so the second paint of a look asks for it.
    const bool again = std::find(Painted.begin(), Painted.end(), look) != Painted.end();
    if (!again) {
        Painted[NextPainted] = look;
        NextPainted = (NextPainted + 1) % Painted.size();
    } else if (!PictureQueued) {
        PictureQueued = true;
        QTimer::singleShot(0, this, [this] { MakePicture(); });
    }
}

void TStatusLabel::MakePicture()
{
    PictureQueued = false;
    if (size().isEmpty() || !DrawnAsPlainText())
        return;
    // The pixels paintEvent paints on the window, painted by it through
    // render(): a widget's painter, so the text is antialiased as on the
    // window (subpixel where the desktop asks), in the window's own pixel
    // format.
    QImage::Format format = QImage::Format_RGB32;
    if (QBackingStore* store = window()->backingStore()) {
        QPaintDevice* device = store->paintDevice();
        if (device && device->devType() == QInternal::Image)
            format = static_cast<QImage*>(device)->format();
    }
    TPicture& picture = Pictures[NextPicture];
    NextPicture = (NextPicture + 1) % Pictures.size();
    picture.Look = CurrentLook();
    picture.Ratio = devicePixelRatio();
    picture.Pixels = QImage(size() * picture.Ratio, format);
    picture.Pixels.setDevicePixelRatio(picture.Ratio);
    PaintingPicture = true;
    render(&picture.Pixels, QPoint(), QRegion(), {});
    PaintingPicture = false;
    ++PictureCount;
}
