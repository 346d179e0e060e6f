#pragma once
// The program's message boxes: modal, one OK button, over the main window
// while it is shown.

#include <string>

class QWidget;

// Text is in the program's message form (lines ended by CR). Warning gives
// the warning icon, else none.
void ShowMessageBox(QWidget& Window, const std::string& Caption, const std::string& Text, bool Warning);
