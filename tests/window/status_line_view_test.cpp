// The status line view on a window of its own: each number of a reading
// reaches its own label and the titles, and a reading that changes nothing
// repaints nothing, while a change repaints only the labels it is shown in.

#include "common/port_state.h"
#include "qt_test_app.h"
#include "window/layout.h"
#include "window/status_line_view.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The one application of this test program, whose other files use it too.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QApplication>);

struct TViewRig {
    TViewRig()
    {
        Window.setAutoFillBackground(true);
        const TWindowLayout layout = ComputeWindowLayout(8, 16, View.FontHeight());
        View.Place(layout);
        Window.resize(layout.Width, layout.Height);
    }

    std::vector<QLabel*> Labels() const
    {
        return {View.Label1, View.Label2, View.Label3, View.Label4,
                View.Label5, View.Label6, View.Label7, View.Label8};
    }

    QWidget Window;
    TStatusLineView View{Window};
};

// An open port with every number told apart from the others.
TStatusReading OpenPort()
{
    TStatusReading r;
    r.ConnState = kConnOpen;
    r.ConnPort = "/dev/ttyUSB3";
    r.ConnBaud = 115200;
    r.LastChar = 0x41;
    r.CurRow = 5;
    r.CurCol = 7;
    r.LastKey = 0x61;
    r.HeartbeatAgeMs = 20;
    r.RxAgeMs = 7300;
    r.TxAgeMs = 61500;
    r.RxPercent = 12;
    r.PastePos = 3;
    r.PasteLen = 12;
    r.EscAgeMs = 100;
    r.ModemBits = DtrBit | CtsBit;
    return r;
}

std::string Text(const QLabel* L) { return L->text().toStdString(); }

TEST(StatusLineView, EachNumberOfAReadingReachesItsOwnLabelAndTheTitles)
{
    TViewRig rig;
    const TStatusLineView& v = rig.View;
    EXPECT_EQ(v.ShownConnState(), -1);

    const TStatusReading open = OpenPort();
    rig.View.Show(open);
    EXPECT_EQ(v.ShownConnState(), kConnOpen);
    EXPECT_EQ(v.AppTitle(), "/dev/ttyUSB3:115200");
    EXPECT_EQ(rig.Window.windowTitle().toStdString(), TitlesFor(kConnOpen, "/dev/ttyUSB3", 115200)->Caption);
    EXPECT_EQ(Text(v.Label1), "41 row=05 col=07 key=61");
    EXPECT_EQ(Text(v.Label2), AgeText(7300));
    EXPECT_EQ(Text(v.Label3), AgeText(61500));
    EXPECT_EQ(Text(v.Label4), "12%");
    EXPECT_EQ(Text(v.Label7), "[000010]");
    EXPECT_EQ(Text(v.Label8), ModemLinesText(kConnOpen, DtrBit | CtsBit));
    EXPECT_TRUE(v.AgesShown());
    for (const QLabel* l : rig.Labels())
        EXPECT_EQ(l->isVisibleTo(&rig.Window), l != v.Label6) << l->objectName().toStdString() << ": not logging";

    // A worker stuck in a read: both ages are its heartbeat's, coloured.
    TStatusReading stuck = open;
    stuck.SerialBusy = true;
    stuck.SerialInRead = true;
    stuck.HeartbeatAgeMs = 2000;
    rig.View.Show(stuck);
    EXPECT_EQ(Text(v.Label2), AgeText(2000));
    EXPECT_EQ(Text(v.Label3), AgeText(2000));
    EXPECT_EQ(v.Label2->palette().color(QPalette::Window), QColor::fromRgb(ColorToRgb(kStatusYellow)));
    EXPECT_EQ(v.Label3->palette().color(QPalette::Window), QColor::fromRgb(ColorToRgb(kStatusLime)));

    // Offline: the titles follow, the port's labels go.
    TStatusReading offline = open;
    offline.ConnState = kConnClosed;
    offline.PastePos = 0;
    rig.View.Show(offline);
    EXPECT_EQ(v.AppTitle(), "offline");
    EXPECT_EQ(v.ShownConnState(), kConnClosed);
    EXPECT_FALSE(v.AgesShown());
    for (const QLabel* l : rig.Labels())
        EXPECT_EQ(l->isVisibleTo(&rig.Window), l == v.Label1) << l->objectName().toStdString();

    // The lamp test shows every label, Label8 saying so.
    offline.LampTest = true;
    rig.View.Show(offline);
    EXPECT_TRUE(v.AgesShown());
    EXPECT_EQ(Text(v.Label8), "## lamp test ##");
    for (const QLabel* l : rig.Labels())
        EXPECT_TRUE(l->isVisibleTo(&rig.Window)) << l->objectName().toStdString();

    rig.View.ShowLampColour(kStatusYellow);
    EXPECT_EQ(v.Label5->palette().color(QPalette::Window), QColor::fromRgb(ColorToRgb(kStatusYellow)));
}

// Which labels a widget tree repaints.
class TPaintedLabels : public QObject {
public:
    explicit TPaintedLabels(const std::vector<QLabel*>& Labels)
    {
        for (QLabel* l : Labels)
            l->installEventFilter(this);
    }
    std::set<std::string> Painted;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            Painted.insert(Watched->objectName().toStdString());
        return false;
    }
};

// The view assigns only what differs from what is shown: at rest the same
// reading comes every frame, and must repaint nothing.
TEST(StatusLineView, ASteadyReadingRepaintsNothingAndAChangeOnlyItsLabels)
{
    TViewRig rig;
    rig.Window.show();
    TStatusReading r = OpenPort();
    rig.View.Show(r);
    ProcessFor(50);
    TPaintedLabels spy(rig.Labels());

    const struct {
        const char* Name;
        std::function<void(TStatusReading&)> Change;
        std::set<std::string> Painted;
    } cases[] = {
        {"the same reading", [](TStatusReading&) {}, {}},
        {"an age within its text's step", [](TStatusReading& R) { R.RxAgeMs += 40; }, {}},
        {"an age into its next step", [](TStatusReading& R) { R.RxAgeMs += 100; }, {"Label2"}},
        {"the last key", [](TStatusReading& R) { R.LastKey = 0x62; }, {"Label1"}},
        {"the receive ring's fill", [](TStatusReading& R) { R.RxPercent = 60; }, {"Label4"}},
        // The paste counter takes its colour only with a new caption.
        {"no escape sequence for a while", [](TStatusReading& R) { R.EscAgeMs = 1000; }, {}},
        {"a byte of the paste sent", [](TStatusReading& R) { R.PastePos = 4; }, {"Label7"}},
        {"a modem line", [](TStatusReading& R) { R.ModemBits = DtrBit; }, {"Label8"}},
        {"logging", [](TStatusReading& R) { R.Logging = true; }, {"Label6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change(r);
        for (int frame = 0; frame < 3; ++frame)
            rig.View.Show(r);
        ProcessFor(30);
        EXPECT_EQ(spy.Painted, c.Painted);
        spy.Painted.clear();
    }
    EXPECT_EQ(rig.View.Label7->palette().color(QPalette::Window), QColor::fromRgb(ColorToRgb(kStatusLime)));
}

} // namespace
