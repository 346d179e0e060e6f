#include "window/icon_name.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

void SetIconName(QWidget& Widget, const QString& Text)
{
    Widget.setWindowIconText(Text);
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Before the native window exists there is nothing to set; asking for
    // its id would create it early.
    if (!x11 || !x11->display() || !Widget.testAttribute(Qt::WA_WState_Created))
        return;
    // WM_ICON_NAME is a STRING property: Latin-1.
    const QByteArray latin1 = Text.toLatin1();
    XChangeProperty(x11->display(), static_cast<Window>(Widget.winId()), XA_WM_ICON_NAME, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(latin1.constData()),
                    static_cast<int>(latin1.size()));
    XFlush(x11->display());
}
