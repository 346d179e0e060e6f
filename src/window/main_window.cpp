#include "window/main_window.h"

#include "bell/bell.h"
#include "serial/device_control.h"
#include "serial/serial_worker.h"
#include "window/config_file.h"
#include "window/cursor_block.h"
#include "window/dialog_folder.h"
#include "window/error_messages.h"
#include "window/layout.h"
#include "window/main_loop_schedule.h"
#include "window/message_box.h"
#include "window/palette_file.h"
#include "window/receive_pump.h"
#include "window/status_line.h"
#include "window/terminal_area.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMainTickMs = 15;
constexpr int kSlowTickMs = 300;
// An open port's device is looked for no more often than this; the resting
// loop wakes at least every kRestModemReadMs while the port is open.
constexpr int64_t kVanishCheckMs = 200;

// The serial link's timed readers wait with the program's event loop;
// received bytes wake it through the window's notifier on RxWakeFd.
class TGuiEventPump final : public TEventPump {
public:
    void ProcessEvents(int64_t WaitMs) override
    {
        if (WaitMs <= 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return;
        }
        QTimer limit;
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        limit.start(static_cast<int>(std::min<int64_t>(WaitMs, 1000000)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
};

TGuiEventPump GuiEventPump; // holds nothing: one serves every window

// The frame around the terminal area: a rectangle with a 3-pixel pen.
class TShape : public QFrame {
public:
    using QFrame::QFrame;
    QColor Pen = Qt::black;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        QPen pen(Pen, 3);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A 3-pixel pen centred on the inner rectangle's edge.
        p.drawRect(QRectF(1.5, 1.5, width() - 3.0, height() - 3.0));
    }
};

QColor ToQColor(TColor C) { return QColor::fromRgb(ColorToRgb(C)); }

std::string ExecutableFolder(const std::string& ExePath)
{
    auto slash = ExePath.rfind('/');
    return slash == std::string::npos ? std::string() : ExePath.substr(0, slash + 1);
}

QRect ToQRect(const TBox& B) { return QRect(B.Left, B.Top, B.Width, B.Height); }

// Centres the window in the work area of the screen that shows it.
void CentreOnScreen(QWidget& Window)
{
    QScreen* screen = Window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const TPoint at =
        CentredWindowPosition({area.x(), area.y(), area.width(), area.height()}, Window.width(), Window.height());
    Window.move(at.X, at.Y);
}

} // namespace

// A post to the mailbox starts the error reporter from the event loop.
class TForm1::TReporterWake final : public TErrorReporter {
public:
    explicit TReporterWake(TForm1& Form) : Form(Form) {}
    void ErrorPosted() override
    {
        TForm1* form = &Form;
        QMetaObject::invokeMethod(
            form, [form] {
                if (form->MainLoopStarted && !form->Lifecycle->Destroyed)
                    form->Timer4->start();
            },
            Qt::QueuedConnection);
    }

private:
    TForm1& Form;
};

TForm1::TForm1(const TForm1Options& Options)
    : Link(Errors, &GuiEventPump),
      Term(TermLink)
{
    SetModifierKeys(std::make_unique<TModifierKeys>());
    FormCreate(Options);
    CreatePopupMenu();
    InstallInput();
}

TForm1::~TForm1()
{
    Errors.SetReporter(nullptr);
    // The workers are joined here, never left to run into static destruction.
    SerialThread.reset();
    TermLink.SetBellWorker(nullptr);
    BellThread.reset();
}

void TForm1::SetModifierKeys(std::unique_ptr<TModifierKeys> Keys)
{
    Keys->SetOnChange([this] { KickMainLoop(); });
    ModifierKeys = std::move(Keys);
}

void TForm1::CreateComponents()
{
    auto* shape = new TShape(this);
    shape->setObjectName("Shape1");
    Shape1 = shape;

    Panel1 = new TTerminalArea(Term, this);
    Panel1->setObjectName("Panel1");
    Panel1->Image3 = MakeLogo();

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName("Memo1");
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The view covers the text area exactly, 24 rows of the screen font:
    // no margin around the text and no scroll bars to take room from it.
    Memo1->document()->setDocumentMargin(0);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setToolTip(" Select the text you want to copy using the mouse, \n"
                      " then press control-C to copy it to the clipboard. \n"
                      " When finished, press ENTER to exit this view. ");
    Memo1->setGeometry(0, 0, 94, 90);
    Memo1->setEnabled(false);
    Memo1->hide();

    VTcursor = new TCursorBlock("_", Panel1);
    VTcursor->setObjectName("VTcursor");
    // The cursor block sits over a cell; its mouse events are the terminal
    // area's, told apart by their sender.
    VTcursor->installEventFilter(Panel1);

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName("Panel2");
    Panel2->setAutoFillBackground(true);
    {
        QPalette pal = Panel2->palette();
        pal.setColor(QPalette::Window, ToQColor(0xC0C0C0));
        Panel2->setPalette(pal);
    }
    Label9 = new QLabel(QStringLiteral("BELL volume:\n--------------------"), Panel2);
    Label9->setObjectName("Label9");
    QFont bellFont("Monospace");
    bellFont.setStyleHint(QFont::TypeWriter);
    bellFont.setBold(true);
    bellFont.setPointSize(16);
    Label9->setFont(bellFont);
    Label9->setTextFormat(Qt::PlainText);
    {
        // Black on the silver pop-up whatever the desktop's theme.
        QPalette pal = Label9->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        Label9->setPalette(pal);
    }
    // The label's own margin: contents margins set before the label is
    // first polished are reset by the polish, and the text would sit flush
    // with the pop-up's edges.
    Label9->setMargin(20);
    Label9->adjustSize();
    Panel2->resize(Label9->size());
    Panel2->move(0, 0);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kMainTickMs);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    RestTimer = new QTimer(this);
    RestTimer->setSingleShot(true);
    // The blink is locked to the clock: a coarse timer could be late.
    RestTimer->setTimerType(Qt::PreciseTimer);
    connect(RestTimer, &QTimer::timeout, this, [this] {
        // The loop rested, so the application was idle until now: the tick
        // must not take itself for one of an overloaded loop.
        LastIdleTick = NowTick();
        MainLoopResting = false;
        Link.DisarmRxWake();
        Timer1Timer();
    });
    FrameTimer = new QTimer(this);
    FrameTimer->setSingleShot(true);
    FrameTimer->setTimerType(Qt::PreciseTimer);
    connect(FrameTimer, &QTimer::timeout, this, &TForm1::ShowHeldFrame);
    if (Link.RxWakeFd() >= 0) {
        RxWakeNotifier = new QSocketNotifier(Link.RxWakeFd(), QSocketNotifier::Read, this);
        connect(RxWakeNotifier, &QSocketNotifier::activated, this, [this] {
            Link.DisarmRxWake();
            KickMainLoop();
        });
    }
    Timer3 = new QTimer(this);
    Timer3->setInterval(kSlowTickMs);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    // The error reporter runs when something is there to report: a post
    // to the mailbox starts it, and so does the tick when the device is
    // due to be looked for.
    Timer4 = new QTimer(this);
    Timer4->setSingleShot(true);
    Timer4->setInterval(0);
    connect(Timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);
    ReporterWake = std::make_unique<TReporterWake>(*this);
    Errors.SetReporter(ReporterWake.get());

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
}

