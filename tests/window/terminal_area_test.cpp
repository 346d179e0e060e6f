// The terminal area repaints only what the engine reports as changed, and
// the logo where it comes or goes: after every piece of a stream of text,
// scrolls, inserts and graphics, and the logo shown and hidden, painting
// just the reported region over the previous picture must give the same
// picture as painting the whole area.

#include "qt_test_app.h"
#include "support/first_difference.h"
#include "support/recording_host.h"
#include "terminal/terminal.h"
#include "window/terminal_area.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QApplication>);

struct TAreaRig {
    TAreaRig() : Area(Term, nullptr)
    {
        Area.Image3 = MakeLogo();
        Term.ResetTerminal(1);
        Area.resize(Term.TextAreaWidth(), Term.TextAreaHeight());
    }

    // Everything the area paints, over a background no layer uses.
    QImage Full()
    {
        QImage image(Area.size(), QImage::Format_RGB32);
        image.fill(0x123456);
        Area.render(&image, QPoint(), QRegion(Area.rect()), QWidget::RenderFlags());
        return image;
    }

    // The layers composed anew, each whole: the text in screen order, the
    // graphics layer over it while shown, the logo over both.
    QImage Composed()
    {
        QImage image(Area.size(), QImage::Format_RGB32);
        QPainter p(&image);
        Term.PaintText(p, image.rect());
        if (Term.Gfx.Visible)
            p.drawImage(0, 0, Term.Image2);
        if (Area.Image3Visible)
            p.drawImage(Area.Image3Left, 0, Area.Image3);
        return image;
    }

    // Paints what UpdateDamage asks for onto Screen, as the window would.
    void PaintDamage(QImage& Screen)
    {
        const QRegion damage = Area.UpdateDamage();
        if (!damage.isEmpty())
            Area.render(&Screen, damage.boundingRect().topLeft(), damage, QWidget::RenderFlags());
    }

    TRecordingHost Host;
    TTerminal Term{Host};
    TTerminalArea Area;
};

TEST(TerminalArea, RepaintingTheDamageGivesTheFullPicture)
{
    TAreaRig rig;
    QImage screen = rig.Full();
    rig.Area.UpdateDamage(); // the first full picture covers what is pending
    bool mapped = false;

    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "line " + std::to_string(i) + " \x1b[3" + std::to_string(i % 8) + "m" + std::string(60, 'a' + i % 26) +
                 "\x1b[0m\r\n";
    const std::vector<std::pair<const char*, std::string>> pieces = {
        {"text", "\x1b[1;1Hhello \x1b[1;31mred\x1b[0m \x1b[7mreverse\x1b[0m\r\n\tTAB\x80\xb0\xdb"},
        {"lines scrolling the screen", lines},
        {"graphics line and arc", "\x10INK 0,255,0,5\r\x10LINE 10,10,300,200\r\x10" "ARC 50 50 250 150 0 270\r"},
        {"lines over the drawing", lines},
        {"graphics in a corner", "\x10INK 255,255,0,2\r\x10LINE 700 400 780 440\r" + lines},
        {"text under graphics", "\x1b[5;5Hover the drawing\x1b[6;1H\x1b[2K"},
        {"region scroll", "\x1b[3;10r\x1b[10;1H\n\n\nregion\x1b[3;1H\x1bM\x1bMup\x1b[r"},
        {"insert and delete", "\x1b[8;5H\x1b[4hins\x1b[4l\x1b[8;2H\x1b[3P\x1b[12;1H\x1b[2L\x1b[15;1H\x1b[M"},
        {"graphics plot, fill and scroll", "\x10INK 255,0,255,1\r\x10PLOT 400 300\r\x10" "C 0 0 100 100\r"
                                           "\x10SCROLL 0 0 400 300 -7 3\r\x10INK 0,0,255,1\r\x10LINE 0 250 200 250\r"
                                           "\x10LINE 0 290 200 290\r\x10LINE 0 250 0 290\r\x10LINE 200 250 200 290\r"
                                           "\x10" "FILL 100 270\r"},
        {"fill around a box", "\x10INK 0,0,200,1\r\x10LINE 500 300 540 300\r\x10LINE 540 300 540 320\r"
                              "\x10LINE 540 320 500 320\r\x10LINE 500 320 500 300\r\x10" "FILL 5 5\r"},
        {"erase in display", "\x1b[20;40H\x1b[1J\x1b[22;1H\x1b[0J"},
        {"lines after graphics", lines},
        {"graphics cleared", "\x10" "C 0 0 10000 10000\r" + lines},
        {"light reset", ""},
        {"logo shown", ""},
        {"text under the logo", "\x1b[1;70Hbeneath"},
        {"logo hidden", ""},
    };
    for (const auto& [name, bytes] : pieces) {
        {
            TTerminalBatch batch(rig.Term);
            for (const char c : bytes)
                rig.Term.Feed(static_cast<uint8_t>(c));
        }
        if (std::string(name) == "light reset")
            rig.Term.ResetTerminal(1);
        if (std::string(name) == "logo shown")
            rig.Area.ShowLogo(rig.Term.TextAreaWidth() - rig.Area.Image3.width());
        if (std::string(name) == "logo hidden")
            rig.Area.HideLogo();
        rig.PaintDamage(screen);
        const QImage full = rig.Full();
        ASSERT_EQ(screen, full) << "after " << name << ": first difference " << FirstDifference(screen, full);
        const QImage composed = rig.Composed();
        ASSERT_EQ(full, composed) << "after " << name << ": first difference " << FirstDifference(full, composed);
        // Painted through the row map, the picture is the one of the rows
        // put in order.
        mapped = mapped || !rig.Term.RowsInOrder();
        rig.Term.PutRowsInOrder();
        const QImage ordered = rig.Full();
        ASSERT_EQ(full, ordered) << "after " << name << ": first difference " << FirstDifference(full, ordered);
    }
    EXPECT_TRUE(mapped) << "no piece left the rows out of order";
    // A quiet tick asks for nothing.
    EXPECT_TRUE(rig.Area.UpdateDamage().isEmpty());
}

