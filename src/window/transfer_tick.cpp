// The transfer timer: an announced XModem transfer, else one step of the
// paced paste.

#include "window/main_window.h"

#include "transfer/xmodem.h"
#include "window/dialog_open.h"
#include "window/terminal_area.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMetaObject>
#include <QTimer>

namespace {

// Long enough for a few bytes at the slowest line speed.
constexpr int64_t kCloseDrainMs = 1000;

// Waits, handling events, until the serial worker has taken every queued
// byte, the port has closed or LimitMs has passed.
void LetTxDrain(TSerialLink& Link, int64_t LimitMs)
{
    const TTick start = NowTick();
    while (Link.TxRing.Waiting() > 0 && Link.ConnState.load(std::memory_order_acquire) == kConnOpen &&
           ElapsedMs(start) < LimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        SleepMs(1);
    }
}

} // namespace

class TForm1::TXModemWindowHost final : public TXModemHost {
public:
    explicit TXModemWindowHost(TForm1& Form) : Form(Form) {}

    bool ChooseUploadFile(std::string& Path) override
    {
        return Form.ChooseTransferFile(TTransferDialog::OpenDialog2, Path);
    }
    bool ChooseSaveFile(std::string& Path) override
    {
        return Form.ChooseTransferFile(TTransferDialog::SaveDialog2, Path);
    }
    void ShowText(std::string_view Text) override
    {
        Form.Term.ShowText(Text);
        Form.Panel1->UpdateDamage();
    }
    void ShowMessage(const std::string& Text) override { Form.ShowSimpleMessage(Text); }

private:
    TForm1& Form;
};

void TForm1::Timer3Timer()
{
    if (XModem.XModemPending) {
        // Stopped while the transfer runs: the events handled during its
        // waits must not start this handler again.
        Timer3->stop();
        TXModemWindowHost host(*this);
        TSerialXModemLink link(Link);
        TXModem(link, host).Run(XModem);
        if (CloseAfterTransfer) {
            CloseAfterTransfer = false;
            // Shut-down closes the port at once; the device is to hear the
            // cancel first.
            LetTxDrain(Link, kCloseDrainMs);
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        WakeTransferTimer();
        return;
    }
    const int32_t interval = PasteFeeder.Tick(Timer3->interval());
    if (!PasteState.Running()) {
        // Nothing to pace: the timer rests until a paste or an announcement.
        Timer3->stop();
        Timer3->setInterval(TPasteFeeder::kIdleInterval);
        return;
    }
    // Setting the interval restarts the timer; only a change does that.
    if (interval != Timer3->interval())
        Timer3->setInterval(interval);
}

void TForm1::WakeTransferTimer()
{
    // Inside a transfer the timer is off on purpose; a paste starts at the
    // pace of its bytes, an announced transfer at once.
    if (!MainLoopStarted || Lifecycle->ShutDownBegun() || XModem.XModemRunning || Timer3->isActive())
        return;
    if (PasteState.Running() || XModem.XModemPending)
        Timer3->start(TPasteFeeder::kPasteInterval);
}

// Qt's file dialog, made for one use without an owner like every dialog of
// the window, with the logo shown while it is up; closing the window during
// a transfer closes it.
bool TForm1::ChooseFile(TTransferDialog Which, std::string& Path)
{
    QFileDialog dialog;
    SetUpTransferDialog(dialog, Which, DialogFolder);
    TransferDialog = &dialog;
    bool chosen = false;
    {
        TDialogOpenGuard open(DialogOpen);
        chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    }
    TransferDialog = nullptr;
    if (!chosen)
        return false;
    Path = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return true;
}

bool TForm1::ChooseTransferFile(TTransferDialog Which, std::string& Path)
{
    return FilePicker->ChooseFile(Which, Path);
}

void TForm1::SetTransferFilePicker(TTransferFilePicker* Picker)
{
    FilePicker = Picker ? Picker : this;
}

bool TForm1::PostponeCloseForTransfer()
{
    if (!XModem.XModemRunning)
        return false;
    CloseAfterTransfer = true;
    XModem.RequestCancel();
    // A file dialog of the transfer would hold it until answered.
    if (TransferDialog)
        TransferDialog->close();
    return true;
}
