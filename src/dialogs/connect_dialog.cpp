#include "dialogs/connect_dialog.h"

#include "common/palette.h"
#include "common/text_convert.h"
#include "dialogs/port_discovery.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <vector>

namespace {

constexpr int32_t kFallbackBaud = 38400;
constexpr int64_t kReplugWaitMs = 9999;
// Each turn of the wait handles the pending events and then sleeps, so the
// dialog stays painted without keeping a core busy.
constexpr int64_t kReplugTurnMs = 15;
constexpr int64_t kAfterReplugMs = 100;
constexpr TColor kWaitGoneColor = 0x000080; // dark red
constexpr TColor kWaitBackColor = 0x008000; // green

const char* const kBaudRates[] = {
    "50",   "75",   "110",  "134",   "150",   "200",   "300",    "600",    "1200",   "1800",
    "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800",
};

// The port box rescans the machine each time its list is about to open.
class TPortBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;

    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

// Leading and trailing spaces and control characters removed.
std::string TrimText(const std::string& S)
{
    size_t first = 0;
    size_t last = S.size();
    while (first < last && static_cast<unsigned char>(S[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(S[last - 1]) <= ' ')
        --last;
    return S.substr(first, last - first);
}

// The last item whose text equals Text, or -1.
int LastMatch(const QComboBox* Box, const QString& Text)
{
    for (int i = Box->count() - 1; i >= 0; --i)
        if (Box->itemText(i) == Text)
            return i;
    return -1;
}

// A combo box that shows its list but takes no menu commands on a right
// click: its context menu is empty.
void SetUpBox(QComboBox* Box)
{
    Box->setEditable(true);
    Box->setInsertPolicy(QComboBox::NoInsert);
    // A typed port path is taken as typed; Qt's default completer would fill
    // in the rest of a listed port.
    Box->setCompleter(nullptr);
    Box->setContextMenuPolicy(Qt::PreventContextMenu);
    Box->lineEdit()->setContextMenuPolicy(Qt::PreventContextMenu);
}

void SetTextColor(QLabel* Label, TColor Color)
{
    QPalette pal = Label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(ColorToRgb(Color)));
    Label->setPalette(pal);
}

} // namespace

void TConnectDialogEnv::ListPorts(std::vector<std::string>& List) const
{
    ListSerialPorts(List);
}

const TClock& TConnectDialogEnv::Clock() const
{
    return TClock::Real();
}

bool TConnectDialogEnv::FileExists(const std::string& Path) const
{
    struct stat st {};
    return stat(Path.c_str(), &st) == 0;
}

bool TConnectDialogEnv::CtrlHeld() const
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

bool TConnectDialogEnv::ProgramEnding() const
{
    return false;
}

const TConnectDialogEnv& TConnectDialogEnv::Real()
{
    static const TConnectDialogEnv machine{};
    return machine;
}

TForm3::TForm3(TPortSettings& Dialog, const TConnectDialogEnv& Env)
    : QDialog(nullptr,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Dialog(Dialog),
      Env(Env)
{
    setWindowTitle("Connect . . .");
    setFixedSize(348, 116);

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 0, 348, 116);

    Label1 = new QLabel("Serial port:", Panel1);
    Label1->setGeometry(21, 10, 163, 20);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label2 = new QLabel("Baud rate:", Panel1);
    Label2->setGeometry(224, 10, 89, 20);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* portBox = new TPortBox(Panel1);
    portBox->OnDropDown = [this] { ComboBox1DropDown(); };
    ComboBox1 = portBox;
    ComboBox1->setGeometry(13, 34, 192, 28);
    SetUpBox(ComboBox1);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setGeometry(216, 34, 120, 28);
    SetUpBox(ComboBox2);
    // Nothing can be typed into the baud box; it only steps through its list.
    ComboBox2->lineEdit()->setReadOnly(true);
    setTabOrder(ComboBox1, ComboBox2);
    for (QComboBox* box : {ComboBox1, ComboBox2}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }

    CheckBox1 = new QCheckBox("edit", Panel1);
    CheckBox1->setGeometry(13, 74, 64, 30);
    CheckBox1->setFocusPolicy(Qt::ClickFocus);
    // The port path can be typed only while "edit" is ticked.
    ComboBox1->lineEdit()->setReadOnly(true);
    connect(CheckBox1, &QCheckBox::toggled, this,
            [this](bool Ticked) { ComboBox1->lineEdit()->setReadOnly(!Ticked); });

    Label3 = new QLabel(Panel1);
    Label3->setGeometry(88, 74, 64, 30);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setText(QString::fromStdString(kDefaultLineFormat));

    Button1 = new QPushButton("Cancel", Panel1);
    Button1->setGeometry(160, 74, 85, 30);
    Button2 = new QPushButton("OK", Panel1);
    Button2->setGeometry(251, 74, 85, 30);
    for (QPushButton* button : {Button1, Button2}) {
        button->setFocusPolicy(Qt::ClickFocus);
        // Enter is handled by the boxes' key rules, never by a default button.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    PopupMenu1 = new QMenu(this);
    QMenu* dataBits = PopupMenu1->addMenu("Data Bits");
    MenuItem1A = dataBits->addAction("5");
    MenuItem1B = dataBits->addAction("6");
    MenuItem1C = dataBits->addAction("7");
    MenuItem1D = dataBits->addAction("8");
    QMenu* parity = PopupMenu1->addMenu("Parity");
    MenuItem2A = parity->addAction("none");
    MenuItem2B = parity->addAction("odd");
    MenuItem2C = parity->addAction("even");
    QMenu* stopBits = PopupMenu1->addMenu("Stop Bits");
    MenuItem3A = stopBits->addAction("1");
    MenuItem3B = stopBits->addAction("2");
    MenuItem4 = PopupMenu1->addAction("Reset");
    for (QAction* item : {MenuItem1A, MenuItem1B, MenuItem1C, MenuItem1D, MenuItem2A, MenuItem2B, MenuItem2C,
                          MenuItem3A, MenuItem3B, MenuItem4})
        connect(item, &QAction::triggered, this, [this, item] { MenuItemClick(item); });
    Label3->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Label3, &QLabel::customContextMenuRequested, this,
            [this](const QPoint& Pos) { PopupMenu1->popup(Label3->mapToGlobal(Pos)); });

    FormCreate();
}

void TForm3::FormCreate()
{
    // Only 7 and 8 data bits are offered; 5 and 6 survive when they come in.
    MenuItem1A->setVisible(false);
    MenuItem1B->setVisible(false);

    FillPortBox();
    for (const char* rate : kBaudRates)
        ComboBox2->addItem(rate);

    const int port = LastMatch(ComboBox1, QString::fromStdString(Dialog.Port));
    if (port >= 0)
        ComboBox1->setCurrentIndex(port);
    else
        Dialog.Format = kDefaultLineFormat;

    int baud = LastMatch(ComboBox2, QString::number(Dialog.Baud));
    if (baud < 0)
        baud = LastMatch(ComboBox2, QString::number(kFallbackBaud));
    ComboBox2->setCurrentIndex(baud);

    Label3->setText(QString::fromStdString(Dialog.Format));
}

void TForm3::FillPortBox()
{
    std::vector<std::string> ports;
    Env.ListPorts(ports);
    ComboBox1->clear();
    for (const std::string& port : ports)
        ComboBox1->addItem(QString::fromStdString(port));
    ComboBox1->setCurrentIndex(0);
}

void TForm3::ComboBox1DropDown()
{
    const QString shown = ComboBox1->currentText();
    FillPortBox();
    const int match = LastMatch(ComboBox1, shown);
    if (match >= 0)
        ComboBox1->setCurrentIndex(match);
}

void TForm3::MenuItemClick(QObject* Sender)
{
    // A format that is not five characters long cannot be edited in place.
    if (Dialog.Format.size() != kDefaultLineFormat.size())
        Dialog.Format = kDefaultLineFormat;
    struct TFormatEdit {
        QAction* Item;
        size_t Pos;
        char Char;
    };
    const TFormatEdit edits[] = {
        {MenuItem1A, 0, '5'}, {MenuItem1B, 0, '6'}, {MenuItem1C, 0, '7'}, {MenuItem1D, 0, '8'},
        {MenuItem2A, 2, 'N'}, {MenuItem2B, 2, 'O'}, {MenuItem2C, 2, 'E'}, {MenuItem3A, 4, '1'},
        {MenuItem3B, 4, '2'},
    };
    if (Sender == MenuItem4) {
        Dialog.Format = kDefaultLineFormat;
    } else {
        for (const TFormatEdit& edit : edits)
            if (Sender == edit.Item)
                Dialog.Format[edit.Pos] = edit.Char;
    }
    Label3->setText(QString::fromStdString(Dialog.Format));
}

void TForm3::ComboBoxANYKeyDown(QComboBox* Sender, int& Key)
{
    if (Sender == ComboBox1 && CheckBox1->isChecked())
        return;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Button2Click();
        // Consumed: passed on, Enter would reach the box and the dialog's
        // own button handling after the dialog has already been closed.
        Key = 0;
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return;
    default:
        Key = 0;
    }
}

