// The real main window under the offscreen platform: Qt key, mouse and
// wheel events reach the device on a pseudo-terminal through the key
// preview, the translation and the serial worker; offline keys are echoed.

#include "input/hot_keys.h"
#include "input/mouse_reports.h"
#include "qt_test_app.h"
#include "serial/pty_device.h"
#include "serial/serial_worker.h"
#include "support/file_text.h"
#include "window/bell_popup.h"
#include "window/main_window.h"
#include "window/modal_driver.h"
#include "window/terminal_area.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QApplication>);

// Answers every modal box or input dialog that comes up while it lives:
// message boxes are recorded and closed, the input dialog gets Reply.
class TModalAnswerer {
public:
    TModalAnswerer()
    {
        Timer.setInterval(20);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (OnModal)
                OnModal();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                Messages.push_back(box->text().toStdString());
                box->accept();
            } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                Prompts.push_back(input->labelText().toStdString());
                if (Reply) {
                    input->setTextValue(QString::fromStdString(*Reply));
                    input->accept();
                } else {
                    input->reject();
                }
            }
        });
        Timer.start();
    }

    QTimer Timer;
    std::optional<std::string> Reply; // nullopt: cancel the input dialog
    std::function<void()> OnModal;
    std::vector<std::string> Messages;
    std::vector<std::string> Prompts;
};

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(Device.Ok());
        TForm1Options options;
        options.StartWorkers = false;
        options.ConfigPath = Dir.filePath("Kolvane64.cfg").toStdString();
        Form = std::make_unique<TForm1>(options);
        Worker = std::make_unique<TSerialThread>(Form->Link);
        ASSERT_TRUE(Worker->Started());
    }

    void TearDown() override
    {
        Form->Link.ClosePort();
        Worker.reset();
        Form.reset();
    }

    void Open()
    {
        Form->Link.OpenPort(Device.SlavePath, 115200, 8, 0, 1);
        ASSERT_EQ(Form->Link.ConnState.load(), kConnOpen) << Form->Errors.PendingCode();
    }

    // The device receives exactly Expected: its length, then nothing more
    // for a short while.
    void ExpectSent(const std::string& Expected, const char* What = "")
    {
        std::string got = Device.Receive(Expected.size(), 2000);
        got += Device.Receive(64, 100);
        EXPECT_EQ(got, Expected) << What;
    }

    // Escape sequences from the device (the mouse modes are set so), fed
    // through the engine as the receive road feeds them.
    void DeviceSets(std::string_view Sequences)
    {
        for (char c : Sequences)
            Form->Term.Feed(static_cast<uint8_t>(c));
    }

    // The user picks "LOG to file", answers its dialog with Path, and picks
    // "STOP logging": the name stays for Alt+L.
    void ChooseLogThenStop(const std::string& Path)
    {
        {
            TModalDriver driver({[&](QWidget* W) { AnswerFileDialog(W, Path); }});
            Form->MenuItem2AClick(Form->MenuItem2A);
        }
        Form->MenuItem2BClick(Form->MenuItem2B);
        ASSERT_FALSE(Form->Term.Logging);
    }

    // One tick of the main loop, with its frame: the status line shows what
    // the keys left.
    void ShowStatusLine()
    {
        Form->ApplicationPropertiesIdle();
        Form->Timer1Timer();
        ASSERT_TRUE(ProcessUntil([&] { return !Form->LoopSnapshot().PaintDeferred; }));
    }

    // The bell volume stepped by Alt+comma and Alt+full stop, as the user
    // sets it.
    void StepVolumeTo(int32_t Volume)
    {
        for (int i = 0; i < 40 && Form->BellVolume.load() != Volume; ++i)
            QTest::keyClick(Form.get(), Form->BellVolume.load() > Volume ? Qt::Key_Comma : Qt::Key_Period,
                            Qt::AltModifier);
        ASSERT_EQ(Form->BellVolume.load(), Volume);
    }

    // A right click's menu is the command menu, not the select view's own.
    bool RightClickOffersTheCommandMenu()
    {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), Form->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(Form.get(), &click);
        const bool shown = Form->PopupMenu1->isVisible();
        Form->PopupMenu1->hide();
        return shown;
    }

    std::string ShadowRow(int Row) const
    {
        const auto& r = Form->Term.TextShadow[Row];
        return std::string(reinterpret_cast<const char*>(&r[1]), kScreenCols);
    }

    QTemporaryDir Dir;
    TPtyDevice Device;
    std::unique_ptr<TForm1> Form;
    std::unique_ptr<TSerialThread> Worker;
};

