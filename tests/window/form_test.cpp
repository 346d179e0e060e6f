// The main window without workers: start-up, activation, the main loop
// tick with its receive pump, the error reporter and shut-down.

#include "form_rig.h"

#include "common/message_text.h"
#include "input/hot_keys.h"
#include "serial/pty_device.h"
#include "serial/serial_worker.h"
#include "support/file_text.h"
#include "terminal/terminal.h"
#include "window/bell_popup.h"
#include "window/config_file.h"
#include "window/error_messages.h"
#include "window/layout.h"
#include "window/main_loop_schedule.h"
#include "window/modal_driver.h"
#include "window/palette_file.h"
#include "window/receive_pump.h"
#include "window/status_line.h"
#include "window/terminal_area.h"

#include <QFile>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

// The cursor block as the user sees it: there and in its shown blink phase.
bool CursorShown(const TForm1& F) { return F.VTcursor->isVisibleTo(F.Panel1) && F.VTcursor->Shown(); }

// The started main loop rests: its 15 ms timer is off.
bool Resting(const TForm1& F) { return !F.Timer1->isActive(); }

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QApplication>);

void WriteFile(const std::string& Path, const std::string& Text)
{
    std::ofstream out(Path, std::ios::binary);
    out << Text;
}

std::string ShownText(const std::string& Text)
{
    std::string s = Text;
    for (char& c : s)
        if (c == '\r')
            c = '\n';
    return s;
}

QColor Background(const QWidget* W) { return W->palette().color(QPalette::Window); }

// What a widget repaints: the union of the regions of its paint events.
class TPaintSpy : public QObject {
public:
    explicit TPaintSpy(QWidget* Widget) { Widget->installEventFilter(this); }
    QRegion Painted;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent*>(Event)->region();
        return false;
    }
};

// ---------------------------------------------------------------- start-up

// First in the file: the application must not have been activated by an
// earlier window.
TEST(FormFirstActivation, AShownWindowThatIsNeverActivatedStillStartsAfterASecond)
{
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    TFormRig rig;
    TForm1& f = *rig.Form;
    // The offscreen platform activates ordinary windows when shown; a
    // tool tip is never activated, like a window on a desktop without a
    // window manager.
    f.setWindowFlag(Qt::ToolTip, true);
    f.show();
    ProcessFor(300);
    EXPECT_TRUE(f.Lifecycle->FirstActivationDue());
    EXPECT_TRUE(ProcessUntil([&] { return !f.Lifecycle->FirstActivationDue(); }, 3000));
    EXPECT_TRUE(f.Timer1->isActive());
    // The fade-in then runs from the main loop.
    EXPECT_TRUE(ProcessUntil([&] { return !f.Lifecycle->FadingIn(); }, 3000));
    EXPECT_EQ(f.Lifecycle->Opacity(), 255);
    f.hide();
}


TEST(FormStartUp, LaysOutAFixedCentredWindowForTheMeasuredCell)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    const TWindowLayout l = ComputeWindowLayout(f.Term.CellW, f.Term.CellH, f.StatusLine.FontHeight());

    EXPECT_EQ(f.minimumSize(), QSize(l.Width, l.Height));
    EXPECT_EQ(f.maximumSize(), QSize(l.Width, l.Height));
    EXPECT_EQ(f.StatusLine.Bevel1->geometry(), QRect(0, 0, 644, f.StatusLine.FontHeight() + 4));
    const QLabel* labels[] = {f.StatusLine.Label1, f.StatusLine.Label2, f.StatusLine.Label3, f.StatusLine.Label4, f.StatusLine.Label5, f.StatusLine.Label6, f.StatusLine.Label7, f.StatusLine.Label8};
    for (int i = 0; i < kStatusLabelCount; ++i) {
        const TBox& b = l.StatusLabels[i];
        EXPECT_EQ(labels[i]->geometry(), QRect(b.Left, b.Top, b.Width, b.Height)) << "Label" << i + 1;
    }
    EXPECT_EQ(f.Shape1->geometry(), QRect(l.Shape1.Left, l.Shape1.Top, l.Shape1.Width, l.Shape1.Height));
    EXPECT_EQ(f.Panel1->geometry(), QRect(l.Panel1.X, l.Panel1.Y, l.LayerWidth, l.LayerHeight));
    EXPECT_EQ(f.Term.Image1.size(), QSize(l.LayerWidth, l.LayerHeight));
    EXPECT_EQ(f.Term.Image2.size(), QSize(l.LayerWidth, l.LayerHeight));
    EXPECT_EQ(f.VTcursor->geometry(), QRect(0, 0, f.Term.CellW, f.Term.CellH));

    const QRect area = f.screen()->availableGeometry();
    const TPoint at =
        CentredWindowPosition({area.x(), area.y(), area.width(), area.height()}, l.Width, l.Height);
    EXPECT_EQ(f.pos(), QPoint(at.X, at.Y));
}

TEST(FormStartUp, StartsTransparentAndIdleWithClearedLayers)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    EXPECT_EQ(f.windowTitle(), "Kolvane64");
    EXPECT_EQ(f.StatusLine.AppTitle(), "Kolvane64");
    EXPECT_EQ(f.Settings->CfgFileName, rig.ConfigPath);
    EXPECT_EQ(f.Lifecycle->Opacity(), 0);
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_FALSE(f.Timer3->isActive());
    EXPECT_FALSE(f.Timer4->isActive());
    EXPECT_TRUE(f.Lifecycle->FirstActivationDue());
    EXPECT_FALSE(f.Term.Gfx.Visible);
    EXPECT_EQ(f.Term.Palette, DefaultPalette);
    EXPECT_EQ(f.Term.Cursor.CurCol, 1);
    EXPECT_EQ(f.Term.Cursor.CurRow, 1);
    for (int r = 1; r <= kScreenRows; ++r)
        EXPECT_EQ(rig.Row(r), "") << "row " << r;
    EXPECT_EQ(f.Term.Image1.pixel(0, 0), ColorToRgb(DefaultPalette[0]) | 0xFF000000u);
    EXPECT_EQ(Background(f.VTcursor), QColor(255, 0, 0));
    EXPECT_EQ(Background(f.StatusLine.Label5), QColor(0, 255, 0));
    EXPECT_EQ(Background(f.StatusLine.Label6), QColor(255, 255, 0));
    EXPECT_EQ(Background(f.StatusLine.Label7), QColor(0, 255, 255));
    EXPECT_FALSE(f.StatusLine.Label1->autoFillBackground());
    EXPECT_EQ(f.StatusLine.Label2->toolTip(), " time since last Rx ");
}

TEST(FormStartUp, StatusTextAndTheBellBarStayBlackUnderADarkTheme)
{
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    {
        TFormRig rig;
        TForm1& f = *rig.Form;
        for (const QLabel* label : {f.StatusLine.Label1, f.StatusLine.Label5, f.StatusLine.Label8, f.Panel2->Label9})
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black))
                << label->objectName().toStdString();
        EXPECT_EQ(f.Panel2->Label9->font().pointSize(), 16);
        EXPECT_TRUE(f.Panel2->Label9->font().bold());
        EXPECT_EQ(Background(f.Panel2), QColor(0xC0, 0xC0, 0xC0));
    }
    QApplication::setPalette(saved);
}

