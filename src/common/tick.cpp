/*
 * Wraps the steady clock as millisecond ticks, a sleep and a timed wait on a descriptor, behind
 * TClock, whose Real instance is shared process-wide.
 */
#include "common/tick.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

TTick NowTick()
{
    using namespace std::chrono;
    return static_cast<TTick>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t ElapsedMs(TTick Since)
{
    // Unsigned subtraction, then a signed cast: a Since one tick ahead of now gives -1, not a huge
    // age.
    return static_cast<int64_t>(NowTick() - Since);
}

void SleepMs(int64_t Ms)
{
    if (Ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

TTick TClock::Now() const { return NowTick(); }

void TClock::SleepMs(int64_t Ms) const { ::SleepMs(Ms); }

void TClock::WaitReadable(int Fd, int64_t Ms) const
{
    const TTick end = NowTick() + static_cast<TTick>(std::max<int64_t>(Ms, 0));
    for (;;) {
        const int64_t left = static_cast<int64_t>(end - NowTick());
        if (left <= 0)
            return;
        pollfd fd{Fd, POLLIN, 0};
        // The cap keeps the timeout within int; an EINTR polls again with the time left, while
        // readiness, hangup or any other error returns.
        const int n = poll(&fd, 1, static_cast<int>(std::min<int64_t>(left, 1000000)));
        if (n != 0 && !(n < 0 && errno == EINTR))
            return;
    }
}

const TClock& TClock::Real()
{
    static const TClock clock;
    return clock;
}
