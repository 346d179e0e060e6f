// The window's keyboard and mouse: an adapter that gives the input logic
// (src/input) the window, the terminal and the link, and turns Qt's key,
// mouse and wheel events into its calls.

#include "window/main_window.h"

#include "input/control_string.h"
#include "input/hot_keys.h"
#include "input/info_box.h"
#include "input/key_translation.h"
#include "input/mouse_reports.h"
#include "serial/device_control.h"
#include "window/bell_popup.h"
#include "window/dialog_open.h"
#include "window/shown_text.h"
#include "window/terminal_area.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWheelEvent>
#include <QtMath>

#include <cstdio>

namespace {

// Move events carry Qt::NoButton, so they arrive as Other, as do buttons beyond the three named
// ones.
TMouseButton ButtonOf(Qt::MouseButton Button)
{
    switch (Button) {
    case Qt::LeftButton: return TMouseButton::Left;
    case Qt::RightButton: return TMouseButton::Right;
    case Qt::MiddleButton: return TMouseButton::Middle;
    default: return TMouseButton::Other;
    }
}

} // namespace

// Installed as an application-wide event filter, so it sees the key events
// of every widget of the window before the focused one does (Tab included,
// which Qt would otherwise take for moving the focus).
class TForm1Input final : public QObject, public TInputHost, public THotKeyActions, public TAreaMouseHost {
public:
    explicit TForm1Input(TForm1& Form);
    ~TForm1Input() override;

    bool eventFilter(QObject* Watched, QEvent* Event) override;

    // --- TInputHost
    bool MemoVisible() const override { return Form.Memo1->isVisibleTo(&Form); }
    bool PasteRunning() const override { return Form.PasteState.Running(); }
    int32_t ConnState() const override { return Form.Link.ConnState.load(std::memory_order_acquire); }
    bool TransferAnnounced() const override { return Form.XModem.Announced(); }
    void OpenTransferWatch() override { Form.XModem.OpenWatch(); }
    void RequestTransferCancel() override { Form.XModem.RequestCancel(); }
    bool TxQueueStr(const TShortBytes& S) override { return Form.Link.TxQueueStr(S); }
    void PutChar(uint8_t Ch) override
    {
        // The character is written, then UpdateDamage is called on the terminal area, as in every
        // call here that changes the terminal's contents.
        Form.Term.PutChar(Ch);
        Form.Panel1->UpdateDamage();
    }
    void SetEchoTicks(TTick Now) override
    {
        // Both ticks are set to Now together, so the information box's last-received and last-sent
        // ages restart at the same moment.
        Form.Link.LastRxTick = Now;
        Form.Link.LastTxTick = Now;
    }
    void ShowMessage(const std::string& Text) override { Form.ShowSimpleMessage(Text); }

    // --- THotKeyActions
    bool Hold() const override { return Form.Link.Hold; }
    void InvertHold() override { Form.Link.Hold = !Form.Link.Hold; }
    void SetScrollUpActive() override { Form.ScrollUpActive = true; }
    void ModemLine(int32_t Bits, bool On) override { SetModemLines(Form.Link, Bits, On); }
    void SendBreak() override { SendBreakOn(Form.Link); }
    void DiscardRx() override { Form.Link.DiscardRx(); }
    void ClearGraphicsLayer() override
    {
        // Clears the pixels of the whole text area, then hides the graphics layer.
        Form.Term.Gfx.GfxClear(0, 0, Form.Term.TextAreaWidth(), Form.Term.TextAreaHeight());
        Form.Term.Gfx.Visible = false;
        Form.Panel1->UpdateDamage();
    }
    void ClearTextLayer() override
    {
        // Rows and columns count from 1, so this clears the whole screen.
        Form.Term.ClearTextRect(1, 1, kScreenCols, kScreenRows);
        Form.Panel1->UpdateDamage();
    }
    bool AskControlString(std::string& Text) override;
    void PostError(int32_t Code) override { Form.Errors.Post(Code); }
    bool Logging() const override { return Form.Term.Logging; }
    void StopLogging() override { Form.Term.StopLogging(); }
    bool LogFileChosen() const override { return !Form.LogFileName.empty(); }
    bool OpenLogForAppend() override;
    void PopupMenuAtPointer() override { Form.PopupMenu1->popup(QCursor::pos()); }
    void PasteClipboardCommand() override { Form.MenuItem4A1and2Click(Form.MenuItem4A1); }
    void ResetTerminal() override
    {
        Form.Term.ResetTerminal(0);
        Form.Panel1->UpdateDamage();
    }
    void InvertCursorOn() override { Form.Term.Cursor.CursorOn = !Form.Term.Cursor.CursorOn; }
    void CancelPaste() override { Form.PasteState.Cancel(); }
    int32_t BellVolume() const override { return Form.BellVolume.load(); }
    void SetBellVolume(int32_t Volume) override { Form.BellVolume.store(Volume); }
    void ShowVolumeBar(const std::string& Caption) override;
    void SetBellCount(int32_t Count) override
    {
        Form.Term.BellCount.store(Count);
        Form.TermLink.BellRaised();
    }
    void ClosePort() override { Form.Link.ClosePort(); }
    void ConnectCommand() override { Form.MenuItem1AClick(nullptr); }
    bool InvertDoubleBuffering() override { return Form.Panel1DoubleBuffered = !Form.Panel1DoubleBuffered; }
    bool InvertLampTest() override { return Form.LampTest = !Form.LampTest; }
    void ShowInformationBox() override;
    void CloseSelectView() override;

