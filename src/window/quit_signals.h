#pragma once
// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C in the terminal that started
// the program, the end of the desktop session) close the program the way
// its close button does, so the settings are saved, the log is flushed and
// the port is closed. The handler only writes to a pipe; a notifier on the
// GUI thread reads it and asks for the close from the event loop.

#include <QObject>

#include <array>
#include <functional>

#include <signal.h>

class QSocketNotifier;

class TQuitSignals : public QObject {
public:
    // Catches the three signals from now on (one ignored when the program
    // started stays ignored); Quit runs on the GUI thread when one came.
    explicit TQuitSignals(std::function<void()> Quit);
    // The signals get back what they did before.
    ~TQuitSignals() override;

    TQuitSignals(const TQuitSignals&) = delete;
    TQuitSignals& operator=(const TQuitSignals&) = delete;

private:
    void SignalArrived();

    std::function<void()> Quit;
    std::array<struct sigaction, 3> Saved{}; // what SIGTERM, SIGINT, SIGHUP did before
    std::array<bool, 3> Caught{};
    int ReadFd = -1;
    int WriteFd = -1;
    QSocketNotifier* Notifier = nullptr;
};
