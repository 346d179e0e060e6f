#include "window/display_loss.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The guard that is armed, for the message handler and the atexit hook,
// which can reach nothing but a global. Null while none is.
std::atomic<TDisplayLossGuard*> ArmedGuard{nullptr};
QtMessageHandler PreviousHandler = nullptr;

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void RunArmedGuard()
{
    // Other threads may warn too, or end the process; what the action
    // touches belongs to the GUI thread.
    if (TDisplayLossGuard* guard = ArmedGuard.load(); guard != nullptr && OnGuiThread())
        guard->Run();
}

void OnQtMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (PreviousHandler != nullptr) {
        PreviousHandler(Type, Context, Message);
    } else {
        const QByteArray text = qFormatLogMessage(Type, Context, Message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", text.constData());
    }
    if ((Type == QtWarningMsg || Type == QtCriticalMsg || Type == QtFatalMsg) &&
        TDisplayLossGuard::IsDisplayLossMessage(Message.toStdString()))
        RunArmedGuard();
}

} // namespace

TDisplayLossGuard::TDisplayLossGuard(std::function<void()> Action) : Action(std::move(Action))
{
    static std::once_flag atExitRegistered;
    std::call_once(atExitRegistered, [] { std::atexit(RunArmedGuard); });
    ArmedGuard.store(this);
    PreviousHandler = qInstallMessageHandler(OnQtMessage);
}

TDisplayLossGuard::~TDisplayLossGuard()
{
    qInstallMessageHandler(PreviousHandler);
    PreviousHandler = nullptr;
    ArmedGuard.store(nullptr);
}

bool TDisplayLossGuard::IsDisplayLossMessage(std::string_view Message)
{
    // The texts of Qt's xcb and Wayland plugins.
    for (std::string_view start : {"The X11 connection broke", "The Wayland connection broke",
                                   "The Wayland connection experienced a fatal error"})
        if (Message.substr(0, start.size()) == start)
            return true;
    return false;
}

void TDisplayLossGuard::Run()
{
    if (Ran || !Action)
        return;
    Ran = true;
    Action();
}