TEST(FormStartUp, AppliesTheConfigurationFile)
{
    TConfig saved;
    saved.LastPort = "/dev/ttyUSB7";
    saved.LastBaud = 115200;
    saved.LastFormat = "7-E-2";
    saved.FontSize = 10; // small enough for the offscreen screen's 800 x 800
    saved.DefaultFg = 3;
    saved.DimMode = 2;
    saved.BellVolume = 30;
    saved.Palette[1] = 0x123456;
    const std::string text = ConfigFileText(saved);
    TFormRig rig([&](const std::string& Folder) {
        mkdir((Folder + "config").c_str(), 0700);
        WriteFile(Folder + "config/Kolvane64.cfg", text);
    });
    TForm1& f = *rig.Form;
    EXPECT_EQ(f.Link.LastPort, "/dev/ttyUSB7");
    EXPECT_EQ(f.Link.LastBaud, 115200);
    EXPECT_EQ(f.Link.LastFormat, "7-E-2");
    EXPECT_EQ(f.VTcursor->font().pointSize(), 10);
    EXPECT_EQ(f.Term.ScreenFont.pointSize(), 10);
    EXPECT_EQ(f.Term.DefaultFg, 3);
    EXPECT_EQ(f.Term.Attr.FgIndex, 3);
    EXPECT_EQ(f.Settings->InitialFontColourMark, 3);
    EXPECT_EQ(f.Term.DimMode, 2);
    EXPECT_EQ(f.Settings->InitialDimMark, 2);
    EXPECT_EQ(f.BellVolume.load(), 30);
    EXPECT_EQ(f.Term.Palette[1], 0x123456);
}

TEST(FormStartUp, AFontTheScreenCannotHoldKeepsTheBuiltInFont)
{
    TFormRig plain;
    const QFont builtIn = plain.Form->VTcursor->font();
    const QSize layer = plain.Form->Term.Image1.size();
    const QSize window = plain.Form->maximumSize();
    plain.Form->FormDestroy();
    TConfig builtInSaved;
    ASSERT_TRUE(LoadConfig(plain.ConfigPath, builtInSaved));

    // 500 points gives a window of tens of thousands of pixels, two billion
    // overflows the font metrics into one-pixel cells, 2 points gives a "#"
    // narrower than the font command accepts.
    for (const int32_t size : {500, 2000000000, 2}) {
        SCOPED_TRACE(size);
        TConfig saved;
        saved.LastPort = "/dev/ttyS3";
        saved.FontSize = size;
        saved.BellVolume = 30;
        TFormRig rig([&](const std::string& Folder) {
            mkdir((Folder + "config").c_str(), 0700);
            WriteFile(Folder + "config/Kolvane64.cfg", ConfigFileText(saved));
        });
        TForm1& f = *rig.Form;
        EXPECT_EQ(f.VTcursor->font().toString().toStdString(), builtIn.toString().toStdString());
        EXPECT_EQ(f.Term.Image1.width(), layer.width());
        EXPECT_EQ(f.Term.Image1.height(), layer.height());
        EXPECT_EQ(f.maximumWidth(), window.width());
        EXPECT_EQ(f.maximumHeight(), window.height());
        // The rest of the file applies.
        EXPECT_EQ(f.Link.LastPort, "/dev/ttyS3");
        EXPECT_EQ(f.BellVolume.load(), 30);
        // What goes back to the file is the font in use.
        f.FormDestroy();
        TConfig written;
        ASSERT_TRUE(LoadConfig(rig.ConfigPath, written));
        EXPECT_EQ(written.FontSize, builtInSaved.FontSize);
        EXPECT_EQ(written.FontName, builtInSaved.FontName);
    }
}

TEST(FormStartUp, AHalfReadConfigurationKeepsItsFirstLinesAndTheDefaultPalette)
{
    TConfig saved;
    saved.LastPort = "/dev/ttyS3";
    saved.BellVolume = 70;
    saved.Palette[0] = 0x202020;
    std::string text = ConfigFileText(saved);
    // Up to and including the first palette line.
    size_t cut = 0;
    for (int line = 0; line < 10; ++line)
        cut = text.find('\n', cut) + 1;
    text.resize(cut);
    TMessageCatcher catcher;
    TFormRig rig([&](const std::string& Folder) {
        mkdir((Folder + "config").c_str(), 0700);
        WriteFile(Folder + "config/Kolvane64.cfg", text);
    });
    EXPECT_EQ(rig.Form->Link.LastPort, "/dev/ttyS3");
    EXPECT_EQ(rig.Form->BellVolume.load(), 70);
    EXPECT_EQ(rig.Form->Term.Palette, DefaultPalette);
    EXPECT_EQ(catcher.Messages.size(), 1u);
}

TEST(FormStartUp, AConfigurationThatDidNotLoadIsReportedOnceAndKeptAtExit)
{
    TConfig saved;
    saved.LastPort = "/dev/ttyS3";
    std::string otherVersion = ConfigFileText(saved);
    otherVersion[1] = '4';
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"no file", std::nullopt},
        {"another version", otherVersion},
        {"an empty file", std::string()},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        TMessageCatcher catcher;
        TFormRig rig([&](const std::string& Folder) {
            mkdir((Folder + "config").c_str(), 0700);
            if (text)
                WriteFile(Folder + "config/Kolvane64.cfg", *text);
        });
        TForm1& f = *rig.Form;
        const std::string bad = rig.ConfigPath + ".bad";
        if (!text) {
            EXPECT_TRUE(catcher.Messages.empty());
        } else {
            ASSERT_EQ(catcher.Messages.size(), 1u);
            EXPECT_EQ(catcher.Messages[0].Caption, "Kolvane - Error");
            EXPECT_EQ(catcher.Messages[0].Icon, QMessageBox::Warning);
            EXPECT_EQ(catcher.Messages[0].Text, ShownText(ConfigNotLoadedText(rig.ConfigPath)));
            EXPECT_NE(catcher.Messages[0].Text.find(bad), std::string::npos);
        }
        f.Link.LastPort = "/dev/ttyUSB1";
        f.FormDestroy();
        EXPECT_EQ(catcher.Messages.size(), text ? 1u : 0u);
        EXPECT_EQ(access(bad.c_str(), F_OK) == 0, text.has_value());
        if (text) {
            EXPECT_EQ(FileText(bad), *text);
        }
        TConfig now;
        EXPECT_TRUE(LoadConfig(rig.ConfigPath, now));
        EXPECT_EQ(now.LastPort, "/dev/ttyUSB1");
    }
}

// A valid palette file overrides the configured colours; one that fails to
// load changes nothing, says which file failed, and the configured palette
// is what the configuration file gets back at exit.
TEST(FormStartUp, PaletteFileOverridesOrChangesNothingWithItsMessage)
{
    struct Case {
        const char* Name;
        bool Valid;
    };
    for (const Case c : {Case{"valid", true}, Case{"15 entries", false}}) {
        SCOPED_TRACE(c.Name);
        std::string pal;
        for (int i = 0; i < (c.Valid ? 16 : 15); ++i)
            pal += std::to_string(i == 2 ? 0x445566 : DefaultPalette[i]) + "\n";
        TConfig configured;
        configured.Palette[2] = 0x778899;
        TMessageCatcher catcher;
        TFormRig rig([&](const std::string& Folder) {
            WriteFile(Folder + "kolvane.pal", pal);
            mkdir((Folder + "config").c_str(), 0700);
            WriteFile(Folder + "config/Kolvane64.cfg", ConfigFileText(configured));
        });
        if (c.Valid) {
            EXPECT_TRUE(catcher.Messages.empty());
            EXPECT_EQ(rig.Form->Term.Palette[2], 0x445566);
        } else {
            ASSERT_EQ(catcher.Messages.size(), 1u);
            EXPECT_EQ(catcher.Messages[0].Caption, "Kolvane64");
            EXPECT_EQ(catcher.Messages[0].Text, ShownText(PaletteFileMessage(rig.Folder + "kolvane.pal")));
            EXPECT_NE(catcher.Messages[0].Text.find(rig.Folder + "kolvane.pal"), std::string::npos);
            EXPECT_EQ(rig.Form->Term.Palette, configured.Palette);
            rig.Form->FormDestroy();
            TConfig written;
            ASSERT_TRUE(LoadConfig(rig.ConfigPath, written));
            EXPECT_EQ(written.Palette, configured.Palette);
        }
    }
}

