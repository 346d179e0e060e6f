/*
 * Tests the main window's popup menu commands through a TFormRig whose Form is F. The tests cover
 * item captions, radio groups and visibility by state, plus connect, logging, the select-and-copy
 * view, screen font changes, colours, dim and diagnostic modes, clears, the palette editor and
 * exit. Modal dialogs are answered by TModalDriver steps, each handed the dialog widget as a
 * QWidget and cast to the expected type; an empty step list is used where no dialog should appear.
 * Errors a command posts are read back with F.Errors.Take or PendingCode, and config writes are
 * checked by loading Rig.ConfigPath.
 */
#include "dialogs/connect_dialog.h"
#include "dialogs/palette_editor.h"
#include "support/file_text.h"
#include "window/form_rig.h"
#include "window/modal_driver.h"
#include "window/quit_signals.h"
#include "window/terminal_area.h"

#include "dialogs/fake_connect_env.h"
#include "dialogs/fake_tty_tree.h"
#include "serial/pty_device.h"
#include "support/fake_clock.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fstream>

namespace {

// Registers, before any test runs, a global environment typed on QApplication so that widgets can
// be built in every test. The constant only holds the result, which makes the call run during
// static initialization.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QApplication>);

class MenuCommands : public ::testing::Test {
protected:
    // A fresh heartbeat keeps a new fixture's worker from counting as stuck.
    // StuckWorkerIsReportedInsteadOfConnecting moves it 301 ms back to get the opposite case.
    MenuCommands()
    {
        // A worker that has just begun a pass.
        F.Link.SerialHeartbeat = NowTick();
    }
    // Closes any port a test left open, so ClosePort runs while the rig and its form still exist.
    ~MenuCommands() override
    {
        if (F.Link.ConnState.load() == kConnOpen)
            F.Link.ClosePort();
    }

    // Gives "-" for a separator, so the expected lists can show where each separator stands.
    std::vector<std::string> Captions(QMenu* Menu)
    {
        std::vector<std::string> captions;
        for (QAction* a : Menu->actions())
            captions.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return captions;
    }

