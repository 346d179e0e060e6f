#pragma once
// A plain-text label that is painted more often than it changes (the status
// line's lamps, the cursor block that moves with the cursor). It paints the
// pixels QLabel paints; a look (text, size, font, colours) painted a second
// time is kept as those pixels, and later repaints of that look copy them
// instead of laying out and shaping the text again.
//
// It paints every pixel of its rectangle: its own background when it fills
// it, else its parent's, which must then be a plain colour the parent fills
// itself (the form's). So nothing behind it is painted when it changes.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QPainter;
class QStyle;

class TStatusLabel : public QLabel {
public:
    explicit TStatusLabel(const QString& Text, QWidget* Parent = nullptr);

    // Pictures made so far (for tests: a repaint that found one made none).
    int32_t PicturesMade() const { return PictureCount; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    // Everything a picture is painted from but the pixel ratio (rarely read:
    // asking the screen for it costs more than the rest).
    struct TLook {
        QString Text;
        QSize Size;
        QColor Background;
        QColor Foreground; // as drawn: the colour group of the widget's state
        QFont Font;
        bool Enabled = false;
        Qt::Alignment Alignment;
        QRect Contents; // after the frame and the contents margins
        int32_t Frame = 0;
        int32_t Margin = 0;
        int32_t Indent = 0;
        bool WordWrap = false;
        QPalette Palette; // the frame's colours too
        bool operator==(const TLook&) const = default;
    };
    struct TPicture {
        TLook Look;
        qreal Ratio = 0;
        QImage Pixels; // null: none
    };
    // The two last pictures: a lamp blinking between two colours finds both.
    std::array<TPicture, 2> Pictures;
    size_t NextPicture = 0;
    // The looks last painted without a picture: a look painted twice gets
    // one, a text shown once (a counter that moves on) never does.
    std::array<std::optional<TLook>, 2> Painted;
    size_t NextPainted = 0;
    bool PictureQueued = false;
    bool PaintingPicture = false;
    int32_t PictureCount = 0;
    // Whether the style is a style sheet's, for the style last seen.
    const QStyle* CheckedStyle = nullptr;
    bool StyleSheeted = false;

    TLook CurrentLook() const;
    bool DrawnAsPlainText();
    void DrawText(QPainter& Painter);
    void MakePicture();
};
