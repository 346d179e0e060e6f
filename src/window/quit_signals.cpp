#include "window/quit_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, for the handler: a signal handler can reach
// nothing but what a global holds. -1 while no TQuitSignals exists.
std::atomic<int> QuitPipeWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free value");

void OnQuitSignal(int Signal)
{
    const int savedErrno = errno;
    const int fd = QuitPipeWriteFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(Signal);
        // The pipe does not block; when it is full a close is pending anyway.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TQuitSignals::TQuitSignals(std::function<void()> Quit) : Quit(std::move(Quit))
{
    static_assert(std::tuple_size_v<decltype(Saved)> == std::size(kQuitSignals));
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default: the program ends at once
    ReadFd = fds[0];
    WriteFd = fds[1];
    QuitPipeWriteFd.store(WriteFd);
    Notifier = new QSocketNotifier(ReadFd, QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &TQuitSignals::SignalArrived);

    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
        // A signal ignored by whoever started the program (nohup ignores
        // SIGHUP) stays ignored.
        if (::sigaction(kQuitSignals[i], nullptr, &Saved[i]) != 0 || Saved[i].sa_handler == SIG_IGN)
            continue;
        Caught[i] = ::sigaction(kQuitSignals[i], &action, nullptr) == 0;
    }
}

TQuitSignals::~TQuitSignals()
{
    if (ReadFd < 0)
        return;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i)
        if (Caught[i])
            ::sigaction(kQuitSignals[i], &Saved[i], nullptr);
    QuitPipeWriteFd.store(-1);
    delete Notifier;
    ::close(ReadFd);
    ::close(WriteFd);
}

void TQuitSignals::SignalArrived()
{
    unsigned char bytes[16];
    if (::read(ReadFd, bytes, sizeof bytes) > 0)
        Quit();
}