void SendKey(QWidget* To, QEvent::Type Type, int Key, bool AutoRepeat, const QString& Text = {})
{
    QKeyEvent e(Type, Key, Qt::NoModifier, Text, AutoRepeat);
    QApplication::sendEvent(To, &e);
}

// As the window system delivers it: only a spontaneous wheel event travels
// on from the widget under the pointer to its parents.
void Wheel(QWidget* To, QPoint Angle, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QWheelEvent e(QPointF(10, 10), To->mapToGlobal(QPointF(10, 10)), QPoint(), Angle, Qt::NoButton, Modifiers,
                  Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e); // sendEvent would clear it
    qApp->notify(To, &e);
}

TEST_F(WindowInput, KeysReachTheDevice)
{
    Open();
    struct Step {
        const char* Name;
        std::function<void(TForm1&)> Do;
        std::string Bytes;
    };
    const std::vector<Step> steps = {
        {"typed text", [](TForm1& F) { QTest::keyClicks(&F, "Hi!"); }, "Hi!"},
        {"Enter", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_Return); }, "\r"},
        {"Backspace", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_Backspace); }, "\b"},
        {"Escape", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_Escape); }, "\x1b"},
        {"Tab", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_Tab); }, "\t"},
        {"Shift+Tab", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_Backtab, Qt::ShiftModifier); }, "\t"},
        {"Up", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_Up); }, "\x1b[A"},
        {"Ctrl+Up", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_Up, Qt::ControlModifier); }, "\x1b[A"},
        {"Page Down", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_PageDown); }, "\x1b[6~"},
        {"Delete", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_Delete); }, "\x7f"},
        {"F5", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_F5); }, "\x1b[15~"},
        {"Shift+F3", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_F3, Qt::ShiftModifier); }, "\x1b[25~"},
        {"Ctrl+F5 sends nothing", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_F5, Qt::ControlModifier); }, ""},
        {"Ctrl+C", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_C, Qt::ControlModifier); }, "\x03"},
        {"Ctrl+Enter", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_Return, Qt::ControlModifier); }, "\n"},
        {"Alt+Enter", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_Return, Qt::AltModifier); }, "\r\n"},
        {"Ctrl+0", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_0, Qt::ControlModifier); }, std::string(1, '\0')},
        {"Alt+X types nothing", [](TForm1& F) { QTest::keyClick(&F, Qt::Key_X, Qt::AltModifier); }, ""},
    };
    for (const auto& s : steps) {
        s.Do(*Form);
        ExpectSent(s.Bytes, s.Name);
    }
    EXPECT_TRUE(Form->XModem.XModemCancel);
    ShowStatusLine();
    EXPECT_TRUE(Form->StatusLine.Label1->text().endsWith("key=00")) // Ctrl+0 was the last key to set it
        << Form->StatusLine.Label1->text().toStdString();
}

// A key the window does not take travels from the child that got it up to
// the window, passing the key preview at every step; it must act once.
TEST_F(WindowInput, KeysSentToAChildActOnce)
{
    Open();
    QTest::keyClick(Form->StatusLine.Label1, Qt::Key_F6);
    QTest::keyClick(Form->Panel1, Qt::Key_A);
    QTest::keyClick(Form->VTcursor, Qt::Key_Tab);
    ExpectSent("\x1b[17~a\t");
}

