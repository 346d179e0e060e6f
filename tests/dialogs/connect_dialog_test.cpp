/*
 * Drives the connect dialog (TForm3) over a fake tty tree, a fake clock and a fake environment,
 * checking which port, rate and line format it preselects, how its boxes and format menu change
 * the shared TPortSettings, and when OK accepts or cancels. The ConnectWait fixture covers
 * Ctrl+OK, where the dialog polls the port's device file until it vanishes and returns or a
 * deadline passes, logging caption and colour at each poll. The fake clock moves only when
 * something sleeps on it, so the elapsed times are exact.
 */
#include "dialogs/connect_dialog.h"
#include "dialogs/fake_connect_env.h"
#include "dialogs/fake_tty_tree.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class ConnectDialog : public ::testing::Test {
protected:
    // Every test starts with three ftdi_sio ports and remembered settings of ttyUSB2, 115200 baud
    // and 7-E-2, so a preselection shows as a move away from the first entry.
    ConnectDialog()
    {
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB2"})
            Tree.AddPort(name, "ftdi_sio");
        Settings.Port = Tree.DevPath("ttyUSB2");
        Settings.Baud = 115200;
        Settings.Format = "7-E-2";
    }

    TForm3& Open()
    {
        // Each call replaces the dialog; it writes back into Settings, which the tests read after
        // a close or a menu action.
        Dialog = std::make_unique<TForm3>(Settings, Env);
        return *Dialog;
    }

    // Label3 shows the line format text, and during a wait the countdown.
    std::string Caption() const { return Dialog->Label3->text().toStdString(); }
    std::string Port() const { return Dialog->ComboBox1->currentText().toStdString(); }
    std::string Baud() const { return Dialog->ComboBox2->currentText().toStdString(); }

    TFakeTtyTree Tree;
    TFakeClock Clock;
    TFakeConnectEnv Env{Tree, Clock};
    TPortSettings Settings;
    std::unique_ptr<TForm3> Dialog;
};

TEST_F(ConnectDialog, PreselectsTheRememberedPortAndRate)
{
    TForm3& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), "Connect . . .");
    EXPECT_EQ(dlg.ComboBox1->count(), 3);
    EXPECT_EQ(Port(), Tree.DevPath("ttyUSB2"));
    EXPECT_EQ(Baud(), "115200");
    EXPECT_EQ(dlg.ComboBox2->count(), 19);
    EXPECT_EQ(Caption(), "7-E-2");
    EXPECT_EQ(Settings.Format, "7-E-2");
    // A right click on either box offers no commands.
    for (QComboBox* box : {dlg.ComboBox1, dlg.ComboBox2}) {
        EXPECT_EQ(box->contextMenuPolicy(), Qt::PreventContextMenu);
        EXPECT_EQ(box->lineEdit()->contextMenuPolicy(), Qt::PreventContextMenu);
    }
}

TEST_F(ConnectDialog, MissingPortOrRateFallsBack)
{
    struct TCase {
        std::string Port;
        int32_t Baud;
        const char* ShownBaud;
    };
    // When the remembered port is absent, the first port ttyUSB0 is chosen and the format falls
    // back to 8-N-1 in both caption and settings; a rate not in the list (0, 12345) shows 38400,
    // while 50 is listed and kept.
    const TCase cases[] = {
        {"", 0, "38400"},
        {"/dev/ttyUSB7", 12345, "38400"},
        {"/dev/ttyUSB7", 50, "50"},
    };
    for (const TCase& c : cases) {
        Settings.Port = c.Port;
        Settings.Baud = c.Baud;
        Settings.Format = "7-E-2";
        Open();
        EXPECT_EQ(Port(), Tree.DevPath("ttyUSB0")) << c.Port;
        EXPECT_EQ(Caption(), "8-N-1");
        EXPECT_EQ(Settings.Format, "8-N-1");
        EXPECT_EQ(Baud(), c.ShownBaud) << c.Baud;
    }
}

TEST_F(ConnectDialog, FormatMenuChangesOneFieldAtATime)
{
    // From 8-N-1 each item changes one field in turn: parity odd, stop bits 2, data bits 7, parity
    // even, and the last item restores 8-N-1, with Settings and caption following at once.
    Settings.Format = "8-N-1";
    TForm3& dlg = Open();
    EXPECT_FALSE(dlg.MenuItem1A->isVisible());
    EXPECT_FALSE(dlg.MenuItem1B->isVisible());
    EXPECT_TRUE(dlg.MenuItem1C->isVisible());
    struct TStep {
        QAction* Item;
        const char* Format;
    };
    const TStep steps[] = {
        {dlg.MenuItem2B, "8-O-1"}, {dlg.MenuItem3B, "8-O-2"}, {dlg.MenuItem1C, "7-O-2"},
        {dlg.MenuItem2C, "7-E-2"}, {dlg.MenuItem4, "8-N-1"},
    };
    for (const TStep& step : steps) {
        step.Item->trigger();
        EXPECT_EQ(Settings.Format, step.Format);
        EXPECT_EQ(Caption(), step.Format);
    }
    dlg.MenuItemClick(&dlg); // no item of the menu: nothing changes
    EXPECT_EQ(Settings.Format, "8-N-1");
}