// -------------------------------------------------------------- activation

TEST(FormActivation, TheFirstActivationStampsEveryTickAndStartsTheTimers)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    ASSERT_TRUE(f.Panel2->isVisibleTo(&f)) << "the bell-volume pop-up is made shown";
    const TTick before = NowTick();
    rig.SetActive(true);
    const TTick after = NowTick();

    const TTick t = f.Link.LastRxTick;
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    const TLoopSnapshot loop = f.LoopSnapshot();
    for (TTick stamped : {f.Link.LastTxTick.load(), f.Term.LastEscTick, f.Link.ConnTick, f.Link.SerialHeartbeat.load(),
                          loop.LastKeyTick, loop.LastInputTick})
        EXPECT_EQ(stamped, t);
    EXPECT_TRUE(f.Timer1->isActive());
    EXPECT_EQ(f.Timer1->interval(), 15);
    EXPECT_TRUE(f.Timer3->isActive());
    EXPECT_EQ(f.Timer3->interval(), 300);
    EXPECT_TRUE(f.Timer4->isActive()) << "what was posted before is reported";
    EXPECT_FALSE(f.Panel2->isVisibleTo(&f));
    EXPECT_TRUE(f.Lifecycle->Active());
    EXPECT_FALSE(f.Lifecycle->FirstActivationDue());
    // The application counts as idle from then on: the first tick is no
    // half-rate tick of a busy one.
    rig.Receive("A");
    f.Timer1Timer();
    EXPECT_TRUE(f.Link.RxRing.IsEmpty());

    // Later activations only switch AppActive: no stamp is taken again (a
    // stamp taken a few milliseconds later would differ), the pop-up stays,
    // a timer that stopped stays stopped.
    rig.SetActive(false);
    EXPECT_FALSE(f.Lifecycle->Active());
    rig.PressKey(Qt::Key_Period, Qt::AltModifier); // the pop-up again
    f.Timer3Timer(); // nothing to pace: the transfer timer stops
    ASSERT_FALSE(f.Timer3->isActive());
    const TTick rx = f.Link.LastRxTick, key = f.LoopSnapshot().LastKeyTick;
    SleepMs(2);
    rig.SetActive(true);
    EXPECT_TRUE(f.Lifecycle->Active());
    EXPECT_EQ(f.Link.LastRxTick.load(), rx);
    EXPECT_EQ(f.LoopSnapshot().LastKeyTick, key);
    EXPECT_TRUE(f.Panel2->isVisibleTo(&f));
    EXPECT_FALSE(f.Timer3->isActive());
}

// While the event loop keeps coming back to wait, the application counts as
// idle and every tick runs: after a time without waiting, the ticks run
// again once it has waited.
TEST(FormActivation, IdleEventsKeepEveryTickRunning)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    f.show();
    ASSERT_TRUE(ProcessUntil([&] { return !f.Lifecycle->FirstActivationDue(); }));
    rig.SetIdle(false);
    ProcessFor(20);
    for (const char* bytes : {"A", "B"}) {
        rig.Receive(bytes);
        f.Timer1Timer();
        EXPECT_TRUE(f.Link.RxRing.IsEmpty()) << bytes;
    }
    f.hide();
}

// -------------------------------------------------------- main loop tick

TEST(MainLoopTick, EnqIsAnsweredOnlineWithoutPasteAndNeverShown)
{
    struct Case {
        const char* Name;
        bool Online;
        bool Paste;
        const char* Sent;
    };
    const Case cases[] = {
        {"online", true, false, "\x06"},
        {"online during a paste", true, true, ""},
        {"offline", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormRig rig;
        TForm1& f = *rig.Form;
        rig.SetOnline(c.Online);
        if (c.Paste)
            rig.StartPaste("xyz", 1);
        rig.Receive("A\x05" "B");
        rig.Tick();
        EXPECT_EQ(rig.Sent(), c.Sent);
        EXPECT_EQ(rig.Row(1), "AB");
        EXPECT_TRUE(f.Link.RxRing.IsEmpty());
        rig.SetOnline(false);
    }
}

TEST(MainLoopTick, EnqInsideAnEscapeSequenceIsAnsweredAndTheSequenceGoesOn)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.SetOnline(true);
    rig.Receive("\x1b[3\x05" "1mX");
    rig.Tick();
    EXPECT_EQ(rig.Sent(), "\x06");
    EXPECT_EQ(rig.Row(1), "X");
    EXPECT_EQ(f.Term.Attr.FgIndex, 1);
    rig.SetOnline(false);
}

TEST(MainLoopTick, AnAnnouncementSplitOverTicksStopsThePumpRightAfterItsLineFeed)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.OpenTransferWatch();
    rig.Receive("ok\r\nXMODEM S");
    rig.Tick();
    EXPECT_FALSE(f.XModem.XModemPending);
    EXPECT_TRUE(f.Link.RxRing.IsEmpty());
    // A byte that is not collected does not break the match.
    rig.Receive("E\x01ND\r\nAB");
    rig.Tick();
    EXPECT_TRUE(f.XModem.XModemSendSeen);
    EXPECT_FALSE(f.XModem.XModemReceiveSeen);
    EXPECT_TRUE(f.XModem.XModemPending);
    EXPECT_EQ(f.XModem.XModemWatchText, "");
    EXPECT_EQ(f.Link.RxRing.Waiting(), 2);
    EXPECT_EQ(rig.Row(1), "ok");
    EXPECT_EQ(rig.Row(2).substr(0, 9), "XMODEM SE");
    // The pump stays off until the transfer clears the flags.
    rig.Tick();
    EXPECT_EQ(f.Link.RxRing.Waiting(), 2);
    rig.EndTransferOffline();
    EXPECT_FALSE(f.XModem.XModemSendSeen);
    EXPECT_FALSE(f.XModem.XModemPending);
    rig.Tick();
    EXPECT_TRUE(f.Link.RxRing.IsEmpty());
}

TEST(MainLoopTick, AnAnnouncementIsOnlyShownWhileTheWatchIsClosed)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    // The watch closes after its 250 ms, counted in executed ticks, with
    // what it has collected of an announcement.
    rig.OpenTransferWatch();
    rig.Receive("XMODEM RECEIV");
    for (int i = 0; i < 16; ++i)
        rig.Tick();
    EXPECT_EQ(f.XModem.XModemWatchMs, 10);
    EXPECT_EQ(f.XModem.XModemWatchText, "XMODEM RECEIV");
    rig.Tick();
    EXPECT_EQ(f.XModem.XModemWatchMs, 0);
    EXPECT_EQ(f.XModem.XModemWatchText, "");

    rig.Receive("\r\nXMODEM RECEIVE\r\nmore");
    rig.Tick();
    EXPECT_FALSE(f.XModem.XModemReceiveSeen);
    EXPECT_FALSE(f.XModem.XModemPending);
    EXPECT_TRUE(f.Link.RxRing.IsEmpty());
    EXPECT_EQ(rig.Row(1), "XMODEM RECEIV");
    EXPECT_EQ(rig.Row(2), "XMODEM RECEIVE");
    EXPECT_EQ(rig.Row(3), "more");
    rig.SetOnline(false);
}

TEST(MainLoopTick, AUsedUpBudgetTakesNoByte)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.Receive("ABC");
    rig.Keys->DelayMs = 31; // the earlier steps of the tick use the budget
    rig.Tick();
    EXPECT_EQ(f.Link.RxRing.Waiting(), 3);
    EXPECT_EQ(rig.Row(1), "");
    rig.Keys->DelayMs = 0;
    rig.Tick();
    EXPECT_TRUE(f.Link.RxRing.IsEmpty());
    EXPECT_EQ(rig.Row(1), "ABC");
}

