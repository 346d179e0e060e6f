#pragma once

#include <string>

// Asks the window to close as a window manager's close button does
// (WM_DELETE_WINDOW). False when the display cannot be opened.
bool SendWindowClose(const std::string& DisplayName, unsigned long Window);
