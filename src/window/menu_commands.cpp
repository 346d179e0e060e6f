// The command menu: its items, what it offers each time it opens, and the
// commands connect, disconnect, log, select and copy, screen font, font
// colour, dimmable text, palette editor, clear and reset, diagnostics, exit.

#include "window/main_window.h"

#include "dialogs/palette_editor.h"
#include "window/dialog_open.h"
#include "window/layout.h"
#include "window/menu_logic.h"
#include "window/terminal_area.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <climits>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr TColor kMemoBackground = 0xC0C0C0;

// The font with no bold, italic, underline or strike-out; the style name is
// cleared too, since Qt would otherwise pick the named style's weight again.
QFont PlainFont(QFont Font)
{
    Font.setStyleName(QString());
    Font.setBold(false);
    Font.setItalic(false);
    Font.setUnderline(false);
    Font.setStrikeOut(false);
    return Font;
}

// Remembers whether each timer runs and brings back exactly that.
class TTimerPause {
public:
    explicit TTimerPause(std::initializer_list<QTimer*> Timers)
    {
        for (QTimer* timer : Timers) {
            Saved.push_back({timer, timer->isActive()});
            timer->stop();
        }
    }
    void Restore()
    {
        for (const auto& [timer, active] : Saved)
            if (active)
                timer->start();
    }

private:
    std::vector<std::pair<QTimer*, bool>> Saved;
};

// The connect dialog's machine, and the program's end: a quit signal while
// the dialog waits for the device ends the wait.
class TWindowConnectEnv final : public TConnectDialogEnv {
public:
    TWindowConnectEnv(const TConnectDialogEnv& Machine, const TWindowLifecycle& Life) : Machine(Machine), Life(Life) {}
    void ListPorts(std::vector<std::string>& List) const override { Machine.ListPorts(List); }
    const TClock& Clock() const override { return Machine.Clock(); }
    bool FileExists(const std::string& Path) const override { return Machine.FileExists(Path); }
    bool CtrlHeld() const override { return Machine.CtrlHeld(); }
    bool ProgramEnding() const override { return Life.ShutDownBegun(); }

private:
    const TConnectDialogEnv& Machine;
    const TWindowLifecycle& Life;
};

} // namespace

