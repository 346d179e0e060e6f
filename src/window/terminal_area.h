#pragma once
// The terminal area (Panel1): paints, bottom to top, the text layer, the
// graphics layer (black transparent) and the logo; the cursor block is a
// child widget above them. Mouse events go to the window's handlers.

#include <QImage>
#include <QRegion>
#include <QWidget>

class QMouseEvent;
class TTerminal;

// The window's mouse handlers. Sender is the area or the cursor block,
// whose events the area takes and forwards; a double click comes as a
// second press.
class TAreaMouseHost {
public:
    virtual ~TAreaMouseHost() = default;
    virtual void MouseDown(QObject* Sender, QMouseEvent* Event) = 0;
    virtual void MouseMove(QObject* Sender, QMouseEvent* Event) = 0;
    virtual void MouseUp(QObject* Sender, QMouseEvent* Event) = 0;
};

class TTerminalArea : public QWidget {
    Q_OBJECT

public:
    TTerminalArea(TTerminal& Term, QWidget* Parent);

    QImage Image3;         // the logo, black transparent
    bool Image3Visible = false;
    int Image3Left = 0;
    // Shows the logo at Left (its top at the area's), or hides it and puts
    // it back at 0; its rectangle joins the damage, so that the next
    // UpdateDamage repaints it and nothing more.
    void ShowLogo(int Left);
    void HideLogo();

    // Asks for a repaint of what the engine changed since the last call, and
    // of the logo's rectangle where it came or went, in one update; the
    // whole area when the graphics layer was shown or left out since then.
    // Returns the region asked for (empty: nothing changed).
    QRegion UpdateDamage();
    // Whether UpdateDamage would ask for anything now.
    bool DamagePending() const;

    // Where the mouse events go; none: nowhere (the window's handlers are
    // gone before the area while the window is torn down).
    void SetMouseHost(TAreaMouseHost* Host) { MouseHost = Host; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    // The graphics layer is composed over the text (shown and not known to
    // be empty).
    bool GfxComposed() const;

    QRect LogoRect() const { return QRect(Image3Left, 0, Image3.width(), Image3.height()); }

    TTerminal& Term;
    TAreaMouseHost* MouseHost = nullptr;
    bool ComposedGfx = false; // GfxComposed() at the last UpdateDamage
    QRegion LogoDamage;       // where the logo came or went since then
};

// The logo shown while the window is inactive or a dialog is open.
QImage MakeLogo();
