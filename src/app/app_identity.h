#pragma once
// How the desktop knows the program: its name, the logo as the icon of the
// application and so of every window, and the name of its desktop entry,
// by which Wayland compositors match a window to the entry (its icon and
// name in task bars and Alt+Tab).

#include <QIcon>

#include <string_view>

// The installed desktop entry is kolvane.desktop.
inline constexpr std::string_view kDesktopFileName = "kolvane";

// The logo the window shows, as an icon; Qt scales it to the sizes asked.
QIcon LogoIcon();

// Call once the application object exists, before a window is shown.
void SetApplicationIdentity();