TEST(MainLoopTick, ASequenceThePumpExecutesIsStampedWithThePumpsReading)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    f.Term.LastEscTick = 0;
    const TTick before = NowTick();
    rig.Receive("\x1b[1mX");
    rig.Tick();
    EXPECT_GE(f.Term.LastEscTick, before);
    EXPECT_LE(f.Term.LastEscTick, NowTick());
    // The engine reads no clock of its own for it.
    struct TFrozenClock : TClock {
        TTick Now() const override { return 5; }
    } frozen;
    f.Term.LastEscTick = 0;
    rig.Receive("\x1b[0mY");
    EXPECT_EQ(PumpReceived(f.Link, f.Term, 5, kPumpBudgetMs, {}, frozen), 5);
    EXPECT_EQ(f.Term.LastEscTick, 5u);
    EXPECT_EQ(rig.Row(1), "XY");
}

// A run of printable bytes shares one reading of the clock, so the pump may
// take a few of them after its budget ran out; any other byte reads the
// clock itself and is not taken then.
TEST(MainLoopTick, ThePumpStopsSoonAfterItsBudget)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
        int32_t MinTaken, MaxTaken;
    };
    std::string sgr;
    for (int i = 0; i < 200; ++i)
        sgr += "\x1b[1m";
    const TCase cases[] = {
        {"printable text", std::string(5000, 'x'), 2, 64},
        {"escape sequences", sgr, 2, 2},
        {"line ends", std::string(5000, '\n'), 2, 2},
    };
    for (const TCase& c : cases) {
        TFormRig rig;
        TForm1& f = *rig.Form;
        // The budget runs out at the third reading.
        struct TClockRunningOut : TClock {
            mutable int32_t Reads = 0;
            TTick Now() const override { return ++Reads > 2 ? 1000 : 0; }
        } clock;
        rig.Receive(c.Bytes);
        const int32_t taken = PumpReceived(f.Link, f.Term, 0, kPumpBudgetMs, {}, clock);
        EXPECT_GE(taken, c.MinTaken) << c.Name;
        EXPECT_LE(taken, c.MaxTaken) << c.Name;
        EXPECT_EQ(f.Link.RxRing.Waiting(), static_cast<int32_t>(c.Bytes.size()) - taken) << c.Name;
    }
}

TEST(MainLoopTick, HoldLeavesTheRingAloneWhileTheStatusLineFollowsIt)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.SetHold(true);
    rig.Receive(std::string(259523, 'x'));
    rig.Tick();
    EXPECT_EQ(f.Link.RxRing.Waiting(), 259523);
    EXPECT_EQ(f.StatusLine.Label4->text(), "99%");
    EXPECT_TRUE(f.Term.RxNearlyFull);
    rig.SetHold(false);
}

// A burst held back by Hold fills the ring; once released, the pump drains
// it while drawing skips the pixels. When it has caught up, the screen shows
// what the text screen holds: every cell with a character has pixels in the
// text colour, every blank cell has none.
TEST(MainLoopTick, TextSkippedWhileTheRingWasNearlyFullIsDrawnOnceThePumpHasCaughtUp)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    f.show();
    rig.SetHold(true);
    std::string burst;
    for (int n = 0; burst.size() < 260000; ++n)
        burst += "burst line " + std::to_string(n) + " " + std::string(static_cast<size_t>(n % 50), '#') + "\r\n";
    rig.Receive(burst);
    rig.Tick();
    ASSERT_TRUE(f.Term.RxNearlyFull);
    rig.SetHold(false);
    for (int ticks = 0; f.Link.RxRing.Waiting() > 0 && ticks < 10000; ++ticks)
        rig.Tick();
    ASSERT_EQ(f.Link.RxRing.Waiting(), 0);
    QApplication::processEvents();

    f.VTcursor->hide();
    const QImage shot = f.Panel1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const uint32_t background = ColorToRgb(f.Term.Palette[0]) & 0xFFFFFFu;
    const int w = f.Term.CellW, h = f.Term.CellH;
    int wrong = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenCols; ++col) {
            bool lit = false;
            for (int y = (row - 1) * h; y < row * h && !lit; ++y)
                for (int x = (col - 1) * w; x < col * w && !lit; ++x)
                    lit = (shot.pixel(x, y) & 0xFFFFFFu) != background;
            const bool text = f.Term.TextShadow[row][col] != ' ';
            if (lit != text && ++wrong <= 5)
                ADD_FAILURE() << "row " << row << " col " << col << (text ? " holds text but shows none" : " shows a stale picture");
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(rig.Row(23).substr(0, 11), "burst line ");
}

TEST(MainLoopTick, FadeInWaitsSixTicksThenRisesToOpaqueInFifteen)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    std::vector<int> alpha;
    for (int i = 0; i < 22; ++i) {
        rig.Tick();
        alpha.push_back(f.Lifecycle->Opacity());
    }
    std::vector<int> expected(6, 0);
    for (int a = 17; a <= 255; a += 17)
        expected.push_back(a);
    expected.push_back(255);
    EXPECT_EQ(alpha, expected);
    EXPECT_FALSE(f.Lifecycle->FadingIn());
}

// A byte arrives before each tick: a tick that runs shows it, an empty one
// leaves it for the next.
TEST(MainLoopTick, EverySecondTickIsEmptyWhileTheApplicationIsBusy)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    auto tickShows = [&] {
        rig.Receive("A");
        f.Timer1Timer();
        return f.Link.RxRing.IsEmpty();
    };
    rig.SetIdle(false);
    std::vector<bool> shown;
    for (int i = 0; i < 4; ++i)
        shown.push_back(tickShows());
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(rig.Row(1), "AAAA");
    // Idle again: every tick runs.
    rig.SetIdle(true);
    shown.clear();
    for (int i = 0; i < 3; ++i)
        shown.push_back(tickShows());
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true}));
}

// At rest the 15 ms timer stops and a single-shot timer is armed for the
// next change the clock brings; it wakes the loop while the timer stays off.
TEST(MainLoopRest, StopsTheTickAndWakesForTheNextBlinkOrAgeText)
{
    struct TCase {
        const char* Name;
        bool CursorOn;
        bool LampTest;        // shows the ages while offline
        int64_t AgeMs;        // of the last received and sent bytes
        int64_t LongestRestMs; // -1: nothing to wake for
    };
    // One window for all, in this order: the lamp test is switched on once,
    // by a key, after which the loop waits a while for the next.
    const TCase cases[] = {
        {"blink", true, false, 5000, 500},
        {"nothing_changes", false, false, 5000, -1},
        {"age_tenths", false, true, 5000, 100},
        {"age_seconds", false, true, 90000, 1000},
        {"age_over_an_hour", false, true, 4000000, -1},
    };
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.StartQuietLoop();
    bool lampTest = false, cursorOn = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.LampTest != lampTest) {
            rig.SetLampTest(c.LampTest);
            SleepMs(kRecentInputMs);
            lampTest = c.LampTest;
        }
        if (c.CursorOn != cursorOn) {
            rig.Receive(c.CursorOn ? "\x1b[?25h" : "\x1b[?25l"); // the device shows or hides the cursor
            cursorOn = c.CursorOn;
        }
        rig.LastTraffic(c.AgeMs, c.AgeMs);
        rig.Tick();
        ASSERT_TRUE(Resting(f));
        EXPECT_TRUE(f.Link.RxWakeWanted.load()) << "a received byte will wake the loop";
        if (c.LongestRestMs < 0) {
            EXPECT_FALSE(f.RestTimer->isActive());
            continue;
        }
        ASSERT_TRUE(f.RestTimer->isActive());
        EXPECT_GE(f.RestTimer->interval(), 1);
        EXPECT_LE(f.RestTimer->interval(), c.LongestRestMs);

        // The wake runs a tick, which rests again. An event the platform
        // delivers late (the window's activation) may keep the tick going a
        // little longer, so the test waits for the rest, not for one tick.
        const int64_t ticks = rig.Keys->ExecutedTicks;
        const QString age = f.StatusLine.Label2->text();
        const bool cursorShown = CursorShown(f);
        ASSERT_TRUE(ProcessUntil([&] { return rig.Keys->ExecutedTicks > ticks && Resting(f); }, 3000));
        if (c.CursorOn) {
            EXPECT_NE(CursorShown(f), cursorShown) << "woken where the cursor blinks";
        }
        if (c.LampTest) {
            EXPECT_NE(f.StatusLine.Label2->text(), age) << "woken where the age text changes";
        }
    }
}