void TForm1::CreatePopupMenu()
{
    auto add = [this](QMenu* Menu, const char* Caption, auto Handler) {
        QAction* item = Menu->addAction(QString::fromLatin1(Caption));
        connect(item, &QAction::triggered, this, [this, item, Handler] { (this->*Handler)(item); });
        return item;
    };
    auto radio = [&](QMenu* Menu, QActionGroup* Group, const char* Caption, auto Handler) {
        QAction* item = add(Menu, Caption, Handler);
        item->setCheckable(true);
        Group->addAction(item);
        return item;
    };
    QMenu* const m = PopupMenu1;
    MenuItem1A = add(m, "CONNECT", &TForm1::MenuItem1AClick);
    MenuItem1B = add(m, "DISCONNECT", &TForm1::MenuItem1BClick);
    MenuItem2A = add(m, "LOG to file", &TForm1::MenuItem2AClick);
    MenuItem2B = add(m, "STOP logging", &TForm1::MenuItem2BClick);
    MenuItem3 = add(m, "select/copy text", &TForm1::MenuItem3Click);

    QMenu* paste = m->addMenu("paste");
    MenuItem4A = paste->menuAction();
    MenuItem4A1 = add(paste, "from clipboard", &TForm1::MenuItem4A1and2Click);
    MenuItem4A2 = add(paste, "from text file", &TForm1::MenuItem4A1and2Click);
    MenuItem4B = m->addAction("CANCEL paste");
    connect(MenuItem4B, &QAction::triggered, this, [this] { MenuItem4BClick(); });
    m->addSeparator();

    MenuItem5 = add(m, "screen font", &TForm1::MenuItem5Click);
    QMenu* colour = m->addMenu("font colour");
    MenuItem6 = colour->menuAction();
    auto* group6 = new QActionGroup(this);
    MenuItem6A = radio(colour, group6, "Red", &TForm1::MenuItem6MultiClick);
    MenuItem6B = radio(colour, group6, "Green", &TForm1::MenuItem6MultiClick);
    MenuItem6C = radio(colour, group6, "Yellow", &TForm1::MenuItem6MultiClick);
    MenuItem6D = radio(colour, group6, "Blue", &TForm1::MenuItem6MultiClick);
    MenuItem6E = radio(colour, group6, "Magenta", &TForm1::MenuItem6MultiClick);
    MenuItem6F = radio(colour, group6, "Cyan", &TForm1::MenuItem6MultiClick);
    MenuItem6G = radio(colour, group6, "WHITE", &TForm1::MenuItem6MultiClick);
    MenuItem6H = radio(colour, group6, "swap B/W", &TForm1::MenuItem6MultiClick);
    QMenu* dim = m->addMenu("dimmable text");
    MenuItem7 = dim->menuAction();
    auto* group7 = new QActionGroup(this);
    MenuItem7A = radio(dim, group7, "enabled", &TForm1::MenuItem7MultiClick);
    MenuItem7B = radio(dim, group7, "bright #1", &TForm1::MenuItem7MultiClick);
    MenuItem7C = radio(dim, group7, "bright #2", &TForm1::MenuItem7MultiClick);
    MenuItem8 = add(m, "palette editor", &TForm1::MenuItem8Click);
    m->addSeparator();

    QMenu* clear = m->addMenu("clear/reset");
    MenuItem9 = clear->menuAction();
    MenuItem9A = add(clear, "graphics layer", &TForm1::MenuItem9MultiClick);
    MenuItem9B = add(clear, "text layer", &TForm1::MenuItem9MultiClick);
    MenuItem9C = add(clear, "ring buffer", &TForm1::MenuItem9MultiClick);
    MenuItem9D = add(clear, "RESET terminal", &TForm1::MenuItem9MultiClick);
    QMenu* diagnostics = m->addMenu("diagnostics");
    MenuItem10 = diagnostics->menuAction();
    auto* group9 = new QActionGroup(this);
    MenuItem10A = radio(diagnostics, group9, "off", &TForm1::MenuItem10MultiClick);
    MenuItem10B = radio(diagnostics, group9, "Rx Data -> console", &TForm1::MenuItem10MultiClick);
    MenuItem10C = radio(diagnostics, group9, "ESC + DLE codes -> console", &TForm1::MenuItem10MultiClick);
    MenuItem11 = add(m, "exit", &TForm1::MenuItem11Click);
    m->addSeparator();
    MenuItem12 = m->addAction("Kolvane 1.0");

    // The marks at start; the configuration file may move those of the
    // font-colour and dimmable-text groups.
    QAction* const colours[] = {MenuItem6A, MenuItem6B, MenuItem6C, MenuItem6D,
                                MenuItem6E, MenuItem6F, MenuItem6G, MenuItem6H};
    QAction* const dims[] = {MenuItem7A, MenuItem7B, MenuItem7C};
    const int32_t colourMark = Settings->InitialFontColourMark.value_or(7);
    const int32_t dimMark = Settings->InitialDimMark.value_or(0);
    colours[colourMark >= 1 && colourMark <= 8 ? colourMark - 1 : 6]->setChecked(true);
    dims[dimMark >= 0 && dimMark <= 2 ? dimMark : 0]->setChecked(true);
    MenuItem10A->setChecked(true);

    connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm1::PopupMenu1Popup);
}

void TForm1::PopupMenu1Popup()
{
    const TMenuState state =
        MenuStateFor(Link.ConnState.load(std::memory_order_acquire), Term.Logging, PasteState.Pos);
    MenuItem1A->setVisible(state.Connect);
    MenuItem1B->setVisible(state.Disconnect);
    MenuItem2A->setVisible(state.Log);
    MenuItem2B->setVisible(state.StopLog);
    MenuItem4A->setVisible(state.Paste);
    MenuItem4B->setVisible(state.CancelPaste);
    MenuItem4A1->setEnabled(state.PasteSources);
    MenuItem4A2->setEnabled(state.PasteSources);
}