TEST_F(ConnectDialog, UnofferedFormatComesBackUnchanged)
{
    // 5-E-2 is not among the menu's formats, yet it is shown and OK returns it unchanged.
    Settings.Format = "5-E-2";
    TForm3& dlg = Open();
    EXPECT_EQ(Caption(), "5-E-2");
    dlg.Button2->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Settings.Format, "5-E-2");
    EXPECT_EQ(Settings.Port, Tree.DevPath("ttyUSB2"));
    EXPECT_EQ(Settings.Baud, 115200);
}

TEST_F(ConnectDialog, BoxesRefuseTypingButStepAndConfirm)
{
    TForm3& dlg = Open();
    // -1 is a sentinel, so any close caused by a key shows up as a change of result.
    dlg.setResult(-1);
    // Typed characters are ignored by the rate box, its line edit, and the port box, whose line
    // edit is read-only.
    QTest::keyClicks(dlg.ComboBox2, "9x");
    QTest::keyClicks(dlg.ComboBox2->lineEdit(), "9x");
    QTest::keyClicks(dlg.ComboBox1, "abc");
    EXPECT_EQ(Baud(), "115200");
    EXPECT_EQ(Port(), Tree.DevPath("ttyUSB2"));
    EXPECT_TRUE(dlg.ComboBox1->lineEdit()->isReadOnly());

    // Arrow keys still step: Down moves the rate from 115200 to 230400, Up moves the port back to
    // ttyUSB1, and neither closes the dialog.
    QTest::keyClick(dlg.ComboBox2, Qt::Key_Down);
    EXPECT_EQ(Baud(), "230400");
    QTest::keyClick(dlg.ComboBox1, Qt::Key_Up);
    EXPECT_EQ(Port(), Tree.DevPath("ttyUSB1"));
    EXPECT_EQ(dlg.result(), -1);

    // Return in the non-editable port box confirms, storing the stepped port and rate.
    QTest::keyClick(dlg.ComboBox1, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Settings.Port, Tree.DevPath("ttyUSB1"));
    EXPECT_EQ(Settings.Baud, 230400);
}

TEST_F(ConnectDialog, EditTickedLetsThePortPathBeTyped)
{
    TForm3& dlg = Open();
    dlg.setResult(-1);
    // Ticking the box makes the port line edit writable; Return there only ends the entry, the
    // rate box still refuses typing, and its Enter confirms, storing the path with its blanks
    // trimmed.
    dlg.CheckBox1->setChecked(true);
    EXPECT_FALSE(dlg.ComboBox1->lineEdit()->isReadOnly());
    dlg.ComboBox1->lineEdit()->clear();
    QTest::keyClicks(dlg.ComboBox1, "  /dev/ttyUSB0 ");
    EXPECT_EQ(Port(), "  /dev/ttyUSB0 ");
    QTest::keyClick(dlg.ComboBox1, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), -1) << "Enter in the port box only ends the typing";
    EXPECT_EQ(dlg.ComboBox1->count(), 3) << "nothing typed is added to the list";

    QTest::keyClicks(dlg.ComboBox2, "1");
    EXPECT_EQ(Baud(), "115200");
    QTest::keyClick(dlg.ComboBox2, Qt::Key_Enter);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Settings.Port, "/dev/ttyUSB0");
}

// A typed path is taken as typed: the box completes nothing from its list.
TEST_F(ConnectDialog, TypedPortPathIsNotCompletedFromTheList)
{
    TForm3& dlg = Open();
    // Shown, active and focused, so that any completion would get its chance; the typed common
    // prefix of the three port paths must stay as typed and be stored on OK.
    dlg.show();
    dlg.activateWindow();
    dlg.ComboBox1->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.CheckBox1->setChecked(true);
    dlg.ComboBox1->lineEdit()->clear();
    const std::string typed = Tree.DevPath("ttyUSB");
    QTest::keyClicks(dlg.ComboBox1, QString::fromStdString(typed));
    EXPECT_EQ(Port(), typed);
    dlg.Button2Click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Settings.Port, typed);
}

