#pragma once
// The display connection can end under the program: the X server or the
// Wayland compositor goes away at logout or shutdown. Qt's platform plugin
// then warns and ends the process on the spot (exit() on X11, _exit() on
// Wayland) from inside the event loop: no close event, no aboutToQuit, no
// return from exec(). TDisplayLossGuard runs its action on that path: from
// a message handler that sees the plugin's last warning, before either
// exit, and from atexit for an exit() that comes without such a warning.
// The action runs once, on the GUI thread only: a warning or an exit on
// another thread hands it to the GUI thread and waits a few seconds for it.

#include <functional>
#include <string_view>

class TDisplayLossGuard {
public:
    explicit TDisplayLossGuard(std::function<void()> Action);
    // Disarms, and gives the message handler back.
    ~TDisplayLossGuard();

    TDisplayLossGuard(const TDisplayLossGuard&) = delete;
    TDisplayLossGuard& operator=(const TDisplayLossGuard&) = delete;

    // Whether Message is a platform plugin's last word on a lost display
    // connection.
    static bool IsDisplayLossMessage(std::string_view Message);

    // Runs the action unless it ran already (GUI thread).
    void Run();

private:
    std::function<void()> Action;
    bool Ran = false;
};
