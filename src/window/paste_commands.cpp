// The paste commands of the command menu.

#include "window/main_window.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void TForm1::MenuItem4A1and2Click(QObject* Sender)
{
    if (PasteState.Running() || Sender == nullptr)
        return;
    if (Sender == MenuItem4A1) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data == nullptr || !data->hasText())
            return;
        const QByteArray text = data->text().toUtf8();
        StartPaste(PasteState, std::string(text.constData(), static_cast<size_t>(text.size())));
    } else if (Sender == MenuItem4A2) {
        std::string path;
        if (ChooseTransferFile(TTransferDialog::OpenDialog1, path))
            StartPasteFile(PasteState, path);
    }
    // The port is not looked at: the feeder drops a paste begun offline at
    // its first tick.
    WakeTransferTimer();
}

void TForm1::MenuItem4BClick()
{
    // Bytes already queued for the device still go out.
    PasteState.Cancel();
}
