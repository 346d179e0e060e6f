/*
 * Holds back Qt's log messages while the application object is built. The guard's constructor
 * installs HoldMessage, which copies each message, or on a fatal one prints the no-display line
 * and ends with status 1. The destructor restores the handler it replaced and hands that handler
 * the copies in order.
 */
#include "app/platform_start.h"

#include <QString>
#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct THeldMessage {
    QtMsgType Type;
    // The flags are needed because the context's pointers may not outlive the call, and a null
    // file, function or category must be handed on as null, not as an empty string.
    bool HasFile, HasFunction, HasCategory;
    std::string File, Function, Category;
    int Line;
    QString Text;
};

std::mutex HeldLock;
std::vector<THeldMessage> Held;
QtMessageHandler Replaced = nullptr;

void HoldMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
{
    if (Type == QtFatalMsg) {
        // Nothing of the user's exists yet; _exit spares the half-built
        // application's static destructors.
        const std::string line = NoDisplayLine(std::getenv("QT_QPA_PLATFORM"));
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        _exit(1);
    }
    const auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
    const std::lock_guard lock(HeldLock);
    Held.push_back({Type, Context.file != nullptr, Context.function != nullptr, Context.category != nullptr,
                    text(Context.file), text(Context.function), text(Context.category), Context.line, Text});
}

} // namespace

std::string NoDisplayLine(const char* QtPlatform)
{
    std::string line = "kolvane: no display to show the window on: DISPLAY or WAYLAND_DISPLAY is not set or cannot be reached";
    // An empty value counts as unset, so no platform is named.
    if (QtPlatform && *QtPlatform)
        line += std::string(" (QT_QPA_PLATFORM=") + QtPlatform + ")";
    return line + "\n";
}

TPlatformStartGuard::TPlatformStartGuard()
{
    Replaced = qInstallMessageHandler(HoldMessage);
}

TPlatformStartGuard::~TPlatformStartGuard()
{
    qInstallMessageHandler(Replaced);
    // The messages are taken out under the lock and handed on outside it, so the replaced handler
    // never runs while HeldLock is held.
    std::vector<THeldMessage> held;
    {
        const std::lock_guard lock(HeldLock);
        held.swap(Held);
    }
    for (const THeldMessage& m : held) {
        const QMessageLogContext context(m.HasFile ? m.File.c_str() : nullptr, m.Line,
                                         m.HasFunction ? m.Function.c_str() : nullptr,
                                         m.HasCategory ? m.Category.c_str() : nullptr);
        Replaced(m.Type, context, m.Text);
    }
}
