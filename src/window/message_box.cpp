/*
 * Shows one modal, plain-text message box with a single OK button.
 */
#include "window/message_box.h"

#include "window/shown_text.h"

#include <QMessageBox>

void ShowMessageBox(QWidget& Window, const std::string& Caption, const std::string& Text, bool Warning)
{
    // The window is the parent only while it is visible.
    QMessageBox box(Warning ? QMessageBox::Warning : QMessageBox::NoIcon, QString::fromStdString(Caption),
                    ShownText(Text), QMessageBox::Ok, Window.isVisible() ? &Window : nullptr);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
