// The whole program's receive road: a pseudo-terminal plays the device, the
// real window runs its main loop over the real serial link and worker, and
// the test looks at the text copy, the window's pixels and the replies.

#include "form_rig.h"

#include "serial/pty_device.h"
#include "serial/serial_worker.h"
#include "window/terminal_area.h"

#include <QLabel>

#include <poll.h>

namespace {

// Whether any pixel of Area in Image has one of the colours.
bool AreaHolds(const QImage& Image, const QRect& Area, const std::vector<QRgb>& Colours)
{
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            for (QRgb c : Colours)
                if ((Image.pixel(x, y) & 0xFFFFFFu) == (c & 0xFFFFFFu))
                    return true;
    return false;
}

// The window shown and past its first activation, its serial worker
// running, the port open on the pseudo-terminal.
class FormWithDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Device.Ok());
        Worker = std::make_unique<TSerialThread>(F.Link);
        ASSERT_TRUE(Worker->Started());
        F.show();
        ASSERT_TRUE(ProcessUntil([&] { return !F.Lifecycle->FirstActivationDue(); }));
        F.Link.OpenPort(Device.SlavePath, 115200, 8, 0, 1);
        ASSERT_EQ(F.Link.ConnState.load(), kConnOpen);
    }

    TFormRig Rig;
    TForm1& F = *Rig.Form;
    TPtyDevice Device;
    std::unique_ptr<TSerialThread> Worker;
};

TEST_F(FormWithDevice, ShowsTextColoursAndGraphicsAndAnswersEnq)
{
    ASSERT_TRUE(Device.Send("Hello\r\n\x1b[31mRED\x1b[0m plain\r\n"
                            "\x10INK 0 255 0 5\r\x10LINE 0 200 600 200\r"));
    ASSERT_TRUE(ProcessUntil([&] {
        return Rig.Row(1) == "Hello" && Rig.Row(2) == "RED plain" && F.Term.Gfx.Visible && !F.Lifecycle->FadingIn();
    }));
    EXPECT_EQ(F.StatusLine.AppTitle(), Device.SlavePath + ":115200");
    EXPECT_EQ(F.windowIconText().toStdString(), Device.SlavePath + ":115200");
    EXPECT_TRUE(F.StatusLine.Label5->isVisible());
    // A pseudo-terminal has no modem lines to read.
    EXPECT_EQ(F.StatusLine.Label8->text(), "--- --- --- ---");

    const QImage shot = F.grab().toImage();
    const QPoint at = F.Panel1->pos();
    const int w = F.Term.CellW, h = F.Term.CellH;
    // The graphics layer's green line crosses the text layer.
    EXPECT_EQ(shot.pixel(at + QPoint(300, 200)) & 0xFFFFFFu, 0x00FF00u);
    // "RED" is drawn in the palette's red, "plain" in its white, on black.
    const std::vector<QRgb> reds = {ColorToRgb(F.Term.Palette[1]), ColorToRgb(F.Term.Palette[9])};
    const std::vector<QRgb> whites = {ColorToRgb(F.Term.Palette[7]), ColorToRgb(F.Term.Palette[15])};
    EXPECT_TRUE(AreaHolds(shot, QRect(at.x(), at.y() + h, 3 * w, h), reds));
    EXPECT_FALSE(AreaHolds(shot, QRect(at.x(), at.y() + h, 3 * w, h), whites));
    EXPECT_TRUE(AreaHolds(shot, QRect(at.x() + 4 * w, at.y() + h, 5 * w, h), whites));
    EXPECT_EQ(shot.pixel(at + QPoint(40 * w, 10 * h)) & 0xFFFFFFu, ColorToRgb(F.Term.Palette[0]) & 0xFFFFFFu);
    // The frame around the terminal area is drawn in the palette's black.
    EXPECT_EQ(shot.pixel(F.Shape1->x() + 1, F.Shape1->y() + 1) & 0xFFFFFFu,
              ColorToRgb(F.Term.Palette[0]) & 0xFFFFFFu);

    const int32_t queued = F.Link.TxRing.Head.load();
    ASSERT_TRUE(Device.Send("\x05"));
    ASSERT_TRUE(ProcessUntil([&] { return F.Link.TxRing.Head.load() != queued; }));
    EXPECT_EQ(Device.Receive(1, 2000), "\x06");
    EXPECT_EQ(Rig.Row(3), "");

    F.close();
    EXPECT_EQ(F.Link.SerialFd, -1);
}

// A byte that arrives while the loop rests wakes it through the worker's
// signal: the first tick after the byte is in the ring shows it.
TEST_F(FormWithDevice, AByteAfterARestIsShownByTheNextTick)
{
    for (const std::string text : {"a", "ab", "abc"}) {
        SCOPED_TRACE(text);
        // An activation change handled as the wait ends may wake the loop
        // again for a moment: wait until it is found resting on return.
        bool resting = false;
        for (int tries = 0; tries < 5 && !resting; ++tries)
            resting = ProcessUntil([&] { return !F.Timer1->isActive(); }, 10000);
        ASSERT_TRUE(resting);
        ASSERT_TRUE(Device.Send(text.substr(text.size() - 1)));
        // No events are handled meanwhile: the bytes wait in the ring and
        // the worker has signalled the window.
        ASSERT_TRUE(WaitUntil([&] { return !F.Link.RxRing.IsEmpty(); }));
        pollfd wake{F.Link.RxWakeFd(), POLLIN, 0};
        EXPECT_EQ(poll(&wake, 1, 2000), 1);
        const int64_t ticks = Rig.Keys->ExecutedTicks;
        ASSERT_TRUE(ProcessUntil([&] { return Rig.Keys->ExecutedTicks > ticks; }));
        EXPECT_EQ(Rig.Row(1), text);
    }
    F.close();
}

} // namespace
