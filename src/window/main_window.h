#pragma once
// The main window: one fixed-size window with the status line, the terminal
// area (text layer, graphics layer, logo, cursor block) and the command menu.
// It owns the program's state objects and turns Qt events into calls of the
// terminal engine, the serial link and the transfers.

#include "common/error_mailbox.h"
#include "common/paste_state.h"
#include "common/tick.h"
#include "dialogs/connect_dialog.h"
#include "input/key_state.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "transfer/paste_feeder.h"
#include "transfer/xmodem_announcement.h"
#include "window/cursor_block.h"
#include "window/main_loop_schedule.h"
#include "window/modifier_keys.h"
#include "window/settings_binding.h"
#include "window/status_line_view.h"
#include "window/terminal_link.h"
#include "window/transfer_dialogs.h"
#include "window/window_lifecycle.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QActionGroup;
class QFrame;
class QMenu;
class QPlainTextEdit;
class QSocketNotifier;
class QTimer;
class TBellPopUp;
class TCheckThread;
class TForm1Input;
class TSerialThread;
class TTerminalArea;

// Options for building the window; the program uses the defaults, tests
// point the files elsewhere and leave the workers out.
struct TForm1Options {
    bool StartWorkers = true;
    std::string ExecutablePath; // empty: the running executable
    std::string ConfigPath;     // empty: the per-user configuration file
};

class TForm1 : public QWidget, private TTransferFilePicker {
    Q_OBJECT

public:
    explicit TForm1(const TForm1Options& Options = {});
    ~TForm1() override;

    // --- application events (main_window.cpp)
    void ApplicationPropertiesActivate();
    void ApplicationPropertiesDeactivate();
    void ApplicationPropertiesIdle();

    // --- timers
    // The main loop tick and receive pump (main_loop.cpp). The 15 ms timer
    // runs only while something is under way (DecideMainLoop); at rest it
    // stops, RestTimer wakes the loop for the next change the clock brings,
    // and received bytes, input and activation wake it at once.
    void Timer1Timer();
    void Timer3Timer(); // transfers and paste (transfer_tick.cpp)
    void Timer4Timer(); // error reporter: started by a post to Errors

    // --- shut-down (Lifecycle), run once from closeEvent while the window
    // is shown, on a quit signal, or when the display connection is gone
    void FormDestroy();
    void EndOnSignal();
    void EndWithoutDisplay();

    // A simple message box under the application's title; Text is a
    // CR-form message.
    void ShowSimpleMessage(const std::string& Text);

    // --- owned program state
    TErrorMailbox Errors;
    TPasteState PasteState;
    TSerialLink Link;
    TTerminalLink TermLink{Link, PasteState}; // the engine's one way outward
    TTerminal Term;
    std::atomic<int32_t> BellVolume{50};

    // --- the window's pieces
    // The status line (Bevel1, Label1..Label8) and the titles.
    TStatusLineView StatusLine{*this};
    // The configuration file's settings, made once the cursor block that
    // carries the screen font is there.
    std::unique_ptr<TSettingsBinding> Settings;
    // Fading, activation, Wayland's maximize and the end, made with the
    // settings.
    std::unique_ptr<TWindowLifecycle> Lifecycle;
    // The device's transfer announcement and the transfer's flags; an
    // XModem transfer runs inside Timer3Timer.
    TXModemAnnouncement XModem;
    // The paced paste; its ticks also give the information box the last
    // paste's duration.
    TSerialPasteLink PasteLink{Link, Term.LastEscTick};
    TPasteFeeder PasteFeeder{PasteState, PasteLink};

    // --- components (form_components.cpp; the timers main_loop.cpp)
    QFrame* Shape1 = nullptr;
    TTerminalArea* Panel1 = nullptr;
    TBellPopUp* Panel2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TCursorBlock* VTcursor = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer3 = nullptr;
    QTimer* Timer4 = nullptr;
    QTimer* RestTimer = nullptr;   // single-shot: the next change by the clock
    QTimer* FrameTimer = nullptr;  // single-shot: the held repaint, when its frame is due
    QMenu* PopupMenu1 = nullptr;

    // What the main loop decides on after a tick (main_loop_schedule.h): the
    // loop's state as one reading.
    TLoopSnapshot LoopSnapshot() const;

    // --- the machine as the window's dialogs see it: the real one unless a
    // test puts a fake in its place
    // Shift and Caps Lock; a change that no key event brings wakes a
    // resting loop.
    void SetModifierKeys(std::unique_ptr<TModifierKeys> Keys);
    // The connect dialog's ports, clock, device files and Ctrl key.
    void SetConnectDialogEnv(const TConnectDialogEnv& Env) { ConnectDialogEnv = &Env; }
    // A transfer's file; nullptr: the window's own file dialogs.
    void SetTransferFilePicker(TTransferFilePicker* Picker);