    // Rig is declared before F because members are built in declaration order, and F binds to
    // *Rig.Form.
    TFormRig Rig;
    TForm1& F = *Rig.Form;
};

TEST_F(MenuCommands, ItemsOrderCaptionsAndMarks)
{
    EXPECT_EQ(Captions(F.PopupMenu1),
              (std::vector<std::string>{"CONNECT", "DISCONNECT", "LOG to file", "STOP logging", "select/copy text",
                                        "paste", "CANCEL paste", "-", "screen font", "font colour", "dimmable text",
                                        "palette editor", "-", "clear/reset", "diagnostics", "exit", "-",
                                        "Kolvane 1.0"}));
    EXPECT_EQ(Captions(F.MenuItem4A->menu()), (std::vector<std::string>{"from clipboard", "from text file"}));
    EXPECT_EQ(Captions(F.MenuItem6->menu()), (std::vector<std::string>{"Red", "Green", "Yellow", "Blue", "Magenta",
                                                                       "Cyan", "WHITE", "swap B/W"}));
    EXPECT_EQ(Captions(F.MenuItem7->menu()), (std::vector<std::string>{"enabled", "bright #1", "bright #2"}));
    EXPECT_EQ(Captions(F.MenuItem9->menu()),
              (std::vector<std::string>{"graphics layer", "text layer", "ring buffer", "RESET terminal"}));
    // The diagnostics submenu is checked only by its count of items and the text of its second
    // item.
    EXPECT_EQ(F.MenuItem10->menu()->actions().size(), 3);
    EXPECT_EQ(F.MenuItem10B->text(), "Rx Data -> console");

    EXPECT_TRUE(F.MenuItem6G->isChecked());
    EXPECT_TRUE(F.MenuItem7A->isChecked());
    EXPECT_TRUE(F.MenuItem10A->isChecked());
    // Each of the three radio sets must be exclusive, so checking one item unchecks its siblings.
    for (QAction* radio : {F.MenuItem6A, F.MenuItem7A, F.MenuItem10A}) {
        ASSERT_NE(radio->actionGroup(), nullptr);
        EXPECT_TRUE(radio->actionGroup()->isExclusive());
    }
    // Separate groups per submenu, so choosing a colour cannot uncheck a dim mode, nor a dim mode
    // a diagnostic mode.
    EXPECT_NE(F.MenuItem6A->actionGroup(), F.MenuItem7A->actionGroup());
    EXPECT_NE(F.MenuItem7A->actionGroup(), F.MenuItem10A->actionGroup());
}

TEST(MenuMarks, ComeFromTheConfiguration)
{
    // The callback writes a config into the rig's folder before the form is built, with SaveConfig
    // returning an empty string on success. DefaultFg 3 then checks MenuItem6C in place of the
    // default 6G, following the letter-to-index pattern seen in FontColourAndSwap, where 6A gives
    // 1. DimMode 2 checks 7C.
    TFormRig rig([](const std::string& Folder) {
        TConfig config;
        config.DefaultFg = 3;
        config.DimMode = 2;
        QDir().mkpath(QString::fromStdString(Folder + "config"));
        ASSERT_EQ(SaveConfig(Folder + "config/Kolvane64.cfg", config), "");
    });
    EXPECT_TRUE(rig.Form->MenuItem6C->isChecked());
    EXPECT_FALSE(rig.Form->MenuItem6G->isChecked());
    EXPECT_TRUE(rig.Form->MenuItem7C->isChecked());
}

TEST_F(MenuCommands, PopupShowsWhatTheStateAllows)
{
    // The signal is emitted directly, which runs the handler that sets visibility and enablement
    // without opening the menu.
    F.PopupMenu1->aboutToShow();
    EXPECT_TRUE(F.MenuItem1A->isVisible());
    EXPECT_FALSE(F.MenuItem1B->isVisible());
    EXPECT_TRUE(F.MenuItem2A->isVisible());
    EXPECT_FALSE(F.MenuItem2B->isVisible());
    EXPECT_TRUE(F.MenuItem4A->isVisible());
    EXPECT_FALSE(F.MenuItem4B->isVisible());
    // With the port closed, both paste sources are disabled.
    EXPECT_FALSE(F.MenuItem4A1->isEnabled());
    EXPECT_FALSE(F.MenuItem4A2->isEnabled());

    // The state is set only for the handler's run and reset before the checks. The results
    // therefore come from aboutToShow alone, and the fixture's destructor does not call ClosePort
    // on a port that was never really opened.
    F.Link.ConnState = kConnOpen;
    F.Term.Logging = true;
    // A paste position of 4 counts as a paste under way: CANCEL paste shows and the paste submenu
    // hides.
    F.PasteState.Pos = 4;
    F.PopupMenu1->aboutToShow();
    F.Link.ConnState = kConnClosed;
    F.Term.Logging = false;
    F.PasteState.Pos = 0;
    EXPECT_FALSE(F.MenuItem1A->isVisible());
    EXPECT_TRUE(F.MenuItem1B->isVisible());
    EXPECT_FALSE(F.MenuItem2A->isVisible());
    EXPECT_TRUE(F.MenuItem2B->isVisible());
    EXPECT_FALSE(F.MenuItem4A->isVisible());
    EXPECT_TRUE(F.MenuItem4B->isVisible());
    EXPECT_TRUE(F.MenuItem4A1->isEnabled());
    // These five items stay visible and enabled in both states.
    for (QAction* always : {F.MenuItem3, F.MenuItem5, F.MenuItem8, F.MenuItem11, F.MenuItem12})
        EXPECT_TRUE(always->isVisible() && always->isEnabled());
}

// --- connect

TEST_F(MenuCommands, StuckWorkerIsReportedInsteadOfConnecting)
{
    F.Link.LastPort = "/dev/ttyUSB0";
    F.Link.LastBaud = 9600;
    // A read stage, still inside the read, with a heartbeat 301 ms old, counts as a stuck worker.
    F.Link.SerialStage = StageRead;
    F.Link.SerialInRead = true;
    F.Link.SerialHeartbeat = NowTick() - 301;
    // The empty step list means no dialog may open. The report's code is 11 and its data is
    // compared whole, while the remembered port and the closed state stay as they were.
    TModalDriver none({});
    F.MenuItem1A->trigger();
    const TErrorReport report = F.Errors.Take();
    EXPECT_EQ(report.ErrCode, 11);
    EXPECT_EQ(report.ErrData, (std::array<int32_t, 4>{6, 1, 0, 0}));
    EXPECT_EQ(F.Link.LastPort, "/dev/ttyUSB0");
    EXPECT_EQ(F.Link.ConnState.load(), kConnClosed);
}

class ConnectCommand : public MenuCommands {
protected:
    // Two ports are added to Tree, and the second port's device path becomes a symlink to Device's
    // slave, so opening ttyUSB1 reaches a real terminal device.
    ConnectCommand()
    {
        Tree.AddPort("ttyUSB0", "ftdi_sio");
        Tree.AddPort("ttyUSB1", "ftdi_sio");
        // The second port's device file is the pseudo-terminal.
        std::filesystem::remove(Tree.DevPath("ttyUSB1"));
        std::filesystem::create_symlink(Device.SlavePath, Tree.DevPath("ttyUSB1"));
        F.SetConnectDialogEnv(Env);
    }
    // Hands the real environment back before Env, Clock and Tree are destroyed. Rig is a
    // base-class member, so F outlives them and would otherwise keep Env after it is gone.
    ~ConnectCommand() override { F.SetConnectDialogEnv(TConnectDialogEnv::Real()); }
    TFakeTtyTree Tree;
    TPtyDevice Device;
    TFakeClock Clock;
    // The fake tree's ports; the clock, Ctrl and device files of the Ctrl
    // wait only where a test sets them.
    TFakeConnectEnv Env{Tree, Clock};
};

TEST_F(ConnectCommand, DialogIsPrefilledAndItsChoiceOpened)
{
    // The remembered port, baud and format must prefill ComboBox1, ComboBox2 and Label3. Button2
    // then accepts the dialog, and the choice is opened.
    F.Link.LastPort = Tree.DevPath("ttyUSB1");
    F.Link.LastBaud = 115200;
    F.Link.LastFormat = "7-E-2";
    bool openWhileUp = false;
    TModalDriver driver({[&](QWidget* W) {
        auto* dialog = qobject_cast<TForm3*>(W);
        ASSERT_NE(dialog, nullptr);
        // Read inside the step because DialogOpen is true only while the dialog is up; it is false
        // again after the command returns.
        openWhileUp = F.LoopSnapshot().DialogOpen;
        EXPECT_EQ(dialog->ComboBox1->currentText().toStdString(), Tree.DevPath("ttyUSB1"));
        EXPECT_EQ(dialog->ComboBox2->currentText(), "115200");
        EXPECT_EQ(dialog->Label3->text(), "7-E-2");
        dialog->Button2->click();
    }});
    F.MenuItem1A->trigger();
    EXPECT_TRUE(openWhileUp);
    EXPECT_FALSE(F.LoopSnapshot().DialogOpen);
    // On failure the message shows the posted error code, so the cause is visible.
    ASSERT_EQ(F.Link.ConnState.load(), kConnOpen) << F.Errors.Take().ErrCode;
    EXPECT_EQ(F.Link.ConnFormat, "7-E-2");
    EXPECT_EQ(F.Link.ConnBaud, 115200);
    EXPECT_EQ(F.Link.LastPort, Tree.DevPath("ttyUSB1"));

    F.PopupMenu1->aboutToShow();
    EXPECT_TRUE(F.MenuItem1B->isVisible());
    // MenuItem1B is shown as DISCONNECT once connected, and triggering it closes the port.
    F.MenuItem1B->trigger();
    EXPECT_EQ(F.Link.ConnState.load(), kConnClosed);
}

TEST_F(ConnectCommand, CancelledDialogOpensNothing)
{
    // Rejecting the dialog must open nothing and post no error (code 0). It must also leave
    // DialogOpen false.
    TModalDriver driver({[](QWidget* W) { qobject_cast<QDialog*>(W)->reject(); }});
    F.MenuItem1AClick(F.MenuItem1A);
    EXPECT_EQ(F.Link.ConnState.load(), kConnClosed);
    EXPECT_EQ(F.Errors.Take().ErrCode, 0);
    EXPECT_FALSE(F.LoopSnapshot().DialogOpen);
}

TEST_F(ConnectCommand, QuickReconnectOpensTheRememberedPortWithoutADialog)
{
    F.Link.LastPort = Tree.DevPath("ttyUSB1");
    F.Link.LastBaud = 9600;
    F.Link.LastFormat = "8-O-1";
    // LastEscTick is cleared first, so its equality with ConnTick after the call shows that the
    // connection set it.
    F.Term.LastEscTick = 0;
    TModalDriver none({});
    // A null sender takes the path that opens the remembered port directly; the empty step list
    // fails the test if a dialog appears.
    F.MenuItem1AClick(nullptr);
    ASSERT_EQ(F.Link.ConnState.load(), kConnOpen);
    EXPECT_EQ(F.Link.ConnFormat, "8-O-1");
    // A new connection pastes one byte at a time at first, as after a sequence.
    EXPECT_EQ(F.Term.LastEscTick, F.Link.ConnTick);
    EXPECT_EQ(F.Link.LastPort, Tree.DevPath("ttyUSB1")) << "remembered again on success";
}

// A failed quick reconnect keeps the last connection that worked, for the
// configuration file and as the dialog's first choice; the next Ctrl+Space
// shows the dialog. A port chosen there that fails changes nothing either.
TEST_F(ConnectCommand, FailedQuickReconnectShowsTheDialogNextTime)
{
    const std::string worked = Tree.DevPath("ttyUSB1");
    F.Link.LastPort = worked;
    F.Link.LastBaud = 9600;
    F.Link.LastFormat = "7-E-2";
    // Another program holds the port.
    const int holder = open(Device.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    F.Term.LastEscTick = 0;
    {
        TModalDriver none({});
        F.MenuItem1AClick(nullptr);
    }
    const TErrorReport report = F.Errors.Take();
    EXPECT_EQ(report.ErrCode, 21);
    EXPECT_EQ(report.ErrText, worked);
    EXPECT_EQ(F.Link.LastPort, worked);
    EXPECT_EQ(F.Link.LastBaud, 9600);
    EXPECT_EQ(F.Link.LastFormat, "7-E-2");
    // LastEscTick stays 0, as no connection was made.
    EXPECT_EQ(F.Term.LastEscTick, 0u) << "a failed opening is no new connection";

    F.Link.SerialHeartbeat = NowTick(); // the failed opening waited for the (absent) worker
    bool shown = false;
    {
        // After the failure the same null-sender call shows the dialog, prefilled with the port
        // that last worked. Accepting it while the lock is still held posts 21 again.
        TModalDriver driver({[&](QWidget* W) {
            shown = true;
            auto* dialog = qobject_cast<TForm3*>(W);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->ComboBox1->currentText().toStdString(), worked);
            EXPECT_EQ(dialog->ComboBox2->currentText(), "9600");
            EXPECT_EQ(dialog->Label3->text(), "7-E-2");
            dialog->Button2->click();
        }});
        F.MenuItem1AClick(nullptr);
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(F.Errors.Take().ErrCode, 21);
    // The lock is released only after both failed attempts.
    close(holder);

    // Catches any message box that FormDestroy would show. FormDestroy then writes the config,
    // which must still name the port, baud and format that last worked.
    TMessageCatcher catcher;
    F.FormDestroy();
    TConfig saved;
    ASSERT_TRUE(LoadConfig(Rig.ConfigPath, saved));
    EXPECT_EQ(saved.LastPort, worked);
    EXPECT_EQ(saved.LastBaud, 9600);
    EXPECT_EQ(saved.LastFormat, "7-E-2");
}

// Once a port has opened again, Ctrl+Space reconnects at once again.
TEST_F(ConnectCommand, QuickReconnectComesBackOnceAPortOpened)
{
    F.Link.LastPort = Tree.DevPath("ttyUSB1");
    F.Link.LastBaud = 9600;
    // A quick reconnect that fails, as another program holds the port.
    const int holder = open(Device.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    {
        TModalDriver none({});
        // The first quick reconnect fails under the lock and posts 21. The lock is then dropped,
        // so the dialog shown by the next null-sender call can open the port.
        F.MenuItem1AClick(nullptr);
    }
    close(holder);
    ASSERT_EQ(F.Errors.Take().ErrCode, 21);
    F.Link.SerialHeartbeat = NowTick(); // the failed opening waited for the (absent) worker
    {
        TModalDriver driver({[&](QWidget* W) { qobject_cast<TForm3*>(W)->Button2->click(); }});
        F.MenuItem1AClick(nullptr);
    }
    ASSERT_EQ(F.Link.ConnState.load(), kConnOpen) << F.Errors.Take().ErrCode;
    // After a successful open and a close, a fresh heartbeat lets the next null-sender call open
    // the port directly. The empty step list shows that no dialog came.
    F.Link.ClosePort();
    F.Link.SerialHeartbeat = NowTick();
    TModalDriver none({});
    F.MenuItem1AClick(nullptr);
    EXPECT_EQ(F.Link.ConnState.load(), kConnOpen);
}

// A quit signal during the connect dialog's Ctrl wait ends the program at
// once: the wait does not run out its ten seconds (on a clock that moves
// only as the wait sleeps), nothing is connected, and the settings are
// written as on any quit signal.
TEST_F(ConnectCommand, AQuitSignalEndsTheCtrlWaitAtOnce)
{
    const TTick start = Clock.T;
    bool raised = false;
    // Env.Ctrl makes the dialog's Ctrl wait run. Exists raises SIGTERM on its first call and
    // always reports the device present, so only the signal can end the wait.
    Env.Ctrl = true;
    Env.Exists = [&](const std::string&) {
        if (!raised) {
            raised = true;
            std::raise(SIGTERM);
        }
        return true; // the device stays
    };
    // Installs the quit-signal handling for the test's span, routing a caught signal to
    // F.EndOnSignal.
    TQuitSignals quitSignals([this] { F.EndOnSignal(); });
    F.Link.LastPort = Tree.DevPath("ttyUSB1");
    F.Link.LastBaud = 115200;
    for (int i = 0; i < 3; ++i)
        Rig.PressKey(Qt::Key_Comma, Qt::AltModifier); // the bell volume down to 35
    // The config file is removed, so a successful LoadConfig afterwards proves that the quit
    // signal wrote it. The bell volume of 35 proves the write came after the key presses.
    std::filesystem::remove(Rig.ConfigPath);
    {
        TModalDriver driver({[](QWidget* W) { qobject_cast<TForm3*>(W)->Button2->click(); }});
        F.MenuItem1AClick(F.MenuItem1A);
    }
    EXPECT_TRUE(raised);
    // Clock.T must have moved less than 1000 ms, far short of the wait's full length.
    EXPECT_LT(Clock.T, start + 1000) << "the wait ran on";
    EXPECT_EQ(F.Link.ConnState.load(), kConnClosed);
    EXPECT_FALSE(F.LoopSnapshot().DialogOpen);
    TConfig saved;
    ASSERT_TRUE(LoadConfig(Rig.ConfigPath, saved));
    EXPECT_EQ(saved.LastPort, Tree.DevPath("ttyUSB1"));
    EXPECT_EQ(saved.BellVolume, 35);
}

// --- log file

class LogCommand : public MenuCommands {
protected:
    // Accepts the save dialog with Path, and the overwrite question if asked.
    void Choose(const std::string& Path, bool Overwrite)
    {
        Chosen = Path;
        AskOverwrite = Overwrite;
    }
    void Start()
    {
        // Checks that the save dialog is non-native, confirms overwrites and starts in the rig's
        // folder, then answers it with Chosen.
        TModalDriver::TStep save = [this](QWidget* W) {
            auto* dialog = qobject_cast<QFileDialog*>(W);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Save File As");
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            // A folder the user may write: the file dialogs start beside the
            // program.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
                      QDir(QString::fromStdString(Rig.Folder)).canonicalPath());
            AnswerFileDialog(dialog, Chosen);
        };
        TModalDriver::TStep yes = [](QWidget* W) {
            auto* box = qobject_cast<QMessageBox*>(W);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::Yes)->click();
        };
        // The overwrite step is added only when a question box is expected, so the step list
        // matches the dialogs the command opens.
        if (AskOverwrite) {
            TModalDriver driver({save, yes});
            F.MenuItem2AClick(F.MenuItem2A);
        } else {
            TModalDriver driver({save});
            F.MenuItem2AClick(F.MenuItem2A);
        }
    }
    std::string Chosen;
    bool AskOverwrite = false;
};

TEST_F(LogCommand, ReplacesAnExistingFileAndStops)
{
    const std::string path = Rig.Folder + "session.log";
    // The old contents must be gone once logging starts, since the chosen file is replaced and not
    // appended to.
    std::ofstream(path) << "old contents";
    Choose(path, true);
    Start();
    ASSERT_TRUE(F.Term.Logging);
    EXPECT_EQ(FileText(path), "");
    F.Term.ShowText("hello\r\n");
    // Stopping closes the file, and only then is the logged text checked on disk.
    F.MenuItem2BClick(F.MenuItem2B);
    EXPECT_FALSE(F.Term.Logging);
    EXPECT_EQ(F.Term.LogFile, nullptr);
    EXPECT_EQ(FileText(path), "hello\r\n");
    // The name stays the log's: Alt+L appends to it.
    Rig.PressKey(Qt::Key_L, Qt::AltModifier);
    ASSERT_TRUE(F.Term.Logging);
    F.Term.ShowText("again");
    Rig.PressKey(Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(FileText(path), "hello\r\nagain");
    EXPECT_EQ(F.Errors.Take().ErrCode, 0);
}

TEST_F(LogCommand, CreateFailurePostsThirteen)
{
    // The folder does not exist, so creating the file fails.
    const std::string path = Rig.Folder + "no-such-folder/session.log";
    Choose(path, false);
    Start();
    EXPECT_FALSE(F.Term.Logging);
    EXPECT_EQ(F.Term.LogFile, nullptr);
    // PendingCode reads the error without taking it, leaving it queued. Timer4Timer then shows it
    // as exactly one message containing the path.
    EXPECT_EQ(F.Errors.PendingCode(), 13);
    TMessageCatcher catcher;
    F.Timer4Timer();
    ASSERT_EQ(catcher.Messages.size(), 1u);
    EXPECT_NE(catcher.Messages[0].Text.find(path), std::string::npos) << "the error message names it";
}

// Logging onto a full disk: the failed write is reported once by the error
// reporter, naming the file and the system's reason.
TEST_F(LogCommand, FullDiskIsReportedOnceWithTheFileAndTheReason)
{
    // /dev/full opens like any file, but writes to it fail with ENOSPC. It exists, so the
    // overwrite question is expected.
    Choose("/dev/full", true);
    Start();
    ASSERT_TRUE(F.Term.Logging);
    TMessageCatcher catcher;
    // Three rounds of receiving, ticking and running Timer4Timer still give a single message, and
    // logging is off afterwards.
    for (int i = 0; i < 3; ++i) {
        Rig.Receive("line\r\n");
        Rig.Tick();
        F.Timer4Timer();
    }
    EXPECT_FALSE(F.Term.Logging);
    ASSERT_EQ(catcher.Messages.size(), 1u);
    EXPECT_EQ(catcher.Messages[0].Caption, "Kolvane - Error");
    EXPECT_EQ(catcher.Messages[0].Icon, QMessageBox::Warning);
    const std::string& text = catcher.Messages[0].Text;
    EXPECT_NE(text.find("/dev/full"), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(ENOSPC)), std::string::npos) << text;
}

TEST_F(LogCommand, CancelChangesNothing)
{
    // Rejecting the save dialog chooses no name, so logging stays off and DialogOpen is false
    // again.
    TModalDriver driver({[](QWidget* W) { qobject_cast<QDialog*>(W)->reject(); }});
    F.MenuItem2AClick(F.MenuItem2A);
    EXPECT_FALSE(F.Term.Logging);
    EXPECT_FALSE(F.LoopSnapshot().DialogOpen);
    // No name was chosen: Alt+L has no log to append to.
    Rig.PressKey(Qt::Key_L, Qt::AltModifier);
    EXPECT_FALSE(F.Term.Logging);
    EXPECT_EQ(F.Errors.Take().ErrCode, 0);
}

TEST_F(LogCommand, StopIgnoresAFailingFlush)
{
    // The log is opened directly on /dev/full, so the flush on stop fails. The stop must still
    // close the file and post code 0.
    F.Term.LogFile = std::fopen("/dev/full", "wb");
    ASSERT_NE(F.Term.LogFile, nullptr);
    F.Term.Logging = true;
    F.Term.ShowText("abc");
    F.MenuItem2BClick(F.MenuItem2B);
    EXPECT_FALSE(F.Term.Logging);
    EXPECT_EQ(F.Term.LogFile, nullptr);
    EXPECT_EQ(F.Errors.Take().ErrCode, 0);
}

// --- select and copy

TEST_F(MenuCommands, SelectAndCopyViewShowsTheScreen)
{
    F.MenuItem3Click(F.MenuItem3);
    // A blank screen gives 24 empty rows, which become 23 newlines.
    EXPECT_EQ(F.Memo1->toPlainText().toStdString(), std::string(23, '\n'));
    // Trailing spaces of a row are dropped ("AB"). The second text fills row 2 to column 80
    // exactly, so the view reads "AB", the full row, and 22 newlines.
    F.Term.ShowText("AB     \r\n");
    F.Term.ShowText(std::string(79, '-') + "Z");
    F.MenuItem3Click(F.MenuItem3);
    EXPECT_EQ(F.Memo1->toPlainText().toStdString(), "AB\n" + std::string(79, '-') + "Z" + std::string(22, '\n'));
    EXPECT_TRUE(F.Memo1->isVisibleTo(&F));
    EXPECT_TRUE(F.Memo1->isEnabled());
    // The view covers exactly 80x24 cells, in the cursor's font family, non-bold, black on silver
    // 0xC0C0C0.
    EXPECT_EQ(F.Memo1->size(), QSize(F.Term.CellW * 80, F.Term.CellH * 24));
    EXPECT_FALSE(F.Memo1->font().bold());
    EXPECT_EQ(F.Memo1->font().family(), F.VTcursor->font().family());
    EXPECT_EQ(F.Memo1->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(F.Memo1->palette().color(QPalette::Text), QColor(Qt::black));
    // A right click offers the view's own menu, not the command menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), F.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&F, &click);
    EXPECT_FALSE(F.PopupMenu1->isVisible());
    QTest::keyClick(&F, Qt::Key_Return); // the view closes
    QApplication::sendEvent(&F, &click);
    EXPECT_TRUE(F.PopupMenu1->isVisible());
    F.PopupMenu1->hide();
}

// The box around the dark pixels of Image inside Area (text is black on
// silver there).
QRect InkBox(const QImage& Image, const QRect& Area)
{
    // Starts as a null QRect, so the result is empty when no pixel in Area has a grey level below
    // 0x60. Area is clipped to the image first, so pixel() never reads outside it.
    QRect box;
    const QRect r = Area.intersected(Image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(Image.pixel(x, y)) < 0x60)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(MenuCommands, SelectAndCopyViewShowsEveryRowOnItsCellsWithoutScrollBars)
{
    // Rows 1 to 23 half full, row 24 full to column 80.
    for (int r = 1; r < 24; ++r)
        F.Term.ShowText(std::string(40, '#') + "\r\n");
    // Row 24 gets 80 characters and no line end, so nothing scrolls.
    F.Term.ShowText(std::string(80, '#'));
    F.show();
    F.MenuItem3Click(F.MenuItem3);
    const QImage shot = F.Memo1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int w = F.Term.CellW, h = F.Term.CellH;
    ASSERT_EQ(shot.size(), QSize(80 * w, 24 * h));

    // Each character stands on its own cell, as on the screen beneath: the
    // same ink in every cell of every row, row 24 whole.
    const QRect first = InkBox(shot, QRect(0, 0, w, h));
    ASSERT_FALSE(first.isEmpty());
    for (int r = 1; r <= 24; ++r)
        for (int col = 1; col <= (r == 24 ? 80 : 40); ++col)
            ASSERT_EQ(InkBox(shot, QRect((col - 1) * w, (r - 1) * h, w, h)), first.translated((col - 1) * w, (r - 1) * h))
                << "row " << r << " col " << col;
    // Beside the half rows nothing but the view's silver: no scroll bar.
    const QRect beside(41 * w, 0, 39 * w, 23 * h);
    for (int y = beside.top(); y <= beside.bottom(); ++y)
        for (int x = beside.left(); x <= beside.right(); ++x)
            ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFFu, 0xC0C0C0u) << "at " << x << "," << y;
}

// --- screen font

// Point sizes of the screen font's family, by the width of "#".
QFont FontWithHashWidth(const QFont& Base, const std::function<bool(int Width, int Height)>& Wanted)
{
    // Tries point sizes 4 to 96 in order and returns the first whose "#" advance and line height
    // satisfy Wanted. It returns a default-constructed QFont when none does.
    for (int points = 4; points <= 96; ++points) {
        QFont font = Base;
        font.setPointSize(points);
        const QFontMetrics m(font);
        if (Wanted(m.horizontalAdvance(QLatin1Char('#')), m.height()))
            return font;
    }
    return {};
}

class FontCommand : public MenuCommands {
protected:
    void Choose(const QFont& Font)
    {
        // Checks the font dialog's title, its non-native option and that DialogOpen is set while
        // it is up, then accepts it with Font.
        TModalDriver driver({[&](QWidget* W) {
            auto* dialog = qobject_cast<QFontDialog*>(W);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Select Screen Font");
            EXPECT_TRUE(dialog->testOption(QFontDialog::DontUseNativeDialog));
            EXPECT_TRUE(F.LoopSnapshot().DialogOpen);
            dialog->setCurrentFont(Font);
            dialog->accept();
        }});
        F.MenuItem5Click(F.MenuItem5);
    }
    struct TBefore {
        QSize Window;
        int32_t CellW;
        int32_t CellH;
        QFont Font;
        QSize Image1;
    };
    // Records the window size, cell size, cursor font and layer image size, so that
    // ExpectUnchanged can check that a refused or cancelled choice kept every one of them.
    TBefore Before() const
    {
        return {F.size(), F.Term.CellW, F.Term.CellH, F.VTcursor->font(), F.Term.Image1.size()};
    }
    void ExpectUnchanged(const TBefore& B) const
    {
        EXPECT_EQ(F.size(), B.Window);
        EXPECT_EQ(F.Term.CellW, B.CellW);
        EXPECT_EQ(F.Term.CellH, B.CellH);
        EXPECT_EQ(F.VTcursor->font(), B.Font);
        EXPECT_EQ(F.VTcursor->size(), QSize(B.CellW, B.CellH));
        EXPECT_EQ(F.Term.Image1.size(), B.Image1);
    }
};

// Each character of the select-and-copy view advances exactly one cell, so
// the view lies on the screen it shows: the end of every column is that
// many cells from the left, with the designed font and with another size
// chosen in the font command.
TEST_F(FontCommand, TheSelectViewAdvancesOneCellPerCharacter)
{
    const QRect work = F.screen()->availableGeometry();
    const int statusAndFrame = F.height() - F.Term.Image1.height();
    // The other size must be at least 8 wide and differ from the current cell width. Its 80
    // columns plus 4 must fit the work area's width, and its 24 rows plus the status and frame
    // must fit its height.
    const QFont other = FontWithHashWidth(F.VTcursor->font(), [&](int W, int H) {
        return W >= 8 && W != F.Term.CellW && 80 * W + 4 <= work.width() && statusAndFrame + 24 * H <= work.height();
    });
    ASSERT_GT(other.pointSize(), 0) << "no other size of the screen font fits the offscreen screen";
    std::string row;
    for (int col = 0; col < 80; ++col)
        row += " #il.Wm0"[col % 8];
    for (const bool chosen : {false, true}) {
        if (chosen) {
            Choose(other);
            ASSERT_EQ(F.Errors.Take().ErrCode, 0);
        }
        const int w = F.Term.CellW;
        SCOPED_TRACE("cell width " + std::to_string(w));
        // ESC [ H puts the cursor home before the row is fed, so both passes overwrite row 1 from
        // its first column.
        for (char c : "\x1b[H" + row)
            F.Term.Feed(static_cast<uint8_t>(c));
        F.MenuItem3Click(F.MenuItem3);
        QTextCursor cursor(F.Memo1->document());
        for (int col = 0; col <= 80; ++col) {
            // Position col is the end of column col on the first line. Its x must be exactly col
            // cells, from 0 up to 80.
            cursor.setPosition(col);
            EXPECT_EQ(F.Memo1->cursorRect(cursor).x(), col * w) << "end of column " << col;
        }
    }
}

TEST_F(FontCommand, TooNarrowPostsFourteen)
{
    // Looks for a size whose "#" is 7 pixels wide; the test is skipped if the family has none.
    const QFont narrow = FontWithHashWidth(F.VTcursor->font(), [](int W, int) { return W == 7; });
    if (narrow.pointSize() <= 0)
        GTEST_SKIP() << "no size of the screen font has a 7-pixel \"#\"";
    const TBefore before = Before();
    F.Term.ShowText("kept");
    Choose(narrow);
    const TErrorReport report = F.Errors.Take();
    EXPECT_EQ(report.ErrCode, 14);
    // A refused narrow font posts 14 with all four data values zero. The screen text "kept"
    // survives.
    EXPECT_EQ(report.ErrData, (std::array<int32_t, 4>{}));
    ExpectUnchanged(before);
    EXPECT_EQ(Rig.Row(1), "kept");
}

TEST_F(FontCommand, TooLargePostsFifteenWithNeedAndHave)
{
    const QRect work = F.screen()->availableGeometry();
    const int frameX = F.geometry().x() - F.frameGeometry().x();
    const int frameY = F.geometry().y() - F.frameGeometry().y();
    // Picks the first size whose 80 cells are wider than the work area.
    const QFont huge = FontWithHashWidth(F.VTcursor->font(), [&](int W, int) { return W * 80 > work.width(); });
    ASSERT_GT(huge.pointSize(), 0);
    const QFontMetrics m(huge);
    const int cellW = m.horizontalAdvance(QLatin1Char('#'));
    const int cellH = m.height();
    const TBefore before = Before();
    Choose(huge);
    const TErrorReport report = F.Errors.Take();
    EXPECT_EQ(report.ErrCode, 15);
    // The data is the window size needed and the size available. For example, an 804-wide window
    // with an 800-wide image and a 25-pixel cell needs 804-800+2000=2004. The width available is
    // the work width minus twice the left frame, and the height available is the work height minus
    // the left and top frame widths.
    EXPECT_EQ(report.ErrData,
              (std::array<int32_t, 4>{before.Window.width() - before.Image1.width() + cellW * 80,
                                      before.Window.height() - before.Image1.height() + cellH * 24,
                                      work.width() - 2 * frameX, work.height() - frameX - frameY}));
    ExpectUnchanged(before);
}

TEST_F(FontCommand, SuccessResizesAndKeepsLogPasteAndTimers)
{
    const QRect work = F.screen()->availableGeometry();
    const int statusAndFrame = F.height() - F.Term.Image1.height();
    const QFont chosen = FontWithHashWidth(F.VTcursor->font(), [&](int W, int H) {
        return W >= 8 && W != F.Term.CellW && 80 * W + 4 <= work.width() && statusAndFrame + 24 * H <= work.height();
    });
    if (chosen.pointSize() <= 0)
        GTEST_SKIP() << "no other size of the screen font fits the offscreen screen";
    const QFontMetrics m(chosen);
    const int cellW = m.horizontalAdvance(QLatin1Char('#'));
    const int cellH = m.height();

    const std::string log = Rig.Folder + "font.log";
    F.Term.LogFile = std::fopen(log.c_str(), "wb");
    F.Term.Logging = true;
    // A paste of 6 bytes stopped at position 2, plus an open log, must both survive the font
    // change unchanged.
    F.PasteState.Buf = "queued";
    F.PasteState.Len = 6;
    F.PasteState.Pos = 2;
    F.Term.ShowText("some text\r\nmore");
    F.move(40, 30);
    const QPoint at = F.pos();

    QFont bold = chosen;
    bold.setBold(true);
    bold.setItalic(true);
    // Bold and italic are chosen, but the cell size comes from the plain font's metrics, and the
    // applied fonts are plain.
    Choose(bold);

    EXPECT_EQ(F.Errors.Take().ErrCode, 0);
    EXPECT_EQ(F.Term.CellW, cellW);
    EXPECT_EQ(F.Term.CellH, cellH);
    EXPECT_EQ(F.Term.Image1.size(), QSize(80 * cellW, 24 * cellH));
    EXPECT_EQ(F.Term.Image2.size(), QSize(80 * cellW, 24 * cellH));
    // Width is 80 cells plus 4, and height keeps the same status and frame part. Equal minimum and
    // maximum sizes pin the window to that size.
    EXPECT_EQ(F.size(), QSize(80 * cellW + 4, statusAndFrame + 24 * cellH));
    EXPECT_EQ(F.minimumSize(), F.maximumSize());
    EXPECT_EQ(F.pos(), at);
    EXPECT_FALSE(F.VTcursor->font().bold());
    EXPECT_FALSE(F.VTcursor->font().italic());
    EXPECT_FALSE(F.Term.ScreenFont.bold());
    EXPECT_EQ(F.VTcursor->size(), QSize(cellW, cellH));
    // The screen is cleared and the cursor sent home, because the layer images are rebuilt at the
    // new size.
    EXPECT_EQ(Rig.Row(1), "");
    EXPECT_EQ(Rig.Row(2), "");
    EXPECT_EQ(F.Term.Cursor.CurCol, 1);
    EXPECT_EQ(F.Term.Cursor.CurRow, 1);
    EXPECT_TRUE(F.Term.Logging);
    EXPECT_EQ(F.PasteState.Pos, 2);
    // Ends the log and the paste here, so neither is left running when the fixture is destroyed.
    F.Term.StopLogging();
    Rig.EndPaste();

    // The timers run on as they ran: the main loop's, started by the first
    // activation, runs again; the transfer timer, stopped as it had nothing
    // to pace, stays stopped.
    Rig.SetActive(true);
    F.Timer3Timer();
    ASSERT_TRUE(F.Timer1->isActive());
    ASSERT_FALSE(F.Timer3->isActive());
    Choose(chosen);
    EXPECT_EQ(F.Errors.Take().ErrCode, 0);
    EXPECT_TRUE(F.Timer1->isActive());
    EXPECT_FALSE(F.Timer3->isActive()) << "a stopped timer stays stopped";
}

// The window grows from its top-left corner; one that then reaches past the
// work area is moved back inside it, as little as that needs.
TEST_F(FontCommand, AGrownWindowStaysInsideTheWorkArea)
{
    const QRect work = F.screen()->availableGeometry();
    const int statusAndFrame = F.height() - F.Term.Image1.height();
    // Leaves 4 more pixels in each direction than the other font tests, so two sizes can fit with
    // room to grow.
    auto fits = [&](int W, int H) { return W >= 8 && 80 * W + 8 <= work.width() && statusAndFrame + 24 * H + 4 <= work.height(); };
    // A small font first, then a larger one that still fits the screen.
    const QFont small = FontWithHashWidth(F.VTcursor->font(), fits);
    const QFontMetrics sm(small);
    // The larger font must be strictly wider and strictly taller than the small one, so the window
    // grows on both axes.
    const QFont larger = FontWithHashWidth(F.VTcursor->font(), [&](int W, int H) {
        return fits(W, H) && W > sm.horizontalAdvance(QLatin1Char('#')) && H > sm.height();
    });
    if (small.pointSize() <= 0 || larger.pointSize() <= 0)
        GTEST_SKIP() << "no two sizes of the screen font fit the offscreen screen";
    F.show();
    Choose(small);
    ASSERT_EQ(F.Errors.Take().ErrCode, 0);
    // Against the work area's bottom right corner: any growth reaches past it.
    F.move(work.right() + 1 - F.frameGeometry().width(), work.bottom() + 1 - F.frameGeometry().height());
    ASSERT_TRUE(work.contains(F.frameGeometry()));
    const QSize before = F.size();
    Choose(larger);
    ASSERT_EQ(F.Errors.Take().ErrCode, 0);
    ASSERT_GT(F.width(), before.width());
    ASSERT_GT(F.height(), before.height());
    EXPECT_TRUE(work.contains(F.frameGeometry()))
        << F.frameGeometry().x() << "," << F.frameGeometry().y() << " " << F.frameGeometry().width() << "x"
        << F.frameGeometry().height() << " in " << work.width() << "x" << work.height();
    // The window was moved back by exactly its growth, ending on the same corner.
    EXPECT_EQ(F.frameGeometry().bottomRight(), work.bottomRight());
    F.hide();
}

TEST_F(FontCommand, CancelChangesNothing)
{
    const TBefore before = Before();
    // Rejecting the font dialog keeps every recorded value and clears DialogOpen.
    TModalDriver driver({[](QWidget* W) { qobject_cast<QDialog*>(W)->reject(); }});
    F.MenuItem5Click(F.MenuItem5);
    ExpectUnchanged(before);
    EXPECT_FALSE(F.LoopSnapshot().DialogOpen);
}

// --- colours, clears, diagnostics, exit

QColor FramePen(TForm1& F)
{
    // Reads the frame's pen colour from pixel (1,1) of a grab of Shape1.
    return F.Shape1->grab().toImage().pixelColor(1, 1);
}

TEST_F(MenuCommands, FontColourAndSwap)
{
    // Swapping makes palette entry 0 white and entry 15 black, and turns the frame pen white.
    F.MenuItem6H->trigger();
    EXPECT_TRUE(F.Settings->SwapBlackWhite);
    EXPECT_TRUE(F.MenuItem6H->isChecked());
    EXPECT_EQ(F.Term.Palette[0], 0xFFFFFF);
    EXPECT_EQ(F.Term.Palette[15], 0x000000);
    EXPECT_EQ(FramePen(F), QColor(Qt::white));
    // Triggering the swap item again leaves the swap on, and DefaultFg stays 7.
    F.MenuItem6H->trigger();
    EXPECT_TRUE(F.Settings->SwapBlackWhite);
    EXPECT_EQ(F.Term.Palette[0], 0xFFFFFF);
    EXPECT_EQ(F.Term.DefaultFg, 7);

    // Choosing a colour clears the swap and restores DefaultPalette. It sets both the default and
    // the current foreground to 1 and unchecks the swap item.
    F.MenuItem6A->trigger();
    EXPECT_FALSE(F.Settings->SwapBlackWhite);
    EXPECT_TRUE(F.MenuItem6A->isChecked());
    EXPECT_FALSE(F.MenuItem6H->isChecked());
    EXPECT_EQ(F.Term.Palette, DefaultPalette);
    EXPECT_EQ(F.Term.DefaultFg, 1);
    EXPECT_EQ(F.Term.Attr.FgIndex, 1);
    EXPECT_EQ(FramePen(F), QColor(Qt::black));

    // An action from another submenu changes neither the colour nor the marks.
    F.MenuItem6MultiClick(F.MenuItem7B); // not one of its items
    EXPECT_EQ(F.Term.DefaultFg, 1);
    EXPECT_TRUE(F.MenuItem6A->isChecked());
}

TEST_F(MenuCommands, DimmableTextAndDiagnostics)
{
    struct TCase {
        QAction* Item;
        int32_t Dim;
        int32_t Diag;
    };
    // MenuItem7A..7C set DimMode 0..2 and MenuItem10A..10C set DiagMode 0..2. Each setting stays
    // while the other group changes, which shows the two are kept apart.
    const TCase cases[] = {
        {F.MenuItem7C, 2, 0}, {F.MenuItem7B, 1, 0}, {F.MenuItem10B, 1, 1},
        {F.MenuItem10C, 1, 2}, {F.MenuItem10A, 1, 0}, {F.MenuItem7A, 0, 0},
    };
    for (const TCase& c : cases) {
        c.Item->trigger();
        EXPECT_TRUE(c.Item->isChecked()) << c.Item->text().toStdString();
        EXPECT_EQ(F.Term.DimMode, c.Dim) << c.Item->text().toStdString();
        EXPECT_EQ(F.Link.DiagMode.load(), c.Diag) << c.Item->text().toStdString();
    }
}

TEST_F(MenuCommands, TheFourClears)
{
    F.Term.ShowText("text\r\nmore");
    F.Term.Gfx.Visible = true;
    F.Term.Image2.fill(Qt::red);
    // Six bytes are left unread in the ring, so the clears can be told apart by what each one
    // leaves.
    Rig.Receive("unread");

    // Hides the graphics layer and blackens Image2, whose low 24 bits become 0, but keeps the
    // text.
    F.MenuItem9A->trigger();
    EXPECT_FALSE(F.Term.Gfx.Visible);
    EXPECT_EQ(F.Term.Image2.pixel(5, 5) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Rig.Row(1), "text");

    // Clears the text but keeps the cursor after "more", at row 2 column 5, and keeps the ring's 6
    // bytes.
    F.MenuItem9B->trigger();
    EXPECT_EQ(Rig.Row(1), "");
    EXPECT_EQ(Rig.Row(2), "");
    EXPECT_EQ(F.Term.Cursor.CurRow, 2) << "the cursor stays";
    EXPECT_EQ(F.Term.Cursor.CurCol, 5);
    EXPECT_EQ(F.Link.RxRing.Waiting(), 6);

    F.MenuItem9C->trigger();
    EXPECT_EQ(F.Link.RxRing.Waiting(), 0);

    F.Term.Logging = true; // the full reset stops logging
    F.Term.Attr.FgIndex = 2;
    F.Term.Cursor.ScrollTop = 5;
    // The full reset stops logging and restores the default foreground and scroll top. It also
    // sends the cursor home.
    F.MenuItem9D->trigger();
    EXPECT_FALSE(F.Term.Logging);
    EXPECT_EQ(F.Term.Attr.FgIndex, F.Term.DefaultFg);
    EXPECT_EQ(F.Term.Cursor.ScrollTop, 1);
    EXPECT_EQ(F.Term.Cursor.CurRow, 1);
    EXPECT_EQ(F.Term.Cursor.CurCol, 1);
}

TEST_F(MenuCommands, PaletteEditorRoundTripsTheSwap)
{
    F.MenuItem6H->trigger(); // palette in use: entry 0 is $FFFFFF
    bool openWhileUp = false;
    {
        TModalDriver driver({[&](QWidget* W) {
            auto* editor = qobject_cast<TForm2*>(W);
            ASSERT_NE(editor, nullptr);
            openWhileUp = F.LoopSnapshot().DialogOpen;
            // With the swap on, the editor shows entry 0 black and entry 15 white. Saving without
            // changes swaps them back, so the palette in use keeps white at 0.
            EXPECT_EQ(editor->SwatchColor(0), 0x000000);
            EXPECT_EQ(editor->SwatchColor(15), 0xFFFFFF);
            editor->Button3->click();
        }});
        F.MenuItem8->trigger();
    }
    EXPECT_TRUE(openWhileUp);
    EXPECT_FALSE(F.LoopSnapshot().DialogOpen);
    EXPECT_EQ(F.Term.Palette[0], 0xFFFFFF);
    EXPECT_EQ(F.Term.Palette[15], 0x000000);
    EXPECT_EQ(FramePen(F), QColor(Qt::white));

    // A changed swatch reaches the palette on Save, not on Cancel.
    for (const bool save : {false, true}) {
        TModalDriver driver({[&](QWidget* W) {
            auto* editor = qobject_cast<TForm2*>(W);
            ASSERT_NE(editor, nullptr);
            // PALnClick selects swatch 3 and SpinEdit1 edits it. Button4 cancels, leaving entry 3
            // at 0x008080; Button3 saves the edited value.
            editor->PALnClick(editor->SwatchLabels[3]);
            editor->SpinEdit1->setValue(1);
            (save ? editor->Button3 : editor->Button4)->click();
        }});
        F.MenuItem8Click(F.MenuItem8);
        EXPECT_EQ(F.Term.Palette[3], save ? 0x008001 : 0x008080);
    }
}

TEST_F(MenuCommands, ExitClosesTheWindowAndSavesTheConfiguration)
{
    F.show();
    // Waits until the window is really shown, so the exit command's hiding is what the next check
    // sees.
    ASSERT_TRUE(ProcessUntil([&] { return F.isVisible(); }));
    F.MenuItem11->trigger();
    EXPECT_FALSE(F.isVisible());
    // Exiting writes the config to Rig.ConfigPath.
    EXPECT_TRUE(std::filesystem::exists(Rig.ConfigPath));
}

} // namespace
