#include "window/window_lifecycle.h"

#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "window/message_box.h"
#include "window/settings_binding.h"
#include "window/status_line_view.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <thread>

TWindowLifecycle::TWindowLifecycle(QWidget& Window, TTerminal& Term, TSerialLink& Link, TSettingsBinding& Settings,
                                   const TStatusLineView& Titles)
    : Window(Window), Term(Term), Link(Link), Settings(Settings), Titles(Titles)
{
}

bool TWindowLifecycle::Activate()
{
    const bool first = FirstActivation;
    FirstActivation = false;
    AppActive = true;
    return first;
}

void TWindowLifecycle::PrepareFadeIn()
{
    AlphaBlendValue = 0;
    AlphaBlend = true;
    ApplyOpacity();
}

void TWindowLifecycle::FadeInStep(int32_t IntervalMs)
{
    if (!FadeInActive)
        return;
    if (FadeInDelay < 0)
        FadeInDelay += IntervalMs;
    else
        AlphaBlendValue = std::min(AlphaBlendValue + 17, 255);
    if (AlphaBlendValue == 255) {
        AlphaBlend = false;
        FadeInActive = false;
    }
    ApplyOpacity();
}

void TWindowLifecycle::ApplyOpacity()
{
    // Of the platforms a Linux desktop runs, only X11 can fade a window;
    // the others (offscreen, Wayland) say so on every call. There the value
    // is only kept as state.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        Window.setWindowOpacity(Opacity() / 255.0);
}

void TWindowLifecycle::WatchMaximize()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || !Window.windowHandle())
        return;
    // The title bar Qt draws on Wayland has a maximize button whatever the
    // window's hints, and its request reaches the compositor before the
    // window hears of it. A compositor that maximizes a window expects it to
    // take the whole size it gives (and ends a client that does not), so the
    // fixed size is let go until the window has grown (Resized); then it
    // asks to be restored, and takes its fixed size again once it is back
    // at it.
    QObject::connect(Window.windowHandle(), &QWindow::windowStateChanged, &Window, [this](Qt::WindowState State) {
        if (State == Qt::WindowMaximized && Maximize == TMaximizePhase::None) {
            Maximize = TMaximizePhase::Growing;
            Window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    });
}

void TWindowLifecycle::Resized()
{
    if (Maximize == TMaximizePhase::Growing && Window.size() != Window.minimumSize()) {
        Maximize = TMaximizePhase::Shrinking;
        // Asked once the grown size is fully taken: a request made while
        // the platform is still taking it would be lost.
        QMetaObject::invokeMethod(
            &Window, [this] { Window.windowHandle()->setWindowStates(Qt::WindowNoState); }, Qt::QueuedConnection);
    } else if (Maximize == TMaximizePhase::Shrinking && Window.size() == Window.minimumSize()) {
        Maximize = TMaximizePhase::None;
        Window.setMaximumSize(Window.minimumSize());
    }
}

void TWindowLifecycle::EndOnSignal()
{
    EndingOnSignal = true;
    if (Destroyed)
        QCoreApplication::quit(); // already shutting down: only the loops are left to end
    else
        Window.close();
}

void TWindowLifecycle::EndWithoutDisplay()
{
    if (Destroyed)
        return;
    Destroyed = true;
    SaveAndRelease(false);
}

void TWindowLifecycle::SaveAndRelease(bool ShowMessages)
{
    Term.Logging = false;
    Link.ConnState.store(kConnClosed, std::memory_order_release);
    Link.DiagMode = 0;
    {
        const std::string message = Settings.Save();
        if (!message.empty() && ShowMessages) {
            ShowMessageBox(Window, Titles.AppTitle(), message, false);
        } else if (!message.empty()) {
            // Nobody is there to close a message box.
            std::string lines = message;
            std::replace(lines.begin(), lines.end(), '\r', '\n');
            std::fputs(lines.c_str(), stderr);
        }
    }
    Term.StopLogging();
    Link.ClosePort();
}

void TWindowLifecycle::FormDestroy()
{
    if (Destroyed)
        return;
    Destroyed = true;
    // The timers go on during the fade-out; a fade-in still under way would
    // work against it.
    FadeInActive = false;
    SaveAndRelease(!EndingOnSignal);
    AlphaBlend = true;
    do {
        AlphaBlendValue = std::max(AlphaBlendValue - 12, 0);
        ApplyOpacity();
        // Each step keeps handling events for its whole 16 ms.
        QEventLoop step;
        QTimer::singleShot(16, &step, &QEventLoop::quit);
        step.exec();
    } while (AlphaBlendValue != 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
