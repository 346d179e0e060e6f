#include "window/transfer_dialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace {

// Each filter is shown by its description alone; the pattern in the last
// parentheses is what Qt matches, so "(*.BAS)" in the text does not make
// the match depend on the case of the extension.
QStringList ProgramFilters()
{
    return {
        QStringLiteral("Basic Files (*.BAS) (*.bas)"),
        QStringLiteral("Text Files (*.TXT) (*.txt)"),
        QStringLiteral("All Files (*.*) (*.*)"),
    };
}

} // namespace

void SetUpTransferDialog(QFileDialog& Dialog, TTransferDialog Which, const std::string& Folder)
{
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setOption(QFileDialog::HideNameFilterDetails);
    Dialog.setDirectory(QString::fromStdString(Folder));
    Dialog.setDefaultSuffix(QStringLiteral("bas"));
    Dialog.setViewMode(QFileDialog::Detail);
    switch (Which) {
    case TTransferDialog::OpenDialog1:
    case TTransferDialog::OpenDialog2:
        Dialog.setWindowTitle(Which == TTransferDialog::OpenDialog1 ? QStringLiteral("Open Existing File")
                                                                     : QStringLiteral("XModem LOAD"));
        Dialog.setAcceptMode(QFileDialog::AcceptOpen);
        Dialog.setFileMode(QFileDialog::ExistingFile);
        Dialog.setOption(QFileDialog::ReadOnly);
        Dialog.setNameFilters(ProgramFilters());
        break;
    case TTransferDialog::SaveDialog2:
        Dialog.setWindowTitle(QStringLiteral("XModem SAVE"));
        Dialog.setAcceptMode(QFileDialog::AcceptSave);
        Dialog.setFileMode(QFileDialog::AnyFile);
        // Asking before an existing file is overwritten is Qt's default.
        Dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        break;
    }
}
