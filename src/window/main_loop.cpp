// The main loop: the tick and its steps, the receive pump, the frame that
// shows what the ticks changed, and the loop's rest. Whether the tick is
// needed and when a resting loop wakes is decided in main_loop_schedule.cpp.

#include "window/main_window.h"

#include "serial/device_control.h"
#include "window/bell_popup.h"
#include "window/cursor_block.h"
#include "window/main_loop_schedule.h"
#include "window/receive_pump.h"
#include "window/status_line.h"
#include "window/terminal_area.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMainTickMs = 15;
constexpr int kSlowTickMs = 300;
// An open port's device is looked for no more often than this; the resting
// loop wakes at least every kRestModemReadMs while the port is open.
constexpr int64_t kVanishCheckMs = 200;
// The scroll-off stops once no key came for this long.
constexpr int64_t kScrollOffKeyMs = 1000;

// Red means letters come out in lower case, lime in upper case.
constexpr TColor kCursorLower = 0x0000FF;
constexpr TColor kCursorUpper = 0x00FF00;

} // namespace

void TForm1::CreateTimers()
{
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
}

void TForm1::StartMainLoop()
{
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

void TForm1::Timer1Timer()
{
    MainLoopTick();
    WakeTransferTimer();
    ScheduleMainLoop();
}

void TForm1::MainLoopTick()
{
    CheckDeviceDue();
    if (SkipHalfRateTick())
        return;
    // The pump's budget counts from here.
    const TTick tickStart = NowTick();
    Lifecycle->FadeInStep(Timer1->interval());
    SerialBusy = IsSerialBusy(ElapsedMs(Link.HeartbeatTick()));
    UpdateCursorColour();
    BlinkStep();
    // The titles, texts and visibility of the status line are shown with
    // the frame, after the pump; the nearly-full mark that the drawing
    // follows is kept here.
    UpdateRxNearlyFull();
    Panel2->CountDown(Timer1->interval());
    LogoStep();
    XModem.CountDown(Timer1->interval());
    ScrollOffStep();
    ReceivePump(tickStart);
    DrawCaughtUpCells();
    ShowOrHoldFrame();
}

void TForm1::CheckDeviceDue()
{
    // The error reporter looks for a vanished device (an adapter pulled
    // out) this often while the port is open, right after this tick; at
    // rest the loop wakes often enough for the modem lines.
    if (Link.ConnState.load(std::memory_order_acquire) == kConnOpen && ElapsedMs(LastVanishCheck) >= kVanishCheckMs) {
        LastVanishCheck = NowTick();
        Timer4->start();
    }
}

bool TForm1::SkipHalfRateTick()
{
    PumpSkipToggle = !PumpSkipToggle;
    return ElapsedMs(LastIdleTick) > kBusyAppMs && PumpSkipToggle;
}

void TForm1::UpdateCursorColour()
{
    // Like the blink, the colour is shown with the frame.
    Held.CursorColour = (!ModifierKeys->CapsLockOn() != ModifierKeys->ShiftHeld()) ? kCursorLower : kCursorUpper;
}

void TForm1::BlinkStep()
{
    BlinkPhase = static_cast<int32_t>((NowTick() / kBlinkPhaseMs) % 4);
    if (BlinkPhase == ShownBlinkPhase && !Term.Cursor.CursorMoved)
        return;
    Held.CursorShown = (BlinkPhase < 2 || Term.Cursor.CursorMoved) && Term.Cursor.CursorOn && !PasteState.Running();
    Term.Cursor.CursorMoved = false;
    ShownBlinkPhase = BlinkPhase;
    const Qt::CursorShape shape = (SerialBusy || XModem.Announced()) ? Qt::WaitCursor : Qt::ArrowCursor;
    if (Panel1->cursor().shape() != shape)
        Panel1->setCursor(shape);
    Held.LampColour = OnlineLampColour(Link.Hold, BlinkPhase);
}

int32_t TForm1::UpdateRxNearlyFull()
{
    const int32_t pct = RxPercent(Link.RxRing.Waiting());
    Term.RxNearlyFull = NextRxNearlyFull(pct, Term.RxNearlyFull);
    return pct;
}

void TForm1::LogoStep()
{
    // The logo stands right-aligned over the text layer while the
    // application is inactive or a dialog of the window is open.
    if (Lifecycle->Active() && !DialogOpen) {
        if (Panel1->Image3Visible)
            Panel1->HideLogo();
    } else if (!Panel1->Image3Visible) {
        Panel1->ShowLogo(Term.TextAreaWidth() - Panel1->Image3.width());
    }
}

void TForm1::ScrollOffStep()
{
    // One row per executed tick until the cursor reaches the top row, or
    // until no key came for a while.
    if (!ScrollUpActive)
        return;
    if (Term.Cursor.CurRow > 1) {
        Term.ScrollTextRect(1, 1, kScreenCols, kScreenRows, +1);
        Term.Cursor.CurRow -= 1;
        Term.Cursor.CursorMoved = true;
    }
    ScrollUpActive = Term.Cursor.CurRow > 1 && ElapsedMs(Keys.LastKeyTick) < kScrollOffKeyMs;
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

void TForm1::DrawCaughtUpCells()
{
    // Cells whose pixels were skipped while the ring was nearly full are
    // drawn once the pump has caught up: the ring has drained below the
    // mark, or is empty (the status line notices that only at the next
    // tick, which may be a while away at rest).
    if (!Term.RxNearlyFull || Link.RxRing.Waiting() == 0)
        Term.DrawSkippedCells();
}

void TForm1::ShowOrHoldFrame()
{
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

void TForm1::ShowCursorBlock()
{
    const QColor c = QColor::fromRgb(ColorToRgb(Held.CursorColour));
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
    // A pending wrap (column 81) shows the cursor in column 80.
    const int top = Term.CellH * (std::clamp(Term.Cursor.CurRow, 1, kScreenRows) - 1);
    const int left = Term.CellW * (std::clamp(Term.Cursor.CurCol, 1, kScreenCols) - 1);
    if (VTcursor->y() != top || VTcursor->x() != left)
        VTcursor->move(left, top);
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
    s.FadeInActive = Lifecycle->FadingIn();
    s.BellPopUpShown = Panel2->Tag != 0;
    s.Hold = Link.Hold;
    s.WatchOpen = XModem.WatchOpen();
    s.ScrollUpActive = ScrollUpActive;
    s.LastKeyTick = Keys.LastKeyTick;
    s.LastInputTick = LastInputTick;
    s.SerialBusy = SerialBusy;
    s.CursorMoved = Term.Cursor.CursorMoved;
    s.PaintDeferred = PaintDeferred;
    s.AppActive = Lifecycle->Active();
    s.DialogOpen = DialogOpen;
    s.LogoShown = Panel1->Image3Visible;
    s.ConnState = Link.ConnState.load(std::memory_order_acquire);
    s.ShownConnState = StatusLine.ShownConnState();
    s.CursorBlinks = Term.Cursor.CursorOn && !PasteState.Running();
    s.CursorShownOffPhase = VTcursor->Shown() && ShownBlinkPhase >= 2;
    s.AgesShown = StatusLine.AgesShown();
    s.LastTxTick = Link.LastTxTick.load();
    if (!Link.SerialWaiting.load())
        s.PassStart = Link.SerialHeartbeat.load();
    return s;
}

void TForm1::ScheduleMainLoop()
{
    if (!MainLoopStarted || Lifecycle->ShutDownBegun())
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
    // A key, button or wheel event anywhere in the program wakes the loop
    // and keeps it ticking for a while.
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
