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

// Asks the user for a transfer's file: the window's file dialogs, or a
// test's answers in their place.
class TTransferFilePicker {
public:
    virtual ~TTransferFilePicker() = default;
    // Path: the file chosen; false when the user cancelled.
    virtual bool ChooseFile(TTransferDialog Which, std::string& Path) = 0;
};

// Gives Dialog the title, filter, default extension and options of Which,
// starting in Folder. Qt's own dialog, so it looks and behaves the same on
// every desktop.
void SetUpTransferDialog(QFileDialog& Dialog, TTransferDialog Which, const std::string& Folder);
