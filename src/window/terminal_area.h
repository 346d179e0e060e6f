#pragma once
// The terminal area (Panel1): paints, bottom to top, the text layer, the
// graphics layer (black transparent) and the logo; the cursor block is a
// child widget above them. Mouse events go to the window's handlers.

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>


class TTerminal;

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

    // Mouse handlers of the window: (sender, event). The sender is this
    // area or the cursor widget, whose events are forwarded here.
    std::function<void(QObject*, QMouseEvent*)> OnMouseDown;
    std::function<void(QObject*, QMouseEvent*)> OnMouseMove;
    std::function<void(QObject*, QMouseEvent*)> OnMouseUp;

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
    bool ComposedGfx = false; // GfxComposed() at the last UpdateDamage
    QRegion LogoDamage;       // where the logo came or went since then
};

// The logo shown while the window is inactive or a dialog is open.
QImage MakeLogo();
