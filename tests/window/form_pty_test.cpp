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

TEST(FormWithDevice, ShowsTextColoursAndGraphicsAndAnswersEnq)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    TPtyDevice device;
    ASSERT_TRUE(device.Ok());
    TSerialThread worker(f.Link);
    ASSERT_TRUE(worker.Started());
    f.show();
    ASSERT_TRUE(ProcessUntil([&] { return !f.FirstActivation; }));
    f.Link.OpenPort(device.SlavePath, 115200, 8, 0, 1);
    ASSERT_EQ(f.Link.ConnState.load(), kConnOpen);

    ASSERT_TRUE(device.Send("Hello\r\n\x1b[31mRED\x1b[0m plain\r\n"
                            "\x10INK 0 255 0 5\r\x10LINE 0 200 600 200\r"));
    ASSERT_TRUE(ProcessUntil([&] {
        return rig.Row(1) == "Hello" && rig.Row(2) == "RED plain" && f.Term.Gfx.Visible && !f.FadeInActive;
    }));
    EXPECT_EQ(f.AppTitle, device.SlavePath + ":115200");
    EXPECT_EQ(f.windowIconText().toStdString(), device.SlavePath + ":115200");
    EXPECT_TRUE(f.Label5->isVisible());
    // A pseudo-terminal has no modem lines to read.
    EXPECT_EQ(f.Label8->text(), "--- --- --- ---");

    const QImage shot = f.grab().toImage();
    const QPoint at = f.Panel1->pos();
    const int w = f.Term.CellW, h = f.Term.CellH;
    // The graphics layer's green line crosses the text layer.
    EXPECT_EQ(shot.pixel(at + QPoint(300, 200)) & 0xFFFFFFu, 0x00FF00u);
    // "RED" is drawn in the palette's red, "plain" in its white, on black.
    const std::vector<QRgb> reds = {ColorToRgb(f.Term.Palette[1]), ColorToRgb(f.Term.Palette[9])};
    const std::vector<QRgb> whites = {ColorToRgb(f.Term.Palette[7]), ColorToRgb(f.Term.Palette[15])};
    EXPECT_TRUE(AreaHolds(shot, QRect(at.x(), at.y() + h, 3 * w, h), reds));
    EXPECT_FALSE(AreaHolds(shot, QRect(at.x(), at.y() + h, 3 * w, h), whites));
    EXPECT_TRUE(AreaHolds(shot, QRect(at.x() + 4 * w, at.y() + h, 5 * w, h), whites));
    EXPECT_EQ(shot.pixel(at + QPoint(40 * w, 10 * h)) & 0xFFFFFFu, ColorToRgb(f.Term.Palette[0]) & 0xFFFFFFu);
    // The frame around the terminal area is drawn in the palette's black.
    EXPECT_EQ(shot.pixel(f.Shape1->x() + 1, f.Shape1->y() + 1) & 0xFFFFFFu,
              ColorToRgb(f.Term.Palette[0]) & 0xFFFFFFu);

    const int32_t queued = f.Link.TxRing.Head.load();
    ASSERT_TRUE(device.Send("\x05"));
    ASSERT_TRUE(ProcessUntil([&] { return f.Link.TxRing.Head.load() != queued; }));
    EXPECT_EQ(device.Receive(1, 2000), "\x06");
    EXPECT_EQ(rig.Row(3), "");

    f.close();
    EXPECT_EQ(f.Link.SerialFd, -1);
}

// A byte that arrives while the loop rests wakes it through the worker's
// signal: the first tick after the byte is in the ring shows it.
TEST(FormWithDevice, AByteAfterARestIsShownByTheNextTick)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    TPtyDevice device;
    ASSERT_TRUE(device.Ok());
    TSerialThread worker(f.Link);
    ASSERT_TRUE(worker.Started());
    f.show();
    ASSERT_TRUE(ProcessUntil([&] { return !f.FirstActivation; }));
    f.Link.OpenPort(device.SlavePath, 115200, 8, 0, 1);
    ASSERT_EQ(f.Link.ConnState.load(), kConnOpen);

    for (const std::string text : {"a", "ab", "abc"}) {
        SCOPED_TRACE(text);
        // An activation change handled as the wait ends may wake the loop
        // again for a moment: wait until it is found resting on return.
        bool resting = false;
        for (int tries = 0; tries < 5 && !resting; ++tries)
            resting = ProcessUntil([&] { return f.MainLoopResting; }, 10000);
        ASSERT_TRUE(resting);
        EXPECT_FALSE(f.Timer1->isActive());
        ASSERT_TRUE(device.Send(text.substr(text.size() - 1)));
        // No events are handled meanwhile: the bytes wait in the ring and
        // the worker has signalled the window.
        ASSERT_TRUE(WaitUntil([&] { return !f.Link.RxRing.IsEmpty(); }));
        pollfd wake{f.Link.RxWakeFd(), POLLIN, 0};
        EXPECT_EQ(poll(&wake, 1, 2000), 1);
        const int64_t ticks = f.MainLoopTicks;
        ASSERT_TRUE(ProcessUntil([&] { return f.MainLoopTicks > ticks; }));
        EXPECT_EQ(rig.Row(1), text);
    }
    f.close();
}

} // namespace