// Each thing under way, brought about as the user, the device or the worker
// would, reaches what the loop decides on, which then keeps the tick; a
// quiet window shows none of them. (What each one means for the tick is
// the schedule's own table.)
TEST(MainLoopRest, WhatIsUnderWayReachesTheLoopsDecision)
{
    struct TCase {
        const char* Name;
        std::function<void(TFormRig&)> Start;
        std::function<bool(const TLoopSnapshot&)> Shown;
    };
    const TCase cases[] = {
        {"bytes_waiting",
         [](TFormRig& R) {
             R.SetHold(true); // the pump takes nothing while the screen is held
             R.Receive("x");
             R.SetHold(false);
         },
         [](const TLoopSnapshot& S) { return S.RxWaiting; }},
        {"bytes_just_came", [](TFormRig& R) { R.LastTraffic(0, 60000); },
         [](const TLoopSnapshot& S) { return S.Now - S.LastRxTick < kRecentRxMs; }},
        {"paste", [](TFormRig& R) { R.StartPaste("abc"); }, [](const TLoopSnapshot& S) { return S.PasteRunning; }},
        {"transfer_announced",
         [](TFormRig& R) {
             R.OpenTransferWatch();
             R.Receive("XMODEM RECEIVE\r\n");
             R.Tick();
         },
         [](const TLoopSnapshot& S) { return S.TransferAnnounced && S.TransferPending; }},
        {"bell_pop_up", [](TFormRig& R) { R.PressKey(Qt::Key_Period, Qt::AltModifier); },
         [](const TLoopSnapshot& S) { return S.BellPopUpShown; }},
        {"hold_lamp", [](TFormRig& R) { R.SetHold(true); }, [](const TLoopSnapshot& S) { return S.Hold; }},
        {"announcement_watch", [](TFormRig& R) { R.OpenTransferWatch(); },
         [](const TLoopSnapshot& S) { return S.WatchOpen; }},
        {"scroll_off",
         [](TFormRig& R) {
             R.Receive("\r\n\r\nthird");
             R.Tick();
             R.PressKey(Qt::Key_Up, Qt::AltModifier);
         },
         [](const TLoopSnapshot& S) { return S.ScrollUpActive; }},
        {"key_just_pressed", [](TFormRig& R) { R.PressKey(Qt::Key_Shift); },
         [](const TLoopSnapshot& S) { return S.Now - S.LastKeyTick < kRecentInputMs; }},
        {"worker_stuck",
         [](TFormRig& R) {
             R.Form->Link.SerialWaiting = false;
             R.Heartbeat(2000);
             R.Tick();
         },
         [](const TLoopSnapshot& S) { return S.SerialBusy; }},
        {"cursor_moved",
         [](TFormRig& R) {
             R.Receive("x");
             R.Tick();
         },
         [](const TLoopSnapshot& S) { return S.CursorMoved; }},
        {"window_activated_for_the_logo", [](TFormRig& R) { R.SetActive(true); },
         [](const TLoopSnapshot& S) { return S.AppActive && S.LogoShown; }},
        {"port_opened_for_the_titles", [](TFormRig& R) { R.SetOnline(true); },
         [](const TLoopSnapshot& S) { return S.ConnState != S.ShownConnState; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormRig rig;
        TForm1& f = *rig.Form;
        // A new window fades in; then, with the worker waiting for work and
        // the logo shown as the window was never activated, nothing is
        // under way.
        EXPECT_TRUE(f.LoopSnapshot().FadeInActive);
        EXPECT_TRUE(MainLoopUnderWay(f.LoopSnapshot()));
        f.Link.SerialWaiting = true;
        for (int i = 0; i < 100 && f.Lifecycle->FadingIn(); ++i)
            rig.Tick();
        rig.Tick();
        ASSERT_FALSE(c.Shown(f.LoopSnapshot()));
        ASSERT_FALSE(MainLoopUnderWay(f.LoopSnapshot()));

        c.Start(rig);
        EXPECT_TRUE(c.Shown(f.LoopSnapshot()));
        EXPECT_TRUE(MainLoopUnderWay(f.LoopSnapshot()));
        rig.SetOnline(false);
    }
}

// A kick from rest (a key, a button, activation, received bytes) starts the
// tick at once, and the loop goes on ticking while something is under way:
// here a worker that looks stuck, which comes about without a kick of its
// own.
TEST(MainLoopRest, AKickFromRestRunsTheTickWhichGoesOnWhileSomethingIsUnderWay)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.StartQuietLoop();
    rig.Tick();
    ASSERT_TRUE(Resting(f));

    f.Link.SerialWaiting = false;
    rig.Heartbeat(2000);
    rig.SetActive(true); // activation kicks the loop
    EXPECT_TRUE(f.Timer1->isActive());
    EXPECT_FALSE(f.RestTimer->isActive());
    EXPECT_FALSE(f.Link.RxWakeWanted.load());
    const int64_t ticks = rig.Keys->ExecutedTicks;
    QCoreApplication::processEvents();
    // On a slow machine the 15 ms timer may fire in the same pass.
    EXPECT_GE(rig.Keys->ExecutedTicks, ticks + 1) << "the kick runs a tick at once";
    EXPECT_TRUE(f.Timer1->isActive()) << "and the tick goes on";
}

// Caps Lock switched in another window wakes a resting loop, whose next
// tick shows it in the cursor's colour. The loop rests here with nothing
// else to wake for (offline, no cursor to blink), so nothing but that wake
// could show it.
TEST(MainLoopRest, CapsLockSwitchedInAnotherWindowWakesTheLoop)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.Receive("\x1b[?25l"); // the device hides the cursor
    rig.StartQuietLoop();
    rig.Tick();
    ASSERT_TRUE(Resting(f));
    ASSERT_FALSE(f.RestTimer->isActive());
    const QColor red(255, 0, 0), lime(0, 255, 0);
    ASSERT_EQ(Background(f.VTcursor), red);

    const int64_t ticks = rig.Keys->ExecutedTicks;
    rig.Keys->SwitchCapsLockElsewhere();
    EXPECT_TRUE(ProcessUntil([&] { return Background(f.VTcursor) == lime; }, 3000));
    EXPECT_GT(rig.Keys->ExecutedTicks, ticks);
    EXPECT_TRUE(ProcessUntil([&] { return Resting(f); }, 3000)) << "and rests again";
}

TEST(MainLoopTick, CursorColourFollowsShiftAndCapsLock)
{
    struct Case {
        bool Shift;
        bool Caps;
        QColor Colour;
    };
    const QColor red(255, 0, 0), lime(0, 255, 0);
    TFormRig rig;
    for (const Case& c : {Case{false, false, red}, Case{true, false, lime}, Case{false, true, lime},
                          Case{true, true, red}}) {
        SCOPED_TRACE(testing::Message() << "shift " << c.Shift << " caps " << c.Caps);
        rig.Keys->Shift = c.Shift;
        rig.Keys->Caps = c.Caps;
        rig.Tick();
        EXPECT_EQ(Background(rig.Form->VTcursor), c.Colour);
        EXPECT_EQ(rig.Form->VTcursor->palette().color(QPalette::WindowText), c.Colour);
    }
}

