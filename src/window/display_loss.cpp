#include "window/display_loss.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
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

// How long a thread other than the GUI thread holds the process back while
// the GUI thread saves; a GUI thread that is itself stuck on the lost
// connection cannot save, and the process then ends without.
constexpr auto kHandOffWait = std::chrono::seconds(3);

void RunArmedGuard()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (ArmedGuard.load() == nullptr || app == nullptr)
        return;
    if (OnGuiThread()) {
        if (TDisplayLossGuard* guard = ArmedGuard.load())
            guard->Run();
        return;
    }
    // Wayland's event thread is the one that finds the connection broken,
    // and it ends the process right after its warning. What the action
    // touches belongs to the GUI thread, so the action runs there, and this
    // thread waits for it before it lets the process end.
    struct THandOff {
        std::mutex Lock;
        std::condition_variable Done;
        bool Ran = false;
    };
    auto handOff = std::make_shared<THandOff>();
    QMetaObject::invokeMethod(
        app,
        [handOff] {
            if (TDisplayLossGuard* guard = ArmedGuard.load())
                guard->Run();
            std::lock_guard lock(handOff->Lock);
            handOff->Ran = true;
            handOff->Done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(handOff->Lock);
    handOff->Done.wait_for(lock, kHandOffWait, [&] { return handOff->Ran; });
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
