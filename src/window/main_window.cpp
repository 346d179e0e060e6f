#include "window/main_window.h"

#include "bell/bell.h"
#include "serial/device_control.h"
#include "serial/serial_worker.h"
#include "window/config_file.h"
#include "window/cursor_block.h"
#include "window/dialog_folder.h"
#include "window/error_messages.h"
#include "window/layout.h"
#include "window/message_box.h"
#include "window/palette_file.h"
#include "window/status_line.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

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

QColor ToQColor(TColor C) { return QColor::fromRgb(ColorToRgb(C)); }

std::string ExecutableFolder(const std::string& ExePath)
{
    auto slash = ExePath.rfind('/');
    return slash == std::string::npos ? std::string() : ExePath.substr(0, slash + 1);
}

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
                if (form->MainLoopStarted && !form->Lifecycle->ShutDownBegun())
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

void TForm1::FormCreate(const TForm1Options& Options)
{
    // Silver behind the status line and around the frame.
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
    DialogFolder = FileDialogFolder(ExecutableFolder(exePath), QDir::homePath().toStdString(), FolderWritable);

    CreateComponents();
    Settings = std::make_unique<TSettingsBinding>(Link, Term, BellVolume, *VTcursor, *this, StatusLine.FontHeight());
    Lifecycle = std::make_unique<TWindowLifecycle>(*this, Term, Link, *Settings, StatusLine);
    CreateTimers();
    ReporterWake = std::make_unique<TReporterWake>(*this);
    Errors.SetReporter(ReporterWake.get());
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

void TForm1::ApplicationPropertiesActivate()
{
    // Nothing periodic runs before the first activation.
    if (Lifecycle->Activate())
        StartMainLoop();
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
    if (Errors.PendingCode() != 0 && !Lifecycle->ShutDownBegun())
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
        if (Lifecycle->FirstActivationDue())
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
