#pragma once
// The file dialogs of the transfers: the paste file, the XModem upload file
// and the XModem download file.

#include <string>

class QFileDialog;

enum class TTransferDialog {
    OpenDialog1, // the paste file, "Open Existing File"
    OpenDialog2, // the upload file, "XModem LOAD"
    SaveDialog2, // the download file, "XModem SAVE"
};

// Gives Dialog the title, filter, default extension and options of Which,
// starting in Folder. Qt's own dialog, so it looks and behaves the same on
// every desktop.
void SetUpTransferDialog(QFileDialog& Dialog, TTransferDialog Which, const std::string& Folder);