TEST_F(WindowInput, HeldKeysRepeatOnPressOnly)
{
    Open();
    // Held Up: Qt on X11 sends auto-repeated press and release pairs.
    for (int i = 0; i < 3; ++i) {
        SendKey(Form.get(), QEvent::KeyPress, Qt::Key_Up, i > 0);
        SendKey(Form.get(), QEvent::KeyRelease, Qt::Key_Up, i < 2);
    }
    ExpectSent("\x1b[A\x1b[A\x1b[A");
    // Held F7 acts once, on the real release.
    for (int i = 0; i < 3; ++i) {
        SendKey(Form.get(), QEvent::KeyPress, Qt::Key_F7, i > 0);
        SendKey(Form.get(), QEvent::KeyRelease, Qt::Key_F7, i < 2);
    }
    ExpectSent("\x1b[18~");
}

TEST_F(WindowInput, OfflineKeysAreEchoed)
{
    const TTick before = NowTick();
    QTest::keyClicks(Form.get(), "ok");
    QTest::keyClick(Form.get(), Qt::Key_Up);
    QTest::keyClick(Form.get(), Qt::Key_0, Qt::ControlModifier);
    QTest::keyClick(Form.get(), Qt::Key_Escape);
    EXPECT_EQ(ShadowRow(1).substr(0, 18), "ok esc\"[A\" <00><27");
    EXPECT_EQ(ShadowRow(1).substr(18, 2), "> ");
    // Each echo asked for the repaint of what it changed, and only that.
    EXPECT_TRUE(Form->Term.TakeDamage().isEmpty());
    EXPECT_GE(Form->Link.LastRxTick.load(), before);
    EXPECT_EQ(Form->Link.LastRxTick.load(), Form->Link.LastTxTick.load());
    // Enter returns to column 1 of the same row.
    QTest::keyClick(Form.get(), Qt::Key_Return);
    EXPECT_EQ(Form->Term.Cursor.CurCol, 1);
}