TEST(MainLoopTick, PlacesTheCursorAndHidesItDuringAPaste)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    // One tick takes the bytes, the next shows the cursor that they moved.
    rig.Receive("\x1b[24;80HX"); // a pending wrap shows in column 80
    rig.Tick();
    ASSERT_EQ(f.Term.Cursor.CurCol, 81);
    rig.Tick();
    EXPECT_EQ(f.VTcursor->pos(), QPoint(79 * f.Term.CellW, 23 * f.Term.CellH));
    EXPECT_TRUE(CursorShown(f));
    EXPECT_FALSE(f.Term.Cursor.CursorMoved);

    rig.StartPaste("abc");
    rig.Receive("\x1b[2;5H");
    rig.Tick();
    rig.Tick();
    EXPECT_EQ(f.VTcursor->pos(), QPoint(4 * f.Term.CellW, f.Term.CellH));
    EXPECT_FALSE(CursorShown(f));
    EXPECT_TRUE(f.VTcursor->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "a click on a hidden cursor's cell is the area's";
}

// A tick that comes within a frame of the last repaint holds the status
// line, the cursor block and the area's damage; they are shown together
// when the frame is due, by themselves (no further tick comes in this rig),
// with the bytes received by then.
TEST(MainLoopTick, ATickWithinAFrameHoldsWhatItWouldShowUntilTheFrameIsDue)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.Receive("x\r");
    rig.Tick(); // the area is repainted
    const QString before = f.StatusLine.Label1->text();
    const QPoint place = f.VTcursor->pos();
    const QColor colour = Background(f.VTcursor);
    rig.Keys->Caps = true;
    rig.Receive("abc");
    f.ApplicationPropertiesIdle();
    f.Timer1Timer();
    const int64_t ticks = rig.Keys->ExecutedTicks;
    EXPECT_EQ(rig.Row(1), "abc") << "the pump runs";
    EXPECT_EQ(f.StatusLine.Label1->text(), before);
    EXPECT_EQ(f.VTcursor->pos(), place);
    EXPECT_EQ(Background(f.VTcursor), colour);
    EXPECT_TRUE(f.LoopSnapshot().PaintDeferred);
    EXPECT_TRUE(MainLoopUnderWay(f.LoopSnapshot())) << "the loop does not rest on a held repaint";
    EXPECT_TRUE(f.Panel1->DamagePending());

    rig.Receive("de");
    ASSERT_TRUE(ProcessUntil([&] { return !f.LoopSnapshot().PaintDeferred; })) << "the held repaint comes by itself";
    EXPECT_EQ(rig.Keys->ExecutedTicks, ticks);
    EXPECT_EQ(rig.Row(1), "abcde");
    EXPECT_EQ(f.StatusLine.Label1->text(), "65 row=01 col=06 key=00");
    EXPECT_EQ(f.VTcursor->pos(), QPoint(5 * f.Term.CellW, 0));
    EXPECT_NE(Background(f.VTcursor), colour) << "Caps Lock shows in the cursor's colour";
    EXPECT_FALSE(f.Panel1->DamagePending());
    EXPECT_FALSE(f.FrameTimer->isActive());
}

// Only a repaint of the area holds the next one for a frame: one that finds
// nothing to paint there (at rest, a status text) holds back nothing. Each
// tick here comes right after the one before, well within a frame.
TEST(MainLoopTick, ATickWithNothingToPaintHoldsBackNoRepaint)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.Tick(); // the start-up picture is painted
    SleepMs(FrameMsFor(f.screen()->refreshRate())); // and a frame goes by
    auto tick = [&](const char* Bytes) {
        rig.Receive(Bytes);
        f.ApplicationPropertiesIdle();
        f.Timer1Timer();
        return f.LoopSnapshot().PaintDeferred;
    };
    EXPECT_FALSE(tick("")) << "nothing to paint";
    EXPECT_FALSE(tick("x")) << "held by a repaint that painted nothing";
    EXPECT_FALSE(f.Panel1->DamagePending());
}

TEST(MainLoopTick, ScrollOffMovesOneRowPerTickUpToTheTop)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.Receive("\r\n\r\nthird");
    rig.Tick();
    ASSERT_EQ(f.Term.Cursor.CurRow, 3);
    rig.PressKey(Qt::Key_Up, Qt::AltModifier);
    rig.Tick();
    EXPECT_EQ(f.Term.Cursor.CurRow, 2);
    EXPECT_EQ(rig.Row(2), "third");
    EXPECT_TRUE(f.LoopSnapshot().ScrollUpActive);
    rig.Tick();
    EXPECT_EQ(f.Term.Cursor.CurRow, 1);
    EXPECT_EQ(rig.Row(1), "third");
    EXPECT_FALSE(f.LoopSnapshot().ScrollUpActive);
    rig.Tick();
    EXPECT_EQ(rig.Row(1), "third");
}

TEST(MainLoopTick, StatusLineTitlesLogoAndBellPopUp)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.PressKey(Qt::Key_Period, Qt::AltModifier); // the bell-volume pop-up
    ASSERT_TRUE(f.Panel2->isVisibleTo(&f));
    rig.Heartbeat(); // the worker is not stuck
    rig.Tick();
    EXPECT_EQ(f.windowTitle(), "Kolvane (LINUX)   (build: 8-october-2021)  test");
    EXPECT_EQ(f.StatusLine.AppTitle(), "offline");
    EXPECT_EQ(f.windowIconText(), "offline");
    EXPECT_TRUE(f.StatusLine.Label1->isVisibleTo(&f));
    for (const QLabel* l : {f.StatusLine.Label2, f.StatusLine.Label3, f.StatusLine.Label4, f.StatusLine.Label5, f.StatusLine.Label6, f.StatusLine.Label7, f.StatusLine.Label8})
        EXPECT_FALSE(l->isVisibleTo(&f)) << l->objectName().toStdString();
    // Inactive: the logo stands right-aligned over the text layer.
    EXPECT_TRUE(f.Panel1->Image3Visible);
    EXPECT_EQ(f.Panel1->Image3Left, f.Term.Image1.width() - 150);
    EXPECT_TRUE(f.Panel2->isVisibleTo(&f));

    rig.SetActive(true); // the first activation takes the pop-up away
    rig.PressKey(Qt::Key_Period, Qt::AltModifier);
    ASSERT_TRUE(f.Panel2->isVisibleTo(&f));
    rig.SetLampTest(true);
    // The pop-up's time runs out tick by tick.
    for (int i = 0; i <= kVolumeBarMs / f.Timer1->interval() && f.Panel2->isVisibleTo(&f); ++i)
        rig.Tick();
    EXPECT_FALSE(f.Panel1->Image3Visible);
    EXPECT_EQ(f.Panel1->Image3Left, 0);
    EXPECT_EQ(f.Panel2->Tag, 0);
    EXPECT_FALSE(f.Panel2->isVisibleTo(&f));
    EXPECT_EQ(f.Panel2->pos(), QPoint(0, 0));
    for (const QLabel* l : {f.StatusLine.Label2, f.StatusLine.Label3, f.StatusLine.Label4, f.StatusLine.Label5, f.StatusLine.Label6, f.StatusLine.Label7, f.StatusLine.Label8})
        EXPECT_TRUE(l->isVisibleTo(&f)) << l->objectName().toStdString();
    EXPECT_EQ(f.StatusLine.Label8->text(), "## lamp test ##");

    // A dialog of the window (the control-string prompt, Alt+7) brings the
    // logo back while it is up.
    bool logoWhileUp = false;
    {
        TModalDriver driver({[&](QWidget* W) {
            EXPECT_TRUE(f.LoopSnapshot().DialogOpen);
            rig.Tick();
            logoWhileUp = f.Panel1->Image3Visible;
            qobject_cast<QDialog*>(W)->reject();
        }});
        rig.PressKey(Qt::Key_7, Qt::AltModifier);
    }
    EXPECT_TRUE(logoWhileUp);
    EXPECT_FALSE(f.LoopSnapshot().DialogOpen);
}