void TForm1::FormCreate(const TForm1Options& Options)
{
    // The titles are the program's name until the first tick (StatusLine).
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ToQColor(0xC0C0C0));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    const std::string exePath = Options.ExecutablePath.empty()
                                    ? QCoreApplication::applicationFilePath().toStdString()
                                    : Options.ExecutablePath;
    ExeFolder = ExecutableFolder(exePath);
    DialogFolder = FileDialogFolder(ExeFolder, QDir::homePath().toStdString(), FolderWritable);

    CreateComponents();

    // The designed screen font: "Monospace" 16 pixels, whatever the
    // desktop's font resolution.
    QFont screenFont("Monospace");
    screenFont.setPixelSize(16);
    screenFont.setStyleHint(QFont::TypeWriter);
    VTcursor->setFont(screenFont);

    Settings = std::make_unique<TSettingsBinding>(Link, Term, BellVolume, *VTcursor, *this, StatusLine.FontHeight());
    Lifecycle = std::make_unique<TWindowLifecycle>(*this, Term, Link, *Settings, StatusLine);
    Settings->Load(Options.ConfigPath.empty() ? ConfigFilePathFromEnvironment(kProgramTitle) : Options.ConfigPath);
    if (Settings->KeepUnloadedConfig)
        ShowMessageBox(std::string(kErrorCaption), ConfigNotLoadedText(Settings->CfgFileName), true);

    Term.SetScreenFont(VTcursor->font());
    {
        const std::string palettePath = PaletteFilePath(exePath);
        if (LoadPaletteFile(palettePath, Settings->SwapBlackWhite, Term.Palette))
            ShowSimpleMessage(PaletteFileMessage(palettePath));
    }
    LayoutForCell();
    CentreOnScreen(*this);

    {
        QPalette pal = VTcursor->palette();
        pal.setColor(QPalette::Window, ToQColor(0x0000FF));
        pal.setColor(QPalette::WindowText, ToQColor(0x0000FF));
        VTcursor->setPalette(pal);
    }

    Term.ClearTextRect(1, 1, kScreenCols, kScreenRows);
    Term.Gfx.GfxInk(255, 0, 0, 1);
    Term.Gfx.GfxClear(0, 0, Term.TextAreaWidth(), Term.TextAreaHeight());
    Term.Gfx.Visible = false;
    Term.GotoCell(1, 1);

    TermLink.SetWindow(this);

    // The window is first shown fully transparent; the main loop fades it in.
    Lifecycle->PrepareFadeIn();

    if (Options.StartWorkers) {
        BellThread = std::make_unique<TCheckThread>(Term.BellCount, BellVolume);
        BellThread->Start();
        TermLink.SetBellWorker(BellThread.get());
        SerialThread = std::make_unique<TSerialThread>(Link);
    }
}