// The window hears each mouse event once, from the area or from the cursor
// block over it, whose events the area takes (left to the block, an event
// it ignores would travel on to the area and be heard twice); a double
// click is a press, and the block's other events stay its own.
TEST(TerminalArea, EachMouseEventReachesTheHostOnceWithItsSender)
{
    class TRecordingMouse : public TAreaMouseHost {
    public:
        void MouseDown(QObject* Sender, QMouseEvent*) override { Record("down", Sender); }
        void MouseMove(QObject* Sender, QMouseEvent*) override { Record("move", Sender); }
        void MouseUp(QObject* Sender, QMouseEvent*) override { Record("up", Sender); }
        std::vector<std::string> Heard;

    private:
        void Record(const char* What, QObject* Sender)
        {
            Heard.push_back(std::string(What) + " " + Sender->objectName().toStdString());
        }
    } host;
    TAreaRig rig;
    rig.Area.setObjectName("area");
    QWidget block(&rig.Area);
    block.setObjectName("block");
    block.setGeometry(0, 0, rig.Term.CellW, rig.Term.CellH);
    block.installEventFilter(&rig.Area);
    rig.Area.SetMouseHost(&host);

    const struct {
        QWidget* Target;
        QEvent::Type Type;
        std::vector<std::string> Heard;
    } cases[] = {
        {&rig.Area, QEvent::MouseButtonPress, {"down area"}},
        {&rig.Area, QEvent::MouseButtonDblClick, {"down area"}},
        {&rig.Area, QEvent::MouseMove, {"move area"}},
        {&rig.Area, QEvent::MouseButtonRelease, {"up area"}},
        {&block, QEvent::MouseButtonPress, {"down block"}},
        {&block, QEvent::MouseButtonDblClick, {"down block"}},
        {&block, QEvent::MouseMove, {"move block"}},
        {&block, QEvent::MouseButtonRelease, {"up block"}},
        {&block, QEvent::Enter, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target->objectName().toStdString() + " " + std::to_string(c.Type));
        host.Heard.clear();
        if (c.Type == QEvent::Enter) {
            QEnterEvent e(QPointF(1, 1), QPointF(1, 1), c.Target->mapToGlobal(QPointF(1, 1)));
            QApplication::sendEvent(c.Target, &e);
        } else {
            // A move with the button held: the block does not track the
            // mouse, so Qt gives it no move without one.
            const Qt::MouseButton button = c.Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held = c.Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(c.Type, QPointF(1, 1), c.Target->mapToGlobal(QPointF(1, 1)), button, held, Qt::NoModifier);
            QApplication::sendEvent(c.Target, &e);
        }
        EXPECT_EQ(host.Heard, c.Heard);
    }

    // Without a host (the window's handlers are gone first at its end) the
    // events go nowhere.
    rig.Area.SetMouseHost(nullptr);
    host.Heard.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), block.mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&block, &press);
    EXPECT_TRUE(host.Heard.empty());
}

} // namespace
