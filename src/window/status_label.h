#pragma once
// A label of the status line that paints every pixel of its rectangle: its
// own background when it fills it, else its parent's, which must then be a
// plain colour the parent fills itself (the form's). So a new text or
// colour repaints the label alone, not the form and the bevel behind it, as
// a see-through QLabel would.

#include <QLabel>
#include <QString>

class TStatusLabel : public QLabel {
public:
    explicit TStatusLabel(const QString& Text, QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
};