void TForm1::LayoutForCell()
{
    const TWindowLayout layout = ComputeWindowLayout(Term.CellW, Term.CellH, StatusLine.FontHeight());
    VTcursor->resize(Term.CellW, Term.CellH);
    StatusLine.Place(layout);
    Shape1->setGeometry(ToQRect(layout.Shape1));
    Panel1->setGeometry(layout.Panel1.X, layout.Panel1.Y, layout.LayerWidth, layout.LayerHeight);
    Panel1->Image3Left = 0;
    SetShapePenColor(Term.Palette[0]);
    setFixedSize(layout.Width, layout.Height);
    Shape1->lower();
    Panel1->raise();
}

void TForm1::SetShapePenColor(TColor Color)
{
    static_cast<TShape*>(Shape1)->Pen = ToQColor(Color);
    Shape1->update();
}

void TForm1::ApplicationPropertiesActivate()
{
    if (Lifecycle->Activate()) {
        Panel2->hide();
        Memo1->lower();
        const TTick t = NowTick();
        Link.LastRxTick = t;
        Link.LastTxTick = t;
        Term.LastEscTick = t;
        Link.ConnTick = t;
        PasteFeeder.PasteStartTick = PasteFeeder.PasteLastSendTick = PasteFeeder.PasteCRTick = t;
        Link.SerialHeartbeat = t;
        Keys.LastKeyTick = t;
        LastIdleTick = t;
        LastInputTick = t;
        MainLoopStarted = true;
        Timer1->start(kMainTickMs);
        Timer3->start(kSlowTickMs);
        // What was posted before the window was up is reported now.
        Timer4->start();
    }
    KickMainLoop();
}

void TForm1::ApplicationPropertiesDeactivate()
{
    Lifecycle->Deactivate();
    KickMainLoop();
}

void TForm1::ApplicationPropertiesIdle()
{
    LastIdleTick = NowTick();
}

void TForm1::Timer1Timer()
{
    ++MainLoopTicks;
    MainLoopTick();
    WakeTransferTimer();
    ScheduleMainLoop();
}

TLoopSnapshot TForm1::LoopSnapshot() const
{
    TLoopSnapshot s;
    s.Now = NowTick();
    s.RxWaiting = !Link.RxRing.IsEmpty();
    s.LastRxTick = Link.LastRxTick.load();
    s.PasteRunning = PasteState.Running();
    s.TransferPending = XModem.XModemPending;
    s.TransferAnnounced = XModem.Announced();
    s.TransferRunning = XModem.XModemRunning;
    s.FadeInActive = Lifecycle->FadeInActive;
    s.BellPopUpShown = Panel2Tag != 0;
    s.Hold = Link.Hold;
    s.WatchOpen = XModem.WatchOpen();
    s.ScrollUpActive = ScrollUpActive;
    s.LastKeyTick = Keys.LastKeyTick;
    s.LastInputTick = LastInputTick;
    s.SerialBusy = SerialBusy;
    s.CursorMoved = Term.Cursor.CursorMoved;
    s.PaintDeferred = PaintDeferred;
    s.AppActive = Lifecycle->AppActive;
    s.DialogOpen = DialogOpen;
    s.LogoShown = Panel1->Image3Visible;
    s.ConnState = Link.ConnState.load(std::memory_order_acquire);
    s.ShownConnState = StatusLine.ShownConnState();
    s.CursorBlinks = Term.Cursor.CursorOn && !PasteState.Running();
    s.AgesShown = StatusLine.AgesShown();
    s.LastTxTick = Link.LastTxTick.load();
    if (!Link.SerialWaiting.load())
        s.PassStart = Link.SerialHeartbeat.load();
    return s;
}