// No port, or only ports the user may not open: the placeholder shows and
// OK cancels.
TEST_F(ConnectDialog, NoPortsTurnsOkIntoCancel)
{
    // An empty tree, and a tree whose only port is denied, each leave a placeholder entry
    // selected; OK then rejects and the remembered port and rate stay.
    for (const bool denied : {false, true}) {
        SCOPED_TRACE(denied ? "ports denied" : "no ports");
        TFakeTtyTree tree;
        if (denied) {
            tree.AddPort("ttyS0", "serial8250");
            tree.Denied = {tree.DevPath("ttyS0")};
        }
        TFakeConnectEnv env(tree, Clock);
        Settings.Port = "/dev/ttyUSB5";
        Settings.Baud = 9600;
        TForm3 dlg(Settings, env);
        EXPECT_EQ(dlg.ComboBox1->currentText().toStdString(), denied ? NoAccessEntry("root") : NoPortsEntry);
        dlg.Button2->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(Settings.Port, "/dev/ttyUSB5");
        EXPECT_EQ(Settings.Baud, 9600);
    }
}

TEST_F(ConnectDialog, CancelLeavesPortAndRate)
{
    TForm3& dlg = Open();
    // The switch to odd parity sticks even though Cancel discards the stepped rate.
    dlg.MenuItem2B->trigger();
    QTest::keyClick(dlg.ComboBox2, Qt::Key_Down);
    dlg.Button1->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(Settings.Port, Tree.DevPath("ttyUSB2"));
    EXPECT_EQ(Settings.Baud, 115200);
    EXPECT_EQ(Settings.Format, "7-O-2") << "the format menu acts at once";
}

TEST_F(ConnectDialog, DropDownRescans)
{
    TForm3& dlg = Open();
    // ComboBox1DropDown rescans; the new ttyACM0 is listed first and the selection stays on
    // ttyUSB2 by its path.
    Tree.AddPort("ttyACM0", "cdc_acm");
    dlg.ComboBox1DropDown();
    ASSERT_EQ(dlg.ComboBox1->count(), 4);
    EXPECT_EQ(dlg.ComboBox1->itemText(0).toStdString(), Tree.DevPath("ttyACM0"));
    EXPECT_EQ(Port(), Tree.DevPath("ttyUSB2"));

    // Removing the selected port's tty entry and opening the popup rescans again, leaving three
    // entries with the first, ttyACM0, selected.
    Tree.RemoveTty("ttyUSB2");
    dlg.show();
    dlg.ComboBox1->showPopup(); // the box's own drop-down rescans
    dlg.ComboBox1->hidePopup();
    EXPECT_EQ(dlg.ComboBox1->count(), 3);
    EXPECT_EQ(Port(), Tree.DevPath("ttyACM0"));
}

// Ctrl+OK waits for the device to vanish and come back.
class ConnectWait : public ConnectDialog {
protected:
    struct TSeen {
        TTick At;
        std::string Caption;
        QColor Color;
    };
    // Called from the fake FileExists, so each poll logs the fake time, the caption and its colour
    // at that moment.
    void Record()
    {
        Seen.push_back({Clock.T, Caption(), Dialog->Label3->palette().color(QPalette::WindowText)});
    }
    std::vector<TSeen> Seen;
};

TEST_F(ConnectWait, DeviceThatGoesAndReturns)
{
    const TTick start = Clock.T;
    // The device file exists for the first 2000 ms, is gone until 5000 ms, then returns.
    Env.Exists = [&](const std::string& Path) {
        Record();
        EXPECT_EQ(Path, Tree.DevPath("ttyUSB2"));
        return Clock.T < start + 2000 || Clock.T >= start + 5000;
    };
    Env.Ctrl = true;
    TForm3& dlg = Open();
    dlg.Button2->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The wait ends at the first poll after the return, at most one 20 ms step past 5000, then
    // pauses 100 ms: the clock lands between 5100 and 5120.
    EXPECT_GE(Clock.T, start + 5000 + 100);
    EXPECT_LE(Clock.T, start + 5000 + 20 + 100);
    ASSERT_GE(Seen.size(), 2u);
    // Dark red while waiting and dark green once done; the second poll shows the countdown at
    // 9999ms, and both buttons stay disabled afterwards.
    EXPECT_EQ(Seen.front().Color, QColor(0x80, 0, 0));
    EXPECT_EQ(Seen.back().Color, QColor(0, 0x80, 0));
    EXPECT_EQ(Seen[1].Caption, "9999ms");
    EXPECT_TRUE(dlg.Button1->isEnabled() == false && dlg.Button2->isEnabled() == false);
    // Every turn sleeps briefly instead of spinning; the last sleep is the 100 ms pause.
    ASSERT_GE(Clock.Sleeps.size(), 2u);
    EXPECT_EQ(Clock.Sleeps.back(), 100);
    for (size_t i = 0; i + 1 < Clock.Sleeps.size(); ++i) {
        EXPECT_GE(Clock.Sleeps[i], 10);
        EXPECT_LE(Clock.Sleeps[i], 20);
    }
}