// The logo comes and goes through the area's damage, as everything the
// area shows: only its own rectangle is repainted, when the window is left
// and entered again and while a dialog of it is up. The window is shown and
// its loop runs, so that the repaints are real.
TEST(MainLoopTick, TheLogoComingAndGoingRepaintsOnlyItsRectangle)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.Receive("\x1b[?25l"); // no cursor block over the area
    TPaintSpy spy(f.Panel1);
    f.show();
    ASSERT_TRUE(ProcessUntil([&] { return !f.Lifecycle->FirstActivationDue() && !f.Lifecycle->FadingIn(); }));
    ASSERT_TRUE(ProcessUntil([&] { return !f.Panel1->Image3Visible && !spy.Painted.isEmpty(); }));
    ProcessFor(50);
    const QRegion logo(QRect(f.Term.TextAreaWidth() - 150, 0, 150, 150));
    // What the area repainted from now until the loop has shown the logo
    // come or go.
    auto repaintedUntil = [&](bool Shown) {
        EXPECT_TRUE(ProcessUntil([&] { return f.Panel1->Image3Visible == Shown && !spy.Painted.isEmpty(); }));
        ProcessFor(20);
        const QRegion painted = spy.Painted;
        spy.Painted = QRegion();
        return painted;
    };
    spy.Painted = QRegion();
    rig.SetActive(false);
    EXPECT_EQ(repaintedUntil(true), logo) << "window left";
    rig.SetActive(true);
    EXPECT_EQ(repaintedUntil(false), logo) << "window back";
    QRegion whileUp;
    {
        TModalDriver driver({[&](QWidget* W) {
            whileUp = repaintedUntil(true);
            qobject_cast<QDialog*>(W)->reject();
        }});
        rig.PressKey(Qt::Key_7, Qt::AltModifier); // the control-string prompt
    }
    EXPECT_EQ(whileUp, logo) << "dialog up";
    EXPECT_EQ(repaintedUntil(false), logo) << "dialog closed";
    f.hide();
}

TEST(MainLoopTick, StatusTextsAndColoursFollowWhatTheyShowFromTickToTick)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    auto text = [](const QLabel* L) { return L->text().toStdString(); };
    auto colour = [](const QLabel* L) {
        return L->autoFillBackground() ? static_cast<int64_t>(L->palette().color(QPalette::Window).rgb()) : -1;
    };
    auto rgb = [](TColor C) { return static_cast<int64_t>(QColor::fromRgb(ColorToRgb(C)).rgb()); };
    // An age read before and after the tick: the label shows either.
    auto expectAge = [&](const QLabel* L, TTick Stamp, TTick Before, TTick After) {
        const std::string shown = text(L);
        EXPECT_TRUE(shown == AgeText(static_cast<int64_t>(Before - Stamp)) ||
                    shown == AgeText(static_cast<int64_t>(After - Stamp)))
            << L->objectName().toStdString() << ": " << shown;
    };
    auto tick = [&](TTick& Before, TTick& After) {
        Before = NowTick();
        rig.Tick();
        After = NowTick();
    };
    TTick before = 0, after = 0;

    rig.Heartbeat();
    rig.LastTraffic(7300, 61500);
    tick(before, after);
    EXPECT_EQ(text(f.StatusLine.Label1), CursorStatusText(f.Term.Cursor.LastChar, f.Term.Cursor.CurRow, f.Term.Cursor.CurCol, 0));
    expectAge(f.StatusLine.Label2, f.Link.LastRxTick, before, after);
    expectAge(f.StatusLine.Label3, f.Link.LastTxTick, before, after);
    EXPECT_EQ(text(f.StatusLine.Label4), "00%");
    EXPECT_EQ(text(f.StatusLine.Label7), "000000");

    // Each number moves on its own; its label follows on the next tick.
    rig.PressKey(Qt::Key_A, Qt::NoModifier, "a"); // shown at once: offline, the keys echo
    rig.Receive("A\x1b[5;7H");
    rig.Tick(); // the pump runs after the status line
    rig.Tick();
    EXPECT_EQ(text(f.StatusLine.Label1), "41 row=05 col=07 key=61");
    rig.PressKey(Qt::Key_Return, Qt::AltModifier); // an echoed CR LF, which shows as key \\n
    rig.Tick();
    EXPECT_EQ(text(f.StatusLine.Label1), "0A row=06 col=01 key=\\n");
    rig.LastTraffic(12000, 200);
    tick(before, after);
    expectAge(f.StatusLine.Label2, f.Link.LastRxTick, before, after);
    expectAge(f.StatusLine.Label3, f.Link.LastTxTick, before, after);
    EXPECT_EQ(colour(f.StatusLine.Label2), -1);

    // A worker that looks stuck: both ages show the heartbeat's, coloured.
    rig.Heartbeat(2000, true);
    tick(before, after);
    expectAge(f.StatusLine.Label2, f.Link.SerialHeartbeat, before, after);
    expectAge(f.StatusLine.Label3, f.Link.SerialHeartbeat, before, after);
    EXPECT_EQ(colour(f.StatusLine.Label2), rgb(kStatusYellow));
    EXPECT_EQ(colour(f.StatusLine.Label3), rgb(kStatusLime));
    rig.Heartbeat(2000, false);
    rig.Tick();
    EXPECT_EQ(colour(f.StatusLine.Label2), rgb(kStatusLime));
    rig.Heartbeat();
    f.Link.LastRxTick = NowTick() - 3000;
    tick(before, after);
    expectAge(f.StatusLine.Label2, f.Link.LastRxTick, before, after);
    EXPECT_EQ(colour(f.StatusLine.Label2), -1);

    // The ring's use, held so the pump leaves it.
    rig.SetHold(true);
    rig.Receive(std::string(kRxRingSize / 2, 'x'));
    rig.Tick();
    EXPECT_EQ(text(f.StatusLine.Label4), "50%");
    EXPECT_EQ(colour(f.StatusLine.Label4), rgb(kStatusYellow));
    f.MenuItem9C->trigger(); // the ring buffer cleared
    rig.Tick();
    EXPECT_EQ(text(f.StatusLine.Label4), "00%");
    EXPECT_EQ(colour(f.StatusLine.Label4), rgb(kStatusGray));
    rig.SetHold(false);

    // The paste counter, coloured when its text changes.
    rig.StartPaste(std::string(12, 'p'), 2);
    f.Term.LastEscTick = NowTick();
    rig.Tick();
    EXPECT_EQ(text(f.StatusLine.Label7), "[000010]");
    EXPECT_EQ(colour(f.StatusLine.Label7), rgb(kStatusAqua));
    f.PasteState.Pos = 4;
    f.Term.LastEscTick = NowTick() - 1000;
    rig.Tick();
    EXPECT_EQ(text(f.StatusLine.Label7), "[000009]");
    EXPECT_EQ(colour(f.StatusLine.Label7), rgb(kStatusLime));
    rig.EndPaste();
    rig.Tick();
    EXPECT_EQ(text(f.StatusLine.Label7), "000000");
}

// The engine's own messages come through its host, in a plain box under the
// application's title.
TEST(FormMessages, TheEnginesMessageShowsInAPlainBoxUnderTheApplicationsTitle)
{
    TFormRig rig;
    TMessageCatcher catcher;
    rig.Form->Term.ScrollTextRect(1, 1, kScreenCols, kScreenRows, 0);
    ASSERT_EQ(catcher.Messages.size(), 1u);
    EXPECT_EQ(catcher.Messages[0].Caption, "Kolvane64");
    EXPECT_EQ(catcher.Messages[0].Icon, QMessageBox::NoIcon);
    EXPECT_EQ(catcher.Messages[0].Text, ShownText(MessageText({"invalid area scroll value (+1,-1 required)"})));
}