    // --- TAreaMouseHost
    void MouseDown(QObject* Sender, QMouseEvent* Event) override { MouseEvent(Sender, Event, TMouseWhat::Down); }
    void MouseMove(QObject* Sender, QMouseEvent* Event) override { MouseEvent(Sender, Event, TMouseWhat::Move); }
    void MouseUp(QObject* Sender, QMouseEvent* Event) override { MouseEvent(Sender, Event, TMouseWhat::Up); }

private:
    bool KeyEvent(QWidget* Watched, QKeyEvent* Event);
    bool WheelEvent(QWheelEvent* Event);
    enum class TMouseWhat { Down, Move, Up };
    void MouseEvent(QObject* Sender, QMouseEvent* Event, TMouseWhat What);

    TForm1& Form;
    TKeyTranslation Translation;
    TMouseInput Mouse;

    // A key event the window did not take travels on from the focused
    // widget to its parents; each step passes this filter again, and only
    // the first may act.
    const QEvent* PropagatingEvent = nullptr;
    QPointer<QWidget> PropagatedTo;
};

// The application-wide filter is installed at once, so key events reach the translation from the
// moment the object exists. Translation gets this object both as its input host and as its hot-key
// actions. The terminal area sends its mouse events here once SetMouseHost has run.
TForm1Input::TForm1Input(TForm1& Form)
    : Form(Form), Translation(*this, *this, Form.Keys), Mouse(*this)
{
    qApp->installEventFilter(this);
    // Wayland lets a pop-up grab input only with the serial of the newest
    // press; at the release the menu would be refused.
    Translation.MenuOnPress = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    Form.Panel1->SetMouseHost(this);
}

TForm1Input::~TForm1Input()
{
    // The terminal area outlives this object by a little while the window
    // is torn down.
    Form.Panel1->SetMouseHost(nullptr);
}

// Returning true ends an event's delivery. Only key events aimed at widgets, and wheel events
// aimed at the window itself, are looked at; every other event goes on untouched.
bool TForm1Input::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (!Watched->isWidgetType())
            return false;
        return KeyEvent(static_cast<QWidget*>(Watched), static_cast<QKeyEvent*>(Event));
    case QEvent::Wheel:
        // The wheel of the whole window: what its widgets leave reaches the
        // window itself.
        return Watched == &Form && WheelEvent(static_cast<QWheelEvent*>(Event));
    default:
        return false;
    }
}

bool TForm1Input::KeyEvent(QWidget* Watched, QKeyEvent* Event)
{
    // Dialogs and pop-up menus are windows of their own, so their keys are left to them.
    if (Watched->window() != &Form)
        return false;
    // This is a repeat visit of the event already handled: Qt is passing it from the widget it
    // last reached to that widget's parent. Recording the parent keeps the chain going. For
    // example, with Memo1 focused the event goes to Memo1, then Panel1, then the window, and the
    // translation is called only at Memo1. If the last widget is destroyed the QPointer turns
    // null, and the event is handled afresh.
    if (Event == PropagatingEvent && PropagatedTo && Watched == PropagatedTo->parentWidget()) {
        PropagatedTo = Watched;
        return false;
    }
    // Any other event starts a new chain, so the old record is dropped before this one is handled.
    PropagatingEvent = nullptr;
    PropagatedTo = nullptr;

    switch (Event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of the window may take a key before the terminal;
        // the select-and-copy view keeps its own (Ctrl+C).
        if (MemoVisible())
            return false;
        // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing a
        // shortcut.
        Event->accept();
        return true;
    case QEvent::KeyPress:
        // A key the translation takes is consumed here and never reaches the focused widget.
        if (Translation.QtKeyPress(Event->key(), Event->modifiers(), Event->text())) {
            Event->accept();
            return true;
        }
        break;
    default:
        // KeyRelease lands here. The translation always sees it, and the release still goes on to
        // the widgets.
        Translation.QtKeyRelease(Event->key(), Event->modifiers(), Event->isAutoRepeat());
        break;
    }
    // The event is remembered as it is passed on, so its later visits to parent widgets are
    // recognised above.
    PropagatingEvent = Event;
    PropagatedTo = Watched;
    return false;
}

