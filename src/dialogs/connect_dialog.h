#pragma once
// The connect dialog: serial port, baud rate and line format. It works on a
// TPortSettings record that the caller fills before creating the dialog and
// reads back after an accepted exec().

#include "common/port_settings.h"
#include "common/tick.h"

#include <QDialog>

#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

// What the dialog asks of the machine and the program. The defaults are the
// machine's own; the window adds the program's end, tests a fake machine.
class TConnectDialogEnv {
public:
    virtual ~TConnectDialogEnv() = default;
    // Replaces List with the serial ports for the port box (ListSerialPorts).
    virtual void ListPorts(std::vector<std::string>& List) const;
    // The clock of the Ctrl wait.
    virtual const TClock& Clock() const;
    // Whether something exists at Path, links followed (stat()).
    virtual bool FileExists(const std::string& Path) const;
    // Whether Ctrl is held now, by the keyboard's state.
    virtual bool CtrlHeld() const;
    // True once the program is shutting down (a quit signal): the Ctrl wait
    // ends at once and the dialog closes when asked. The default: never.
    virtual bool ProgramEnding() const;

    // The machine's, for the program's whole run.
    static const TConnectDialogEnv& Real();
};

class TForm3 : public QDialog {
    Q_OBJECT

public:
    // Dialog: in, the port, baud rate and format to preselect; out, after
    // Accepted, the choice. The format menu may change Dialog.Format even
    // when the dialog is cancelled.
    // Env must outlive the dialog.
    explicit TForm3(TPortSettings& Dialog, const TConnectDialogEnv& Env = TConnectDialogEnv::Real());

    // --- handlers
    void ComboBox1DropDown();
    void MenuItemClick(QObject* Sender);
    // Applies the box's key rules; Key := 0 discards the key.
    void ComboBoxANYKeyDown(QComboBox* Sender, int& Key);
    void Button2Click(); // OK
    void Button1Click(); // Cancel
    void Label3Click() {}

    // True while OK waits for the device to go and come back.
    bool Waiting() const { return WaitRunning; }

    // --- controls
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboBox1 = nullptr; // port box
    QComboBox* ComboBox2 = nullptr; // baud box
    QCheckBox* CheckBox1 = nullptr; // "edit"
    QLabel* Label3 = nullptr;       // line format
    QPushButton* Button1 = nullptr; // Cancel
    QPushButton* Button2 = nullptr; // OK
    QMenu* PopupMenu1 = nullptr;    // the format label's menu
    QAction* MenuItem1A = nullptr;
    QAction* MenuItem1B = nullptr;
    QAction* MenuItem1C = nullptr;
    QAction* MenuItem1D = nullptr;
    QAction* MenuItem2A = nullptr;
    QAction* MenuItem2B = nullptr;
    QAction* MenuItem2C = nullptr;
    QAction* MenuItem3A = nullptr;
    QAction* MenuItem3B = nullptr;
    QAction* MenuItem4 = nullptr;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormCreate();
    void FillPortBox();
    void WaitForReplug();

    TPortSettings& Dialog;
    const TConnectDialogEnv& Env;
    bool WaitRunning = false;
};
