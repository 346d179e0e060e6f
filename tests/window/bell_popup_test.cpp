// The bell-volume pop-up on an area of its own: shown centred and on top
// for its time, counted down by the main loop's ticks, then hidden in the
// area's corner.

#include "qt_test_app.h"
#include "window/bell_popup.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The ticks that leave it shown: a tick that uses up the rest of its time,
// or more, hides it.
TEST(BellPopUp, ShowsForItsTimeInTicksThenGoesBackToTheCorner)
{
    const struct {
        int32_t Ms;
        int32_t IntervalMs;
        int ShownTicks;
    } cases[] = {{100, 15, 6}, {90, 15, 5}, {1000, 15, 66}, {10, 15, 0}, {1000, 300, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Ms << " ms in ticks of " << c.IntervalMs);
        QWidget area;
        area.resize(640, 384);
        TBellPopUp popUp(&area);
        QWidget cursor(&area); // a later sibling, as the cursor block may be
        popUp.ShowFor("BELL volume:\r||||||||||----------", c.Ms);
        EXPECT_TRUE(popUp.isVisibleTo(&area));
        EXPECT_EQ(popUp.Label9->text().toStdString(), "BELL volume:\n||||||||||----------");
        EXPECT_EQ(popUp.pos(), QPoint((640 - popUp.width()) / 2, (384 - popUp.height()) / 2));
        EXPECT_EQ(area.children().last(), &popUp) << "on top";

        int shown = 0;
        for (; shown < 1000; ++shown) {
            popUp.CountDown(c.IntervalMs);
            if (!popUp.isVisibleTo(&area))
                break;
        }
        EXPECT_EQ(shown, c.ShownTicks);
        EXPECT_EQ(popUp.Tag, 0);
        EXPECT_EQ(popUp.pos(), QPoint(0, 0));
        popUp.CountDown(c.IntervalMs);
        EXPECT_FALSE(popUp.isVisibleTo(&area));
        EXPECT_EQ(popUp.pos(), QPoint(0, 0));
    }
}

// A volume key while it is up shows the new bar for the whole time again.
TEST(BellPopUp, ShownAgainItsTimeStartsAfresh)
{
    QWidget area;
    area.resize(640, 384);
    TBellPopUp popUp(&area);
    popUp.ShowFor("BELL volume:\r|||||-----", 100);
    for (int i = 0; i < 5; ++i)
        popUp.CountDown(15);
    popUp.ShowFor("BELL volume:\r||||||----", 100);
    EXPECT_EQ(popUp.Label9->text().toStdString(), "BELL volume:\n||||||----");
    int shown = 0;
    while (popUp.isVisibleTo(&area) && shown < 100) {
        popUp.CountDown(15);
        ++shown;
    }
    EXPECT_EQ(shown, 7);
}

} // namespace