void TForm1::MenuItem1AClick(QObject* Sender)
{
    const int32_t stage = Link.SerialStage.load();
    const TConnectStep step =
        PrepareConnect(Sender != nullptr, ElapsedMs(Link.HeartbeatTick()),
                       {Link.LastPort, Link.LastBaud, Link.LastFormat}, QuickReconnectSpent, DialogSettings);
    if (step == TConnectStep::ReportBusy) {
        Errors.Post(kErrSerialBusy, {}, {stage, Link.SerialInRead.load() ? 1 : 0, Link.SerialInWrite.load() ? 1 : 0, 0});
        return;
    }
    if (step == TConnectStep::ShowDialog) {
        const TWindowConnectEnv env(*ConnectDialogEnv, *Lifecycle);
        TForm3 dialog(DialogSettings, env);
        TDialogOpenGuard open(DialogOpen);
        // The program may have shut down while the dialog was up.
        if (dialog.exec() != QDialog::Accepted || Lifecycle->ShutDownBegun())
            return;
    }
    const TOpenPortArgs args = OpenPortArgs(DialogSettings.Format);
    Link.OpenPort(DialogSettings.Port, DialogSettings.Baud, args.DataBits, args.Parity, args.StopBits);
    // A new connection counts as a fresh escape sequence: a paste begun
    // right away goes one byte at a time at first.
    if (Link.ConnState.load(std::memory_order_acquire) == kConnOpen) {
        QuickReconnectSpent = false;
        Term.LastEscTick = Link.ConnTick;
    }
}

void TForm1::MenuItem1BClick(QObject*)
{
    if (Link.ConnState.load(std::memory_order_acquire) == kConnOpen)
        Link.ClosePort();
}

void TForm1::MenuItem2AClick(QObject*)
{
    QString chosen;
    {
        QFileDialog dialog(nullptr, "Save File As", QString::fromStdString(DialogFolder));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setViewMode(QFileDialog::Detail);
        if (!LogFileName.empty())
            dialog.selectFile(QString::fromStdString(LogFileName));
        TDialogOpenGuard open(DialogOpen);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() || Lifecycle->ShutDownBegun())
            return;
        chosen = dialog.selectedFiles().constFirst();
    }
    // The chosen name is the log's name for the run: Alt+L appends to it and
    // the error messages name it, also when creating it fails here.
    LogFileName = chosen.toStdString();
    Term.StopLogging();
    Term.LogFile = std::fopen(LogFileName.c_str(), "wb");
    if (Term.LogFile) {
        Term.Logging = true;
        return;
    }
    Term.StopLogging();
    Errors.Post(kErrLogCreate);
}

void TForm1::MenuItem2BClick(QObject*)
{
    Term.StopLogging();
}

void TForm1::MenuItem3Click(QObject*)
{
    Memo1->setGeometry(0, 0, Term.CellW * kScreenCols, Term.CellH * kScreenRows);
    // The cell is the font's advance rounded to whole pixels; spacing makes
    // up the difference, so each character of the view advances exactly one
    // cell and the view lies on the screen it shows.
    QFont font = PlainFont(VTcursor->font());
    const qreal advance = QFontMetricsF(font, Memo1).horizontalAdvance(QLatin1Char('#'));
    font.setLetterSpacing(QFont::AbsoluteSpacing, Term.CellW - advance);
    Memo1->setFont(font);
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Base, QColor::fromRgb(ColorToRgb(kMemoBackground)));
    Memo1->setPalette(pal);
    const std::string text = SelectCopyText(Term.TextShadow, kScreenRows, kScreenCols);
    Memo1->setPlainText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    // While the view is up a right click offers the text box's own commands.
    PopupMenuAttached = false;
    Memo1->setEnabled(true);
    Memo1->show();
    Memo1->raise();
    // The keys go to the view at once: Ctrl+A and Ctrl+C need no click in it
    // first (Enter and Escape still reach the window's key preview).
    Memo1->setFocus(Qt::OtherFocusReason);
}