TEST_F(ConnectWait, DeviceThatStaysEndsAtTheDeadline)
{
    const TTick start = Clock.T;
    Env.Exists = [&](const std::string&) {
        Record();
        return true;
    };
    Env.Ctrl = true;
    TForm3& dlg = Open();
    dlg.Button2Click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // A device that never leaves ends the wait at the 9999 ms deadline plus the 100 ms pause.
    EXPECT_GE(Clock.T, start + 9999 + 100);
    EXPECT_LE(Clock.T, start + 9999 + 20 + 100);
    // The device never went, so only the check after the deadline sees green.
    ASSERT_GE(Seen.size(), 2u);
    for (size_t i = 0; i + 1 < Seen.size(); ++i)
        EXPECT_EQ(Seen[i].Color, QColor(0x80, 0, 0)) << i;
    // The countdown: four digits then "ms".
    EXPECT_EQ(Seen[1].Caption, "9999ms");
    EXPECT_EQ(Seen.back().Caption.size(), 6u);
    // The countdown is padded to four digits, so near the deadline it starts with "00".
    EXPECT_EQ(Caption().substr(0, 2), "00") << Caption();
}

TEST_F(ConnectWait, EmptyPortWaitsForItsReturnUntilTheDeadline)
{
    const TTick start = Clock.T;
    // The port text "   " is stored as an empty path, for which the fake reports no file; the wait
    // runs to its deadline, still accepts, and turns the caption green.
    Env.Exists = [&](const std::string& Path) { return !Path.empty(); };
    Env.Ctrl = true;
    TForm3& dlg = Open();
    dlg.CheckBox1->setChecked(true);
    dlg.ComboBox1->setEditText("   ");
    dlg.Button2Click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Settings.Port, "");
    EXPECT_GE(Clock.T, start + 9999 + 100);
    EXPECT_EQ(dlg.Label3->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
}

TEST_F(ConnectWait, SecondOkAndCloseDuringTheWaitAreIgnored)
{
    // depth and maxDepth show whether a second OK starts a wait nested inside a poll.
    int depth = 0;
    int maxDepth = 0;
    int calls = 0;
    Env.Exists = [&](const std::string&) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // On the third poll a Return, a second OK and a reject are sent into the running wait;
        // Waiting() is still true and none takes effect, so maxDepth stays 1 and the result is
        // Accepted.
        if (++calls == 3) {
            QTest::keyClick(Dialog->ComboBox2, Qt::Key_Return);
            Dialog->Button2Click();
            Dialog->reject();
            EXPECT_TRUE(Dialog->Waiting());
        }
        --depth;
        // The device exists for the first 500 ms after the fake clock's default start of 1000000,
        // and never again.
        return Clock.T < 1000000 + 500;
    };
    Env.Ctrl = true;
    TForm3& dlg = Open();
    dlg.Button2Click();
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.Waiting());
}

// The program ending (a quit signal handled in one of the wait's turns
// closes every window) ends the wait at once, without its closing pause:
// the dialog closes when asked and connects nothing.
TEST_F(ConnectWait, TheProgramsEndCutsTheWaitShort)
{
    const TTick start = Clock.T;
    Env.Exists = [&](const std::string&) {
        // 30 ms into the wait the program is flagged as ending and the dialog is closed; reject
        // must hide it at once.
        if (Clock.T >= start + 30 && !Env.Ending) {
            Env.Ending = true;
            Dialog->reject();
            EXPECT_FALSE(Dialog->isVisible()) << "the close was refused";
        }
        return true; // the device stays
    };
    Env.Ctrl = true;
    TForm3& dlg = Open();
    dlg.show();
    dlg.Button2Click();
    EXPECT_TRUE(Env.Ending);
    // The wait ends before its 100 ms pause could run, with result Rejected and Waiting() false.
    EXPECT_LT(Clock.T, start + 100) << "the wait ran on";
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.Waiting());
}

TEST_F(ConnectWait, NoCtrlNoWait)
{
    // Without Ctrl held, OK neither polls the device file nor sleeps, so the clock stays at its
    // start.
    Env.Exists = [&](const std::string&) {
        ADD_FAILURE() << "no wait expected";
        return false;
    };
    TForm3& dlg = Open();
    const TTick start = Clock.T;
    dlg.Button2Click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Clock.T, start);
}

} // namespace