bool TForm1Input::WheelEvent(QWheelEvent* Event)
{
    // angleDelta is in eighths of a degree, usually 120 per wheel step. A turn the mouse logic
    // does not use goes on to Qt.
    const QPoint angle = Event->angleDelta();
    if (!Mouse.WheelTurned(ShiftStateOf(Event->modifiers()), angle.x(), angle.y()))
        return false;
    Event->accept();
    return true;
}

void TForm1Input::MouseEvent(QObject* Sender, QMouseEvent* Event, TMouseWhat What)
{
    TMouseEvent e;
    // The mouse logic tells senders apart by kind. Only an unknown sender is identified by its
    // object name, which is empty for a null sender.
    if (Sender == Form.Panel1) {
        e.Sender = TMouseSender::Panel1;
    } else if (Sender == Form.VTcursor) {
        e.Sender = TMouseSender::VTcursor;
    } else {
        e.Sender = TMouseSender::Other;
        e.SenderName = Sender ? Sender->objectName().toStdString() : std::string();
    }
    e.Button = ButtonOf(Event->button());
    e.Shift = ShiftStateOf(Event->modifiers());
    // Floor, so a position a fraction left of or above the area stays
    // outside the first cell's pixels.
    e.X = qFloor(Event->position().x());
    e.Y = qFloor(Event->position().y());

    const TTerminal& term = Form.Term;
    // A fresh snapshot of the terminal's mouse mode, cursor cell and cell size is taken for each
    // event.
    const TMouseScreen screen{term.MouseMode, term.Cursor.CurCol, term.Cursor.CurRow, term.CellW, term.CellH};
    switch (What) {
    case TMouseWhat::Down: Mouse.Panel1MouseDown(e, screen); break;
    case TMouseWhat::Move: Mouse.Panel1MouseMove(e, screen); break;
    case TMouseWhat::Up: Mouse.Panel1MouseUp(e, screen); break;
    }
}

bool TForm1Input::AskControlString(std::string& Text)
{
    bool ok = false;
    QString text;
    {
        // The guard covers the dialog alone, so DialogOpen is false again before the result is
        // stored, also when getText throws. A hidden window is not made the dialog's parent.
        TDialogOpenGuard open(Form.DialogOpen);
        text = QInputDialog::getText(Form.isVisible() ? &Form : nullptr, ShownText(kControlStringCaption),
                                     ShownText(kControlStringPrompt), QLineEdit::Normal, QString(), &ok);
    }
    // A cancelled dialog gives false and an empty Text. An accepted one gives its text as UTF-8,
    // which may also be empty.
    Text = ok ? text.toUtf8().toStdString() : std::string();
    return ok;
}

bool TForm1Input::OpenLogForAppend()
{
    // Mode "a" creates the file if needed and writes at its end. When the open fails, the
    // terminal's logging state is left as it was.
    std::FILE* file = std::fopen(Form.LogFileName.c_str(), "a");
    if (!file)
        return false;
    Form.Term.LogFile = file;
    Form.Term.Logging = true;
    return true;
}

void TForm1Input::ShowVolumeBar(const std::string& Caption)
{
    Form.Panel2->ShowFor(Caption, kVolumeBarMs);
}

void TForm1Input::ShowInformationBox()
{
    TInfoBoxData d;
    // The cursor block carries the screen font and is resized to the character cell by
    // LayoutForCell, so it gives both the font name and the cell size.
    d.FontName = Form.VTcursor->font().family().toStdString();
    d.CellW = Form.VTcursor->width();
    d.CellH = Form.VTcursor->height();
    d.PortOpen = ConnState() == kConnOpen;
    d.ConnectedMs = ElapsedMs(Form.Link.ConnTick);
    d.RxAgoMs = ElapsedMs(Form.Link.LastRxTick.load());
    d.TxAgoMs = ElapsedMs(Form.Link.LastTxTick.load());
    d.PasteStartTick = Form.PasteFeeder.PasteStartTick;
    d.PasteLastSendTick = Form.PasteFeeder.PasteLastSendTick;
    d.TtyName = TerminalName(Form.Link);
    ShowMessage(InformationBoxText(d));
}

void TForm1Input::CloseSelectView()
{
    // Reverses what opening the select-and-copy view did: the view is emptied, disabled, hidden
    // and set back to the 94 by 90 size it was created with, and the pop-up menu is marked as
    // attached again.
    Form.Memo1->clear();
    Form.Memo1->setEnabled(false);
    Form.Memo1->hide();
    Form.Memo1->resize(94, 90);
    Form.PopupMenuAttached = true;
}

void TForm1::InstallInput()
{
    Input.reset(new TForm1Input(*this));
}

// The deleter is defined here because only in this file is TForm1Input a complete type.
void TForm1::TInputDeleter::operator()(TForm1Input* Input) const
{
    delete Input;
}
