#pragma once
// DialogOpen is set for exactly the time a modal dialog of the main window
// is up (the main loop shows the logo meanwhile), also when the dialog
// ends by an exception.

class TDialogOpenGuard {
public:
    explicit TDialogOpenGuard(bool& DialogOpen) : Flag(DialogOpen) { Flag = true; }
    ~TDialogOpenGuard() { Flag = false; }
    TDialogOpenGuard(const TDialogOpenGuard&) = delete;
    TDialogOpenGuard& operator=(const TDialogOpenGuard&) = delete;

private:
    bool& Flag;
};