bool TForm3::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        QComboBox* box = nullptr;
        for (QComboBox* candidate : {ComboBox1, ComboBox2})
            if (Watched == candidate || Watched == candidate->lineEdit())
                box = candidate;
        if (box) {
            int key = static_cast<QKeyEvent*>(Event)->key();
            ComboBoxANYKeyDown(box, key);
            return key == 0;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TForm3::Button2Click()
{
    // A second OK or Enter while the wait runs must not start another one.
    if (WaitRunning)
        return;
    if (IsPlaceholderEntry(ComboBox1->currentText().toStdString())) {
        done(QDialog::Rejected);
        return;
    }
    Dialog.Port = TrimText(ComboBox1->currentText().toStdString());
    int32_t baud = 0;
    if (!TextToInt32(TrimText(ComboBox2->currentText().toStdString()), baud))
        baud = kFallbackBaud;
    Dialog.Baud = baud;
    if (Env.CtrlHeld())
        WaitForReplug();
    // A wait cut short by the program's end connects nothing.
    done(Env.ProgramEnding() ? QDialog::Rejected : QDialog::Accepted);
}

// Ctrl held on OK: wait for the device file to vanish and come back (a
// board that re-enumerates its USB port on reset), at most about 10 s, or
// until the program is ending: a quit signal handled by one of the turns
// must not wait out the rest.
void TForm3::WaitForReplug()
{
    WaitRunning = true;
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    const TClock& clock = Env.Clock();
    const TTick deadline = clock.Now() + kReplugWaitMs;
    auto turn = [&] {
        // Remaining milliseconds as exactly four digits.
        const std::string count = std::to_string(deadline + 50000 - clock.Now());
        Label3->setText(QString::fromStdString(count.substr(count.size() - 4) + "ms"));
        QCoreApplication::processEvents();
        clock.SleepMs(kReplugTurnMs);
    };
    SetTextColor(Label3, kWaitGoneColor);
    while (!Env.ProgramEnding() && Env.FileExists(Dialog.Port) && clock.Now() < deadline)
        turn();
    SetTextColor(Label3, kWaitBackColor);
    while (!Env.ProgramEnding() && !Env.FileExists(Dialog.Port) && clock.Now() < deadline)
        turn();
    if (!Env.ProgramEnding())
        clock.SleepMs(kAfterReplugMs);
    WaitRunning = false;
}

void TForm3::Button1Click()
{
    done(QDialog::Rejected);
}

void TForm3::reject()
{
    // The wait always ends with OK; closing the window meanwhile is ignored,
    // unless the program is ending and closes every window.
    if (WaitRunning && !Env.ProgramEnding())
        return;
    QDialog::reject();
}