void TForm1::ScheduleMainLoop()
{
    if (!MainLoopStarted || Lifecycle->Destroyed)
        return;
    const TLoopDecision next = DecideMainLoop(LoopSnapshot());
    if (next.Tick) {
        MainLoopResting = false;
        RestTimer->stop();
        if (!Timer1->isActive())
            Timer1->start(kMainTickMs);
        return;
    }
    Timer1->stop();
    MainLoopResting = true;
    // Armed before the last look at the ring: bytes stored after that look
    // signal the notifier.
    Link.ArmRxWake();
    if (!Link.RxRing.IsEmpty()) {
        KickMainLoop();
        return;
    }
    if (next.WakeMs)
        RestTimer->start(static_cast<int>(std::min<int64_t>(*next.WakeMs, 3600000)));
    else
        RestTimer->stop();
}

void TForm1::KickMainLoop()
{
    if (!MainLoopResting)
        return;
    MainLoopResting = false;
    LastIdleTick = NowTick();
    RestTimer->stop();
    Link.DisarmRxWake();
    Timer1->start(kMainTickMs);
    // The tick runs right after the event that woke the loop.
    QMetaObject::invokeMethod(
        this, [this] {
            if (!MainLoopResting)
                Timer1Timer();
        },
        Qt::QueuedConnection);
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        LastInputTick = NowTick();
        KickMainLoop();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TForm1::MainLoopTick()
{
    // The error reporter looks for a vanished device (an adapter pulled
    // out) this often while the port is open, right after this tick; at
    // rest the loop wakes often enough for the modem lines.
    if (Link.ConnState.load(std::memory_order_acquire) == kConnOpen && ElapsedMs(LastVanishCheck) >= kVanishCheckMs) {
        LastVanishCheck = NowTick();
        Timer4->start();
    }
    // Half rate while the application has not been idle for 100 ms.
    PumpSkipToggle = !PumpSkipToggle;
    if (ElapsedMs(LastIdleTick) > 100 && PumpSkipToggle)
        return;
    // The pump's budget counts from here.
    const TTick tickStart = NowTick();
    Lifecycle->FadeInStep(Timer1->interval());
    SerialBusy = IsSerialBusy(ElapsedMs(Link.HeartbeatTick()));
    // Cursor colour: red means lower case, lime upper case. Like the blink
    // below, it is shown with the frame.
    Held.CursorColour = (!ModifierKeys->CapsLockOn() != ModifierKeys->ShiftHeld()) ? 0x0000FF : 0x00FF00;
    // Blink.
    BlinkPhase = static_cast<int32_t>((NowTick() / 250) % 4);
    if (BlinkPhase != ShownBlinkPhase || Term.Cursor.CursorMoved) {
        Held.CursorShown =
            (BlinkPhase < 2 || Term.Cursor.CursorMoved) && Term.Cursor.CursorOn && !PasteState.Running();
        Term.Cursor.CursorMoved = false;
        ShownBlinkPhase = BlinkPhase;
        const Qt::CursorShape shape =
            (SerialBusy || XModem.Announced()) ? Qt::WaitCursor : Qt::ArrowCursor;
        if (Panel1->cursor().shape() != shape)
            Panel1->setCursor(shape);
        Held.LampColour = OnlineLampColour(Link.Hold, BlinkPhase);
    }
    // Titles, status texts and label visibility are shown with the frame,
    // after the pump (ShowFrame); the nearly-full mark that the drawing
    // follows is kept here.
    UpdateRxNearlyFull();
    // Bell-volume pop-up.
    if (Panel2Tag != 0) {
        Panel2Tag = std::max(Panel2Tag - Timer1->interval(), 0);
        if (Panel2Tag == 0) {
            Panel2->hide();
            Panel2->move(0, 0);
        }
    }
    // Logo.
    if (Lifecycle->AppActive && !DialogOpen) {
        if (Panel1->Image3Visible)
            Panel1->HideLogo();
    } else if (!Panel1->Image3Visible) {
        Panel1->ShowLogo(Term.TextAreaWidth() - Panel1->Image3.width());
    }
    // Echo watch countdown.
    XModem.CountDown(Timer1->interval());
    // Scroll-off.
    if (ScrollUpActive) {
        if (Term.Cursor.CurRow > 1) {
            Term.ScrollTextRect(1, 1, kScreenCols, kScreenRows, +1);
            Term.Cursor.CurRow -= 1;
            Term.Cursor.CursorMoved = true;
        }
        ScrollUpActive = Term.Cursor.CurRow > 1 && ElapsedMs(Keys.LastKeyTick) < 1000;
    }
    // The receive pump.
    ReceivePump(tickStart);
    DrawCaughtUpCells();
    // What the window shows changes once per screen frame at most, all of
    // it in one repaint: what this tick (and any handler since the last one)
    // changed on the layers, the status line and the cursor's place. A tick
    // that comes sooner after the last repaint holds them until the frame
    // is due.
    if (MsToFrameDue(NowTick(), LastPaintTick, FrameMs()) == 0)
        ShowFrame();
    else
        HoldFrame();
}

void TForm1::DrawCaughtUpCells()
{
    // Cells whose pixels were skipped while the ring was nearly full are
    // drawn once the pump has caught up: the ring has drained below the
    // mark, or is empty (the status line notices that only at the next
    // tick, which may be a while away at rest).
    if (!Term.RxNearlyFull || Link.RxRing.Waiting() == 0)
        Term.DrawSkippedCells();
}

int64_t TForm1::FrameMs() const
{
    const QScreen* screen = this->screen();
    return FrameMsFor(screen ? screen->refreshRate() : 0.0);
}

void TForm1::ShowFrame()
{
    FrameTimer->stop();
    PaintDeferred = false;
    StatusLine.Show(StatusReading());
    // A repaint with nothing to paint on the area does not hold back the
    // next one: at rest the ticks come only for the status line and the
    // cursor.
    if (!Panel1->UpdateDamage().isEmpty())
        LastPaintTick = NowTick();
    ShowCursorBlock();
    if (Held.LampColour) {
        StatusLine.ShowLampColour(*Held.LampColour);
        Held.LampColour.reset();
    }
}

void TForm1::HoldFrame()
{
    PaintDeferred = true;
    FrameTimer->start(static_cast<int>(MsToFrameDue(NowTick(), LastPaintTick, FrameMs())));
}

void TForm1::ShowHeldFrame()
{
    if (!PaintDeferred)
        return;
    // What came since the tick is shown with the frame: the last bytes of a
    // burst wait for no further tick.
    ReceivePump(NowTick());
    DrawCaughtUpCells();
    ShowFrame();
    WakeTransferTimer();
    ScheduleMainLoop();
}

void TForm1::ReceivePump(TTick TickStart)
{
    if (Link.Hold || XModem.Announced())
        return;
    // The announcement watch, while open, sees every byte.
    std::function<bool(uint8_t)> watch;
    if (XModem.WatchOpen())
        watch = [this](uint8_t B) { return XModem.TakeByte(B); };
    PumpReceived(Link, Term, TickStart, kPumpBudgetMs, watch);
}

void TForm1::ShowCursorBlock()
{
    const QColor c = ToQColor(Held.CursorColour);
    if (VTcursor->palette().color(QPalette::Window) != c) {
        QPalette pal = VTcursor->palette();
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::WindowText, c);
        VTcursor->setPalette(pal);
    }
    if (Held.CursorShown) {
        VTcursor->SetShown(*Held.CursorShown);
        Held.CursorShown.reset();
    }
    const int top = Term.CellH * (std::clamp(Term.Cursor.CurRow, 1, kScreenRows) - 1);
    const int left = Term.CellW * (std::clamp(Term.Cursor.CurCol, 1, kScreenCols) - 1);
    if (VTcursor->y() != top || VTcursor->x() != left)
        VTcursor->move(left, top);
}

