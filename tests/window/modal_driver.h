#pragma once
// Answering the window's modal dialogs as the user would, from a timer
// that runs inside the dialog's own event loop.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Answers the modal dialogs that come up, one step per dialog, in order.
class TModalDriver {
public:
    using TStep = std::function<void(QWidget*)>;

    explicit TModalDriver(std::initializer_list<TStep> Steps) : Steps(Steps)
    {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A dialog comes back to the top when a box it opened closes
            // (the overwrite question); it is still the same dialog.
            if (!modal || std::find(Answered.begin(), Answered.end(), modal) != Answered.end())
                return;
            Answered.push_back(modal);
            ++Seen;
            if (this->Steps.empty()) {
                ADD_FAILURE() << "unexpected dialog " << modal->windowTitle().toStdString();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                return;
            }
            TStep step = this->Steps.front();
            this->Steps.pop_front();
            // Off the polling timer: a step that opens a further modal box
            // blocks, and a timer is never re-entered while its slot runs.
            QTimer::singleShot(0, modal, [step, modal] { step(modal); });
        });
        Timer.start();
    }
    ~TModalDriver() { EXPECT_TRUE(Steps.empty()) << Steps.size() << " dialogs never came"; }

    int Seen = 0;

private:
    std::deque<TStep> Steps;
    QTimer Timer;
    std::vector<QPointer<QWidget>> Answered; // a closed one reads as null
};

// Types Path into a file dialog's name field and accepts it, as the user
// would.
inline void AnswerFileDialog(QWidget* Dialog, const std::string& Path)
{
    auto* dialog = qobject_cast<QFileDialog*>(Dialog);
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(Path));
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own accept checks the name
}