void TForm1::MenuItem5Click(QObject*)
{
    const QFont previous = VTcursor->font();
    QFont chosen;
    {
        QFontDialog dialog(previous, nullptr);
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        dialog.setWindowTitle("Select Screen Font");
        TDialogOpenGuard open(DialogOpen);
        if (dialog.exec() != QDialog::Accepted)
            return;
        chosen = PlainFont(dialog.selectedFont());
    }

    VTcursor->SetShown(false);
    VTcursor->move(0, 0);
    VTcursor->setFont(chosen);
    const QSize cell = CellSizeOf(chosen);
    VTcursor->resize(cell);

    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, INT_MAX / 2, INT_MAX / 2);
    TFontFitInput in;
    in.CellW = cell.width();
    in.CellH = cell.height();
    in.WindowWidth = width();
    in.WindowHeight = height();
    in.LayerWidth = Term.TextAreaWidth();
    in.LayerHeight = Term.TextAreaHeight();
    in.FrameX = geometry().x() - frameGeometry().x();
    in.FrameY = geometry().y() - frameGeometry().y();
    in.WorkWidth = work.width();
    in.WorkHeight = work.height();
    const TFontFit fit = CheckFontFit(in);
    if (fit.ErrCode != 0) {
        Errors.Post(fit.ErrCode, {}, fit.ErrData);
        // The window, the layers, the cell and the timers were not touched.
        VTcursor->setFont(previous);
        VTcursor->resize(QSize(Term.CellW, Term.CellH));
        return;
    }

    // No tick, transfer step or error report may run while the layers are
    // rebuilt. Only the timers that ran are started again: the transfer
    // timer may be off because an XModem transfer runs inside its handler.
    TTimerPause pause({Timer1, Timer3, Timer4});
    const QRect oldFrame = frameGeometry();
    const QSize oldSize = size();
    Term.SetScreenFont(chosen);
    LayoutForCell();
    Panel1->Image3Left = Term.TextAreaWidth() - Panel1->Image3.width();
    // The window grew from its top-left corner and may now reach past the
    // work area: it is moved back inside, as little as that needs.
    {
        const TWindowLayout layout = ComputeWindowLayout(Term.CellW, Term.CellH, StatusLine.FontHeight());
        const TBox frame{oldFrame.x(), oldFrame.y(), layout.Width + oldFrame.width() - oldSize.width(),
                         layout.Height + oldFrame.height() - oldSize.height()};
        const TPoint at = KeptInsideWorkArea({work.x(), work.y(), work.width(), work.height()}, frame);
        if (at.X != frame.Left || at.Y != frame.Top)
            move(at.X, at.Y);
    }
    pause.Restore();
    Term.ResetTerminal(1);
    Panel1->UpdateDamage();
}

void TForm1::MenuItem6MultiClick(QObject* Sender)
{
    QAction* const items[] = {MenuItem6A, MenuItem6B, MenuItem6C, MenuItem6D,
                              MenuItem6E, MenuItem6F, MenuItem6G, MenuItem6H};
    for (int32_t i = 0; i < 8; ++i) {
        if (Sender != items[i])
            continue;
        items[i]->setChecked(true);
        ApplyFontColour(i + 1, {Term.Palette, Settings->SwapBlackWhite, Term.DefaultFg, Term.Attr.FgIndex});
        SetShapePenColor(Term.Palette[0]);
    }
}

void TForm1::MenuItem7MultiClick(QObject* Sender)
{
    QAction* const items[] = {MenuItem7A, MenuItem7B, MenuItem7C};
    for (int32_t i = 0; i < 3; ++i) {
        if (Sender == items[i]) {
            items[i]->setChecked(true);
            Term.DimMode = i;
        }
    }
}

void TForm1::MenuItem8Click(QObject*)
{
    const TPalette16 swatchDefaults = DefaultPalette;
    // The editor works on the palette as configured, without the swap.
    TPalette16 editorPalette = Term.Palette;
    if (Settings->SwapBlackWhite)
        SwapBlackAndWhite(editorPalette);
    TForm2 dialog(editorPalette, swatchDefaults);
    TDialogOpenGuard open(DialogOpen);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (Settings->SwapBlackWhite)
        SwapBlackAndWhite(editorPalette);
    // Cells already drawn keep their colours; what is drawn next uses these.
    Term.Palette = editorPalette;
    SetShapePenColor(Term.Palette[0]);
}

void TForm1::MenuItem9MultiClick(QObject* Sender)
{
    if (Sender == MenuItem9A) {
        Term.Gfx.GfxClear(0, 0, Term.TextAreaWidth(), Term.TextAreaHeight());
        // Shown again by the next graphics command.
        Term.Gfx.Visible = false;
    } else if (Sender == MenuItem9B) {
        Term.ClearTextRect(1, 1, kScreenCols, kScreenRows);
    } else if (Sender == MenuItem9C) {
        Link.DiscardRx();
    } else if (Sender == MenuItem9D) {
        Term.ResetTerminal(0);
    } else {
        return;
    }
    Panel1->UpdateDamage();
}

void TForm1::MenuItem10MultiClick(QObject* Sender)
{
    QAction* const items[] = {MenuItem10A, MenuItem10B, MenuItem10C};
    for (int32_t i = 0; i < 3; ++i) {
        if (Sender == items[i]) {
            items[i]->setChecked(true);
            Link.DiagMode.store(i);
        }
    }
}

void TForm1::MenuItem11Click(QObject*)
{
    close();
}
