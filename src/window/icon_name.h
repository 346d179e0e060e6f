#pragma once
// The window's icon name, the text desktops show for the program in their
// task lists.

class QString;
class QWidget;

// Sets the icon text of Widget: Qt's own (which reaches X11 desktops as
// _NET_WM_ICON_NAME) and, on X11, the older WM_ICON_NAME that Qt leaves
// unset, for window managers that read only that one.
void SetIconName(QWidget& Widget, const QString& Text);
