/*
 * Sets the Qt application's name and desktop file name from the program's constants, and makes the
 * logo image from MakeLogo, wrapped as an icon, every window's default icon.
 */
#include "app/app_identity.h"

#include "window/status_line.h"
#include "window/terminal_area.h"

#include <QGuiApplication>
#include <QPixmap>

#include <string>

QIcon LogoIcon()
{
    return QIcon(QPixmap::fromImage(MakeLogo()));
}

void SetApplicationIdentity()
{
    QGuiApplication::setApplicationName(QString::fromStdString(std::string(kProgramTitle)));
    QGuiApplication::setDesktopFileName(QString::fromStdString(std::string(kDesktopFileName)));
    QGuiApplication::setWindowIcon(LogoIcon());
}