int32_t TForm1::UpdateRxNearlyFull()
{
    const int32_t pct = RxPercent(Link.RxRing.Waiting());
    Term.RxNearlyFull = NextRxNearlyFull(pct, Term.RxNearlyFull);
    return pct;
}

TStatusReading TForm1::StatusReading()
{
    TStatusReading r;
    r.ConnState = Link.ConnState.load(std::memory_order_acquire);
    r.ConnPort = Link.ConnPort;
    r.ConnBaud = Link.ConnBaud;
    r.LastChar = Term.Cursor.LastChar;
    r.CurRow = Term.Cursor.CurRow;
    r.CurCol = Term.Cursor.CurCol;
    r.LastKey = Keys.LastKey;
    r.SerialBusy = SerialBusy;
    r.HeartbeatAgeMs = ElapsedMs(Link.HeartbeatTick());
    r.SerialInRead = Link.SerialInRead;
    r.SerialInWrite = Link.SerialInWrite;
    r.RxAgeMs = ElapsedMs(Link.LastRxTick.load());
    r.TxAgeMs = ElapsedMs(Link.LastTxTick.load());
    r.RxPercent = UpdateRxNearlyFull();
    r.PastePos = PasteState.Pos;
    r.PasteLen = PasteState.Len;
    r.EscAgeMs = ElapsedMs(Term.LastEscTick);
    if (r.ConnState == kConnOpen)
        r.ModemBits = ReadModemLines(Link);
    r.LampTest = LampTest;
    r.Logging = Term.Logging;
    return r;
}