    // --- command menu (menu_commands.cpp; the paste items' handlers are in
    // paste_commands.cpp). Handlers shared by several items compare the
    // sender with each of their items and ignore any other sender.
    void PopupMenu1Popup();
    void MenuItem1AClick(QObject* Sender); // connect; no sender: the quick reconnect
    void MenuItem1BClick(QObject* Sender); // disconnect
    void MenuItem2AClick(QObject* Sender); // start the log file
    void MenuItem2BClick(QObject* Sender); // stop the log file
    void MenuItem3Click(QObject* Sender);  // select-and-copy view
    void MenuItem4A1and2Click(QObject* Sender);
    void MenuItem4BClick();
    void MenuItem5Click(QObject* Sender);  // screen font
    void MenuItem6MultiClick(QObject* Sender);
    void MenuItem7MultiClick(QObject* Sender);
    void MenuItem8Click(QObject* Sender);  // palette editor
    void MenuItem9MultiClick(QObject* Sender);
    void MenuItem10MultiClick(QObject* Sender);
    void MenuItem11Click(QObject* Sender); // exit
    QAction* MenuItem1A = nullptr;
    QAction* MenuItem1B = nullptr;
    QAction* MenuItem2A = nullptr;
    QAction* MenuItem2B = nullptr;
    QAction* MenuItem3 = nullptr;
    QAction* MenuItem4A = nullptr; // the "paste" sub-menu
    QAction* MenuItem4A1 = nullptr;
    QAction* MenuItem4A2 = nullptr;
    QAction* MenuItem4B = nullptr;
    QAction* MenuItem5 = nullptr;
    QAction* MenuItem6 = nullptr;  // font colour: radio group 6
    QAction* MenuItem6A = nullptr;
    QAction* MenuItem6B = nullptr;
    QAction* MenuItem6C = nullptr;
    QAction* MenuItem6D = nullptr;
    QAction* MenuItem6E = nullptr;
    QAction* MenuItem6F = nullptr;
    QAction* MenuItem6G = nullptr;
    QAction* MenuItem6H = nullptr;
    QAction* MenuItem7 = nullptr;  // dimmable text: radio group 7
    QAction* MenuItem7A = nullptr;
    QAction* MenuItem7B = nullptr;
    QAction* MenuItem7C = nullptr;
    QAction* MenuItem8 = nullptr;
    QAction* MenuItem9 = nullptr;  // clear/reset
    QAction* MenuItem9A = nullptr;
    QAction* MenuItem9B = nullptr;
    QAction* MenuItem9C = nullptr;
    QAction* MenuItem9D = nullptr;
    QAction* MenuItem10 = nullptr; // diagnostics: radio group 9
    QAction* MenuItem10A = nullptr;
    QAction* MenuItem10B = nullptr;
    QAction* MenuItem10C = nullptr;
    QAction* MenuItem11 = nullptr;
    QAction* MenuItem12 = nullptr; // the program's name, no command

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The keyboard and mouse adapter works on the window's state as its
    // handlers do.
    friend class TForm1Input;

    void FormCreate(const TForm1Options& Options);
    void CreateComponents();
    void CreatePopupMenu();
    // The three timers, and the loop's wakes: its rest, its held frame and
    // received bytes.
    void CreateTimers();
    // The first activation: every tick stamped, the timers started.
    void StartMainLoop();
    // Shows a message box in the program's form: Text is a CR-form message.
    void ShowMessageBox(const std::string& Caption, const std::string& Text, bool Warning);
    void SetShapePenColor(TColor Color);
    // Lays out the frame, the terminal area and the window for the current
    // cell size (start-up and the screen-font command).
    void LayoutForCell();

    std::string DialogFolder;   // where the file dialogs start
    std::string LogFileName;    // the file last chosen for the log, "" = none
    bool DialogOpen = false;    // a modal dialog of the window is up (the logo shows)
    bool LampTest = false;      // every status label shows (Ctrl+2)
    bool PopupMenuAttached = true; // false while the select-and-copy view is up
    // Ctrl+1 switches it and says so; Qt composes every widget off screen
    // anyway, so it is the switch's state only.
    bool Panel1DoubleBuffered = true;

