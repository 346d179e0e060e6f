#include "window/status_label.h"

#include <QBackingStore>
#include <QPainter>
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
    TLook look;
    look.Text = text();
    look.Size = size();
    look.Ratio = devicePixelRatio();
    look.Font = font();
    const QWidget* under = autoFillBackground() || !parentWidget() ? this : parentWidget();
    look.Background = under->palette().color(under->backgroundRole());
    look.Foreground = palette().color(foregroundRole());
    look.Enabled = isEnabled();
    look.Alignment = alignment();
    return look;
}

void TStatusLabel::paintEvent(QPaintEvent* Event)
{
    if (PaintingPicture) {
        QLabel::paintEvent(Event);
        return;
    }
    const TLook look = CurrentLook();
    for (const TPicture& picture : Pictures) {
        if (!picture.Pixels.isNull() && picture.Look == look) {
            QPainter(this).drawImage(0, 0, picture.Pixels);
            return;
        }
    }
    QPainter(this).fillRect(rect(), look.Background);
    QLabel::paintEvent(Event);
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
    if (size().isEmpty())
        return;
    // The pixels QLabel paints on the window, made by QLabel itself through
    // render(): a widget's painter, so the text is antialiased as on the
    // window (subpixel where the desktop asks), over the same background, in
    // the window's own pixel format.
    QImage::Format format = QImage::Format_RGB32;
    if (QBackingStore* store = window()->backingStore()) {
        QPaintDevice* device = store->paintDevice();
        if (device && device->devType() == QInternal::Image)
            format = static_cast<QImage*>(device)->format();
    }
    TPicture& picture = Pictures[NextPicture];
    NextPicture = (NextPicture + 1) % Pictures.size();
    picture.Look = CurrentLook();
    picture.Pixels = QImage(size() * picture.Look.Ratio, format);
    picture.Pixels.setDevicePixelRatio(picture.Look.Ratio);
    picture.Pixels.fill(picture.Look.Background);
    PaintingPicture = true;
    render(&picture.Pixels, QPoint(), QRegion(), {});
    PaintingPicture = false;
    ++PictureCount;
}
