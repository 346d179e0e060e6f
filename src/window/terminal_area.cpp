#include "window/terminal_area.h"

#include "terminal/terminal.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

TTerminalArea::TTerminalArea(TTerminal& Term, QWidget* Parent) : QWidget(Parent), Term(Term)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

bool TTerminalArea::GfxComposed() const
{
    return Term.Gfx.Visible && Term.Gfx.Painted;
}

void TTerminalArea::ShowLogo(int Left)
{
    Image3Left = Left;
    Image3Visible = true;
    LogoDamage += LogoRect();
}

void TTerminalArea::HideLogo()
{
    LogoDamage += LogoRect();
    Image3Visible = false;
    Image3Left = 0;
}

QRegion TTerminalArea::UpdateDamage()
{
    QRegion damage = Term.TakeDamage() + LogoDamage;
    LogoDamage = QRegion();
    const bool composed = GfxComposed();
    if (composed != ComposedGfx)
        damage = rect();
    ComposedGfx = composed;
    if (!damage.isEmpty())
        update(damage);
    return damage;
}

bool TTerminalArea::DamagePending() const
{
    return Term.HasDamage() || !LogoDamage.isEmpty() || GfxComposed() != ComposedGfx;
}

namespace {

// Qt paints such a child over every pixel of it, and leaves its area out of
// the parent's paint.
bool IsOpaqueChild(const QWidget& Child)
{
    if (!Child.isVisible())
        return false;
    if (Child.testAttribute(Qt::WA_OpaquePaintEvent))
        return true;
    return Child.autoFillBackground() && Child.palette().brush(Child.backgroundRole()).isOpaque();
}

} // namespace

void TTerminalArea::paintEvent(QPaintEvent* Event)
{
    // QPainter copies an image row by row under a clip of one rectangle;
    // under a clip of several (the update region, less an opaque child) it
    // blends span by span and hands the spans to worker threads, which costs
    // several times more. So the region is painted one rectangle at a time,
    // without the opaque children that Qt paints over it anyway.
    QRegion region = Event->region();
    for (QObject* object : children())
        if (auto* child = qobject_cast<QWidget*>(object); child && IsOpaqueChild(*child))
            region -= child->geometry();
    // The graphics layer's transparent pixels would change nothing: it is
    // composed where it holds any other.
    const QRect ink = GfxComposed() ? Term.Gfx.InkBounds : QRect();
    const QRect logo = LogoRect();
    QPainter p(this);
    for (const QRect& r : region) {
        p.setClipRect(r);
        Term.PaintText(p, r);
        if (const QRect g = r & ink; !g.isEmpty())
            p.drawImage(g.topLeft(), Term.Image2, g);
        if (Image3Visible && logo.intersects(r))
            p.drawImage(logo.topLeft(), Image3);
    }
}

bool TTerminalArea::eventFilter(QObject* Watched, QEvent* Event)
{
    // The cursor block's mouse events are taken here: left to it, they
    // would travel on to this area and be reported a second time. Only
    // these types are mouse events; every other one passes on uncast.
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (MouseHost)
            MouseHost->MouseDown(Watched, static_cast<QMouseEvent*>(Event));
        return true;
    case QEvent::MouseMove:
        if (MouseHost)
            MouseHost->MouseMove(Watched, static_cast<QMouseEvent*>(Event));
        return true;
    case QEvent::MouseButtonRelease:
        if (MouseHost)
            MouseHost->MouseUp(Watched, static_cast<QMouseEvent*>(Event));
        return true;
    default:
        return QWidget::eventFilter(Watched, Event);
    }
}

void TTerminalArea::mousePressEvent(QMouseEvent* Event)
{
    if (MouseHost)
        MouseHost->MouseDown(this, Event);
}

// A double click is a second press as far as the device is concerned.
void TTerminalArea::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (MouseHost)
        MouseHost->MouseDown(this, Event);
}

void TTerminalArea::mouseMoveEvent(QMouseEvent* Event)
{
    if (MouseHost)
        MouseHost->MouseMove(this, Event);
}

void TTerminalArea::mouseReleaseEvent(QMouseEvent* Event)
{
    if (MouseHost)
        MouseHost->MouseUp(this, Event);
}

QImage MakeLogo()
{
    // A terminal screen with a prompt and a cursor on a round badge. Pure
    // black pixels are transparent, so the background stays 0 and the
    // drawing avoids black.
    QImage logo(150, 150, QImage::Format_ARGB32_Premultiplied);
    logo.fill(0);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x50, 0x90));
    p.drawEllipse(5, 5, 140, 140);
    p.setBrush(QColor(0x10, 0x18, 0x20));
    p.drawRoundedRect(30, 42, 90, 62, 6, 6);
    p.setBrush(QColor(0xD0, 0xD8, 0xE0));
    p.drawRect(60, 104, 30, 8);
    p.drawRect(45, 112, 60, 5);
    p.setPen(QPen(QColor(0x40, 0xE0, 0x60), 4));
    p.drawLine(42, 58, 54, 68);
    p.drawLine(54, 68, 42, 78);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0xE0, 0x60));
    p.drawRect(62, 76, 16, 5);
    return logo;
}