    // --- the main loop's state (main_loop.cpp)
    TTick LastIdleTick = 0;
    bool PumpSkipToggle = false;   // flips every tick; half rate skips every second
    bool ScrollUpActive = false;   // Alt+Up: one row scrolls off per tick
    bool MainLoopStarted = false;  // from the first activation on
    bool MainLoopResting = false;  // Timer1 stopped
    TTick LastInputTick = 0;       // the last key, button or wheel event
    TTick LastPaintTick = 0;       // the terminal area was last told to repaint
    bool PaintDeferred = false;    // damage waits for the next frame
    int32_t BlinkPhase = 0;
    int32_t ShownBlinkPhase = 0;
    bool SerialBusy = false;       // the worker looks stuck, as of this tick
    TTick LastVanishCheck = 0;     // the open port's device was last looked for
    bool ReportingError = false;   // Timer4Timer is showing a report
    QSocketNotifier* RxWakeNotifier = nullptr;
    std::unique_ptr<TModifierKeys> ModifierKeys;

    // One tick, step by step.
    void MainLoopTick();
    // The error reporter is due to look for a vanished device.
    void CheckDeviceDue();
    // A tick that does nothing while the application is busy.
    bool SkipHalfRateTick();
    // Red while letters come out in lower case, lime in upper case.
    void UpdateCursorColour();
    // The cursor's blink, the hourglass and the online lamp, when the
    // blink phase changed or the cursor moved.
    void BlinkStep();
    // The receive ring's fill as the status line shows it, and the engine's
    // nearly-full mark from it; the fill is returned.
    int32_t UpdateRxNearlyFull();
    void LogoStep();
    void ScrollOffStep();
    void ReceivePump(TTick TickStart);
    // Draws the cells skipped while the ring was nearly full, once the pump
    // has caught up.
    void DrawCaughtUpCells();
    // Shows the frame now, or holds it until it is due (FrameTimer): a tick
    // within a frame of the last repaint, and the repaint comes when the
    // frame is due, with the bytes received by then and the status line.
    void ShowOrHoldFrame();
    void ShowFrame();
    void HoldFrame();
    void ShowHeldFrame();
    // The shortest time between two repaints, for this window's screen.
    int64_t FrameMs() const;
    // The cursor block's colour, blink and place, as the ticks since the
    // last frame left them.
    void ShowCursorBlock();
    // What the ticks decided and the next frame shows.
    struct THeldForFrame {
        TColor CursorColour = 0x0000FF;
        std::optional<bool> CursorShown;
        std::optional<TColor> LampColour;
    };
    THeldForFrame Held;
    // What the status line shows, read once per frame.
    TStatusReading StatusReading();
    // After a tick: go on ticking, or rest until the next change.
    void ScheduleMainLoop();
    // Ends a rest now: the tick runs at once and the timer starts again.
    void KickMainLoop();

    // --- keyboard and mouse (input_events.cpp)
    // Key preview, key translation and hot keys, mouse and wheel reports:
    // one adapter between Qt's events and the input logic, made by
    // InstallInput from the constructor. Declared after the state it uses,
    // so it goes first when the window is torn down.
    TKeyState Keys; // LastKey, LastKeyTick
    void InstallInput();
    struct TInputDeleter {
        void operator()(TForm1Input* Input) const;
    };
    std::unique_ptr<TForm1Input, TInputDeleter> Input;

    // --- the connect command
    // The connect dialog's settings: its input and result, kept for the run.
    TPortSettings DialogSettings;
    // A quick reconnect was tried and no port has opened since: the next
    // Ctrl+Space shows the dialog (prefilled with the last connection).
    bool QuickReconnectSpent = false;
    const TConnectDialogEnv* ConnectDialogEnv = &TConnectDialogEnv::Real();

    // --- transfers (transfer_tick.cpp, paste_commands.cpp)
    // Timer3 runs only while a paste runs or a transfer was announced:
    // starts it when one of them waits for it.
    void WakeTransferTimer();
    // The window's side of a transfer: its file dialogs, the screen and the
    // message box.
    class TXModemWindowHost;
    // The window was asked to close during a transfer: the transfer is
    // cancelled and the window closes once it has returned.
    bool CloseAfterTransfer = false;
    // A transfer's file, from the picker.
    bool ChooseTransferFile(TTransferDialog Which, std::string& Path);
    // The window's own picker: its file dialogs.
    bool ChooseFile(TTransferDialog Which, std::string& Path) override;
    TTransferFilePicker* FilePicker = this;
    QPointer<QWidget> TransferDialog; // the file dialog up during a transfer
    // From closeEvent: true when the close has to wait for a transfer.
    bool PostponeCloseForTransfer();

    std::unique_ptr<TCheckThread> BellThread;
    std::unique_ptr<TSerialThread> SerialThread;
    // Starts the error reporter (Timer4) after each post to Errors.
    class TReporterWake;
    std::unique_ptr<TReporterWake> ReporterWake;
    bool ApplicationEventsConnected = false;
};