TEST_F(WindowInput, MouseReportsFollowTheMouseMode)
{
    Open();
    const int w = Form->Term.CellW, h = Form->Term.CellH;
    const QPoint cell10x5(9 * w + w / 2, 4 * h + h / 2);

    DeviceSets("\x1b[?1000h\x1b[?1006h"); // presses and releases, the SGR form
    QTest::mouseClick(Form->Panel1, Qt::LeftButton, Qt::NoModifier, cell10x5);
    ExpectSent("\x1b[<0;10;5M\x1b[<0;10;5m");

    // Byte form, Ctrl and Shift held: 32 + 20, column 10 and row 5 as bytes.
    DeviceSets("\x1b[?1006l");
    QTest::mouseClick(Form->Panel1, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, cell10x5);
    ExpectSent("\x1b[M4*%\x1b[M7*%");

    // Mode 9: presses only; a double click (press, release, double click,
    // release) is a second press.
    DeviceSets("\x1b[?9h");
    QTest::mouseClick(Form->Panel1, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mouseDClick(Form->Panel1, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mouseRelease(Form->Panel1, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    ExpectSent("\x1b[M !!\x1b[M !!");

    // The right button reports nothing.
    QTest::mouseClick(Form->Panel1, Qt::RightButton, Qt::NoModifier, cell10x5);
    ExpectSent("");

    // On the cursor block the cell is the cursor's.
    Form->Term.GotoCell(7, 3);
    DeviceSets("\x1b[?1006h");
    QTest::mouseClick(Form->VTcursor, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    ExpectSent("\x1b[<0;7;3M");
}

// The cursor block's filter takes its mouse events and nothing else: an
// enter, leave or hover event is no mouse event (treating it as one is
// undefined) and reports nothing.
TEST_F(WindowInput, TheCursorBlockPassesOtherEventsOn)
{
    Open();
    DeviceSets("\x1b[?1000h\x1b[?1006h");
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), Form->VTcursor->mapToGlobal(QPointF(1, 1)));
    QEvent leave(QEvent::Leave);
    QHoverEvent hover(QEvent::HoverMove, QPointF(1, 1), QPointF(1, 1), QPointF(0, 0));
    QEvent user(QEvent::User);
    for (QEvent* e : {static_cast<QEvent*>(&enter), &leave, static_cast<QEvent*>(&hover), &user})
        QApplication::sendEvent(Form->VTcursor, e);
    ExpectSent("");
}

TEST_F(WindowInput, MouseReportsNeedThePortAndNoPaste)
{
    DeviceSets("\x1b[?1000h");
    QTest::mouseClick(Form->Panel1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Form->Link.TxRing.Waiting(), 0);
    Open();
    QGuiApplication::clipboard()->setText("x");
    QTest::keyClick(Form.get(), Qt::Key_P, Qt::AltModifier); // a paste under way
    ASSERT_TRUE(Form->PasteState.Running());
    QTest::mouseClick(Form->Panel1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(Form.get(), Qt::Key_A);
    ExpectSent("");
}

TEST_F(WindowInput, WheelSendsCursorKeysPerNotch)
{
    Open();
    Wheel(Form->Panel1, QPoint(0, 120));
    Wheel(Form->Panel1, QPoint(0, -240));
    Wheel(Form->Panel1, QPoint(0, 120), Qt::ShiftModifier);
    Wheel(Form->Panel1, QPoint(0, -120), Qt::ShiftModifier);
    ExpectSent("\x1b[A\x1b[B\x1b[B\x1b[D\x1b[C");
    // A high-resolution wheel: three fortieths make one notch.
    for (int i = 0; i < 3; ++i)
        Wheel(Form->Panel1, QPoint(0, 40));
    Wheel(Form->StatusLine.Label2, QPoint(0, 40)); // over the status line: the window's wheel too
    ExpectSent("\x1b[A");
}

TEST_F(WindowInput, HotKeysActOnTheWindow)
{
    Open();
    TModalAnswerer answerer;

    // Scroll Lock and Alt+8 share the hold.
    QTest::keyClick(Form.get(), Qt::Key_ScrollLock);
    EXPECT_TRUE(Form->Link.Hold);
    QTest::keyClick(Form.get(), Qt::Key_8, Qt::AltModifier);
    EXPECT_FALSE(Form->Link.Hold);

    // Alt+full stop: the volume bar, centred, with one sample bell.
    ASSERT_NO_FATAL_FAILURE(StepVolumeTo(95));
    QTest::keyClick(Form.get(), Qt::Key_Period, Qt::AltModifier);
    EXPECT_EQ(Form->BellVolume.load(), 100);
    EXPECT_EQ(Form->Panel2->Label9->text().toStdString(), "BELL volume:\n||||||||||||||||||||");
    EXPECT_TRUE(Form->Panel2->isVisibleTo(Form.get()));
    EXPECT_EQ(Form->Panel2->x(), (Form->Panel1->width() - Form->Panel2->width()) / 2);
    EXPECT_EQ(Form->Panel2->Tag, kVolumeBarMs);
    EXPECT_EQ(Form->Term.BellCount.load(), 1);

    // Ctrl+2: the lamp test, said in a message box.
    QTest::keyClick(Form.get(), Qt::Key_2, Qt::ControlModifier);
    ShowStatusLine();
    EXPECT_TRUE(Form->StatusLine.Label6->isVisibleTo(Form.get())) << "not logging, yet shown";
    ASSERT_EQ(answerer.Messages.size(), 1u);
    EXPECT_NE(answerer.Messages[0].find("lamp test is ON"), std::string::npos);

    // Alt+7: the control string, with DialogOpen while the box is up.
    bool dialogOpenSeen = false;
    answerer.OnModal = [&] { dialogOpenSeen = Form->LoopSnapshot().DialogOpen; };
    answerer.Reply = "/27[2J///65";
    QTest::keyClick(Form.get(), Qt::Key_7, Qt::AltModifier);
    EXPECT_TRUE(dialogOpenSeen);
    EXPECT_FALSE(Form->LoopSnapshot().DialogOpen);
    ExpectSent("\x1b[2J/A");
    // A malformed line posts 16 and sends nothing.
    answerer.Reply = "a/b";
    QTest::keyClick(Form.get(), Qt::Key_7, Qt::AltModifier);
    EXPECT_EQ(Form->Errors.PendingCode(), 16);
    ExpectSent("");

    // Alt+R resets: the screen is cleared and mouse reports are off.
    Form->Term.ShowText("abc");
    DeviceSets("\x1b[?1000h");
    ASSERT_EQ(Form->Term.MouseMode, kMouseNormal);
    QTest::keyClick(Form.get(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(ShadowRow(1).substr(0, 3), "   ");
    EXPECT_EQ(Form->Term.MouseMode, 0);

    // Ctrl+8: the information box names the device while connected.
    QTest::keyClick(Form.get(), Qt::Key_8, Qt::ControlModifier);
    ASSERT_EQ(answerer.Messages.size(), 2u);
    EXPECT_NE(answerer.Messages[1].find("TTYname :  " + Device.SlavePath), std::string::npos) << answerer.Messages[1];
    EXPECT_NE(answerer.Messages[1].find("connected for "), std::string::npos);

    // Ctrl+Space online disconnects at once.
    QTest::keyClick(Form.get(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Form->Link.ConnState.load(), kConnClosed);

    // F11 opens the transfer watch.
    QTest::keyClick(Form.get(), Qt::Key_F11);
    EXPECT_EQ(Form->XModem.XModemWatchMs, kXModemWatchMs);
}

// The bell-volume pop-up keeps its 20-pixel margins around its text on every
// side, for every length of the bar: no character touches an edge and no
// bar is cut off.
TEST_F(WindowInput, TheVolumePopUpKeepsItsMarginsAroundTheWholeText)
{
    Form->show();
    for (const int volume : {0, 45, 95}) {
        ASSERT_NO_FATAL_FAILURE(StepVolumeTo(volume));
        QTest::keyClick(Form.get(), Qt::Key_Period, Qt::AltModifier);
        ASSERT_TRUE(Form->Panel2->isVisibleTo(Form.get()));
        const QImage shot = Form->Panel2->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QRect ink;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFFu) != 0xC0C0C0u)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << volume;
        // The margins hold the text's line boxes; a glyph's ink may reach a
        // pixel or two past its box.
        const int margin = 18;
        EXPECT_GE(ink.left(), margin) << volume;
        EXPECT_GE(ink.top(), margin) << volume;
        EXPECT_LE(ink.right(), shot.width() - 1 - margin) << volume;
        EXPECT_LE(ink.bottom(), shot.height() - 1 - margin) << volume;
        // The bar's twenty characters are all there: the ink is as wide as
        // twenty characters of the pop-up's font.
        const int twenty = QFontMetrics(Form->Panel2->Label9->font()).horizontalAdvance(QString(20, QLatin1Char('-')));
        EXPECT_GE(ink.width(), twenty * 9 / 10) << volume;
    }
}

TEST_F(WindowInput, CtrlSpaceReconnectsToTheRememberedPort)
{
    Form->Link.LastPort = Device.SlavePath;
    Form->Link.LastBaud = 9600;
    Form->Link.SerialHeartbeat = NowTick();
    QTest::keyClick(Form.get(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(Form->Link.ConnState.load(), kConnOpen);
    EXPECT_EQ(Form->Link.ConnBaud, 9600);
    QTest::keyClick(Form.get(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Form->Link.ConnState.load(), kConnClosed);
}

TEST_F(WindowInput, AltPPastesTheClipboard)
{
    Open();
    QGuiApplication::clipboard()->setText("pasted");
    QTest::keyClick(Form.get(), Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(Form->PasteState.Running());
    EXPECT_EQ(Form->PasteState.Buf.substr(0, 6), "pasted");
    // Alt+Z cancels it.
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::AltModifier);
    EXPECT_FALSE(Form->PasteState.Running());
    EXPECT_EQ(Form->PasteState.Len, 0);
}

TEST_F(WindowInput, AltLReopensTheLogForAppending)
{
    const std::string log = Dir.filePath("screen.log").toStdString();
    QTest::keyClick(Form.get(), Qt::Key_L, Qt::AltModifier); // no file chosen yet
    EXPECT_FALSE(Form->Term.Logging);

    ASSERT_NO_FATAL_FAILURE(ChooseLogThenStop(log));
    QTest::keyClick(Form.get(), Qt::Key_L, Qt::AltModifier);
    ASSERT_TRUE(Form->Term.Logging);
    QTest::keyClicks(Form.get(), "one");
    QTest::keyClick(Form.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_FALSE(Form->Term.Logging);
    QTest::keyClick(Form.get(), Qt::Key_L, Qt::AltModifier);
    QTest::keyClicks(Form.get(), "two");
    QTest::keyClick(Form.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(FileText(log), "onetwo");

    // A file that cannot be opened: logging stays off, code 12.
    ASSERT_NO_FATAL_FAILURE(ChooseLogThenStop(Dir.filePath("no-such-folder/screen.log").toStdString()));
    QTest::keyClick(Form.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_FALSE(Form->Term.Logging);
    EXPECT_EQ(Form->Errors.PendingCode(), 12);
}

TEST_F(WindowInput, TheSelectViewTakesTheKeysUntilEnter)
{
    Open();
    Form->Term.ShowText("shown");
    Form->MenuItem3Click(Form->MenuItem3); // "select/copy text"
    ASSERT_TRUE(Form->Memo1->isVisibleTo(Form.get()));
    ASSERT_FALSE(RightClickOffersTheCommandMenu());
    QTest::keyClick(Form.get(), Qt::Key_A);
    QTest::keyClick(Form.get(), Qt::Key_F5);
    ExpectSent("");
    QTest::keyClick(Form.get(), Qt::Key_Return);
    EXPECT_FALSE(Form->Memo1->isVisibleTo(Form.get()));
    EXPECT_TRUE(RightClickOffersTheCommandMenu());
    EXPECT_EQ(Form->Memo1->toPlainText().toStdString(), "");
    QTest::keyClick(Form.get(), Qt::Key_A);
    ExpectSent("a");
}

// Opened from the menu, the view has the keyboard at once: Ctrl+A and
// Ctrl+C, typed as keys reach the window, copy the screen without a click
// in the view first; Escape still closes it, and the keys are the
// terminal's again.
TEST_F(WindowInput, TheSelectViewHasTheKeyboardAndCopiesTheScreen)
{
    Open();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QWindow* window = Form->windowHandle();
    // The last row full to column 80: the view's cursor ends at its right edge.
    Form->Term.ShowText("first row\r\nsecond" + std::string(22, '\n') + "\r" + std::string(80, '#'));
    QGuiApplication::clipboard()->setText("before");
    Form->MenuItem3Click(Form->MenuItem3);
    ASSERT_TRUE(Form->Memo1->isVisibleTo(Form.get()));
    EXPECT_TRUE(Form->Memo1->hasFocus());
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "first row\nsecond" + std::string(22, '\n') + std::string(80, '#'));
    // The whole screen still shows: the view has not scrolled to its cursor.
    EXPECT_EQ(Form->Memo1->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(Form->Memo1->verticalScrollBar()->value(), 0);
    ExpectSent("");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(Form->Memo1->isVisibleTo(Form.get()));
    QTest::keyClick(window, Qt::Key_A);
    ExpectSent("a");
}

} // namespace