// ---------------------------------------------------------- error reporter

TEST(ErrorReporter, ShowsTheLastPostedCodeOnceAsAWarning)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    f.Errors.Post(14);
    f.Errors.Post(21, "/dev/ttyUSB0");
    TMessageCatcher catcher;
    f.Timer4Timer();
    f.Timer4Timer();
    ASSERT_EQ(catcher.Messages.size(), 1u);
    EXPECT_EQ(catcher.Messages[0].Caption, "Kolvane - Error");
    EXPECT_EQ(catcher.Messages[0].Icon, QMessageBox::Warning);
    TErrorReport report;
    report.ErrCode = 21;
    report.ErrText = "/dev/ttyUSB0";
    EXPECT_EQ(catcher.Messages[0].Text, ShownText(ErrorMessageText(report, "")));
}

// The reporter does not poll: a post, from any thread, wakes it.
TEST(ErrorReporter, AnErrorPostedByAWorkerIsShownWithoutAPollingTimer)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    f.ApplicationPropertiesActivate();
    TMessageCatcher catcher;
    ASSERT_TRUE(ProcessUntil([&] { return !f.Timer4->isActive(); }, 3000));
    ProcessFor(50);
    EXPECT_FALSE(f.Timer4->isActive()) << "nothing to report: the reporter waits";
    EXPECT_TRUE(catcher.Messages.empty());

    std::thread poster([&] { f.Errors.Post(14); });
    poster.join();
    ASSERT_TRUE(ProcessUntil([&] { return !catcher.Messages.empty(); }, 3000));
    TErrorReport report;
    report.ErrCode = 14;
    EXPECT_EQ(catcher.Messages[0].Text, ShownText(ErrorMessageText(report, "")));
    ProcessFor(50);
    EXPECT_EQ(catcher.Messages.size(), 1u);
    EXPECT_FALSE(f.Timer4->isActive());
}

// A post while a report is up is shown once that box is closed, never in a
// second box over it.
TEST(ErrorReporter, APostWhileABoxIsUpWaitsForIt)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    f.ApplicationPropertiesActivate();
    ASSERT_TRUE(ProcessUntil([&] { return !f.Timer4->isActive(); }, 3000));
    int32_t mostBoxes = 0;
    bool posted = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        int32_t boxes = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            boxes += qobject_cast<QMessageBox*>(w) && w->isVisible();
        mostBoxes = std::max(mostBoxes, boxes);
        if (boxes > 0 && !posted) {
            posted = true;
            f.Errors.Post(21, "/dev/ttyUSB0");
        }
    });
    watch.start(1);
    TMessageCatcher catcher;
    f.Errors.Post(14);
    ASSERT_TRUE(ProcessUntil([&] { return catcher.Messages.size() >= 2; }, 5000));
    EXPECT_EQ(mostBoxes, 1);
    TErrorReport second;
    second.ErrCode = 21;
    second.ErrText = "/dev/ttyUSB0";
    EXPECT_EQ(catcher.Messages[1].Text, ShownText(ErrorMessageText(second, "")));
}

TEST(ErrorReporter, AVanishedDeviceClosesThePortBeforeThePostedCodeIsShown)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    TPtyDevice device;
    ASSERT_TRUE(device.Ok());
    TSerialThread worker(f.Link);
    const std::string link = rig.Folder + "ttyBridge";
    ASSERT_EQ(symlink(device.SlavePath.c_str(), link.c_str()), 0);
    f.Link.OpenPort(link, 9600, 8, 0, 1);
    ASSERT_EQ(f.Link.ConnState.load(), kConnOpen);

    f.Timer4Timer(); // still there: nothing to say
    unlink(link.c_str());
    f.Errors.Post(16);
    TMessageCatcher catcher;
    f.Timer4Timer();
    EXPECT_EQ(f.Link.ConnState.load(), kConnClosed);
    EXPECT_EQ(f.Link.ConnPort, "");
    ASSERT_EQ(catcher.Messages.size(), 2u);
    EXPECT_EQ(catcher.Messages[0].Text, ShownText(VanishedDeviceText(link)));
    EXPECT_EQ(catcher.Messages[0].Caption, "Kolvane - Error");
    TErrorReport report;
    report.ErrCode = 16;
    EXPECT_EQ(catcher.Messages[1].Text, ShownText(ErrorMessageText(report, "")));
    f.Timer4Timer();
    EXPECT_EQ(catcher.Messages.size(), 2u);
}

// ---------------------------------------------------------------- shut-down

TEST(Shutdown, WritesTheConfigurationOnceAndFadesOut)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    f.Link.LastPort = "/dev/ttyACM1";
    f.Link.LastBaud = 57600;
    for (int i = 0; i < 3; ++i)
        rig.PressKey(Qt::Key_Comma, Qt::AltModifier); // the bell volume down to 35
    f.Term.Logging = true;
    f.MenuItem10B->trigger(); // diagnostics on
    for (int i = 0; i < 100 && f.Lifecycle->FadingIn(); ++i)
        rig.Tick();
    ASSERT_EQ(f.Lifecycle->Opacity(), 255);
    f.FormDestroy();

    const std::string text = FileText(rig.ConfigPath);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines[0], "v5");
    EXPECT_EQ(lines[1], "/dev/ttyACM1");
    EXPECT_EQ(lines[2], "57600");
    EXPECT_EQ(lines[3], "8-N-1");
    EXPECT_EQ(lines[8], "35");
    EXPECT_EQ(lines[9], "0x000000");
    EXPECT_EQ(lines[24], "0xFFFFFF");
    EXPECT_FALSE(f.Term.Logging);
    EXPECT_EQ(f.Link.DiagMode.load(), 0);
    EXPECT_EQ(f.Lifecycle->Opacity(), 0);

    // A second close does nothing.
    rig.PressKey(Qt::Key_Period, Qt::AltModifier);
    f.FormDestroy();
    EXPECT_EQ(FileText(rig.ConfigPath), text);
}

TEST(Shutdown, AConfigurationThatCannotBeWrittenIsReportedAndShutDownGoesOn)
{
    TFormRig rig([](const std::string& Folder) { WriteFile(Folder + "config", "a file where the folder goes"); });
    TForm1& f = *rig.Form;
    TMessageCatcher catcher;
    f.FormDestroy();
    ASSERT_EQ(catcher.Messages.size(), 1u);
    EXPECT_EQ(catcher.Messages[0].Caption, f.StatusLine.AppTitle());
    EXPECT_NE(catcher.Messages[0].Text.find("Failed to create config directory:"), std::string::npos);
    EXPECT_EQ(f.Lifecycle->Opacity(), 0);
}

TEST(Shutdown, ClosingTheWindowClosesThePortAfterSavingWhileAFadeInRuns)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    TPtyDevice device;
    ASSERT_TRUE(device.Ok());
    TSerialThread worker(f.Link);
    f.Link.OpenPort(device.SlavePath, 19200, 8, 0, 1);
    ASSERT_EQ(f.Link.ConnState.load(), kConnOpen);
    f.show();
    ASSERT_TRUE(ProcessUntil([&] { return !f.Lifecycle->FirstActivationDue(); }));
    ProcessFor(150); // the fade-in is under way
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Link.ConnState.load(), kConnClosed);
    EXPECT_EQ(f.Link.SerialFd, -1);
    EXPECT_EQ(f.Lifecycle->Opacity(), 0);
    EXPECT_FALSE(f.Lifecycle->FadingIn());
    // The last connection is what the file keeps.
    EXPECT_NE(FileText(rig.ConfigPath).find(device.SlavePath + "\n19200\n"), std::string::npos);
}

} // namespace
