#pragma once
// The bell-volume pop-up (Panel2 with its bar, Label9), centred over the
// terminal area by the volume hot keys and hidden again by the main loop's
// ticks once its time is up.

#include <QWidget>

#include <cstdint>
#include <string>

class QLabel;

class TBellPopUp : public QWidget {
public:
    // Made on the terminal area, shown until the first activation hides it.
    explicit TBellPopUp(QWidget* Area);

    // Shows Caption (a bar in the program's text form) centred over the
    // area, on top, for Ms milliseconds of ticks.
    void ShowFor(const std::string& Caption, int32_t Ms);
    // One executed tick of IntervalMs: at the end of its time the pop-up
    // hides and goes back to the area's corner.
    void CountDown(int32_t IntervalMs);

    QLabel* Label9 = nullptr;
    int32_t Tag = 0; // ms it stays up; 0 once it is hidden by its time
};