void TForm1::Timer4Timer()
{
    // One report at a time: what is posted while a box is up waits until
    // it is closed, as a timer's handler does not run again inside itself.
    if (ReportingError)
        return;
    ReportingError = true;
    if (DeviceVanished(Link)) {
        const std::string path = Link.ConnPort;
        Link.ClosePort();
        KickMainLoop();
        ShowMessageBox(std::string(kErrorCaption), VanishedDeviceText(path), true);
    }
    const TErrorReport report = Errors.Take();
    if (report.ErrCode != 0)
        ShowMessageBox(std::string(kErrorCaption), ErrorMessageText(report, LogFileName), true);
    ReportingError = false;
    if (Errors.PendingCode() != 0 && !Lifecycle->Destroyed)
        Timer4->start();
}

void TForm1::ShowMessageBox(const std::string& Caption, const std::string& Text, bool Warning)
{
    ::ShowMessageBox(*this, Caption, Text, Warning);
}

void TForm1::ShowSimpleMessage(const std::string& Text)
{
    ShowMessageBox(StatusLine.AppTitle(), Text, false);
}

void TForm1::contextMenuEvent(QContextMenuEvent* Event)
{
    if (PopupMenuAttached)
        PopupMenu1->popup(Event->globalPos());
}

void TForm1::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (ApplicationEventsConnected)
        return;
    ApplicationEventsConnected = true;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State == Qt::ApplicationActive)
            ApplicationPropertiesActivate();
        else
            ApplicationPropertiesDeactivate();
    });
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TForm1::ApplicationPropertiesIdle);
    qApp->installEventFilter(this);
    Lifecycle->WatchMaximize();
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        ApplicationPropertiesActivate();
    // Without a window manager, or with focus-stealing prevention, no
    // activation may ever come; the window would stay transparent with its
    // timers off, so the first activation step runs anyway after a second.
    QTimer::singleShot(1000, this, [this] {
        if (Lifecycle->FirstActivation)
            ApplicationPropertiesActivate();
    });
}

void TForm1::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    if (Lifecycle)
        Lifecycle->Resized();
}

void TForm1::closeEvent(QCloseEvent* Event)
{
    if (PostponeCloseForTransfer()) {
        Event->ignore();
        return;
    }
    FormDestroy();
    Event->accept();
    // Dialogs made without a parent keep their own event loops, and with
    // them the program, running after this window has gone: on a quit
    // signal every loop is told to end once the window has saved.
    if (Lifecycle->EndsEveryLoop())
        QCoreApplication::quit();
}

void TForm1::EndOnSignal()
{
    Lifecycle->EndOnSignal();
}

void TForm1::EndWithoutDisplay()
{
    Lifecycle->EndWithoutDisplay();
}

void TForm1::FormDestroy()
{
    Lifecycle->FormDestroy();
}
