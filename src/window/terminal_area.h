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

    // Asks for a repaint of what the engine changed since the last call, in
    // one update; the whole area when the graphics layer was shown or left
    // out since then. Returns the region asked for (empty: nothing changed).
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

    TTerminal& Term;
    bool ComposedGfx = false; // GfxComposed() at the last UpdateDamage
};

// The logo shown while the window is inactive or a dialog is open.
QImage MakeLogo();
