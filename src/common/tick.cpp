#include "common/tick.h"

#include <chrono>
#include <thread>

TTick NowTick()
{
    using namespace std::chrono;
    return static_cast<TTick>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t ElapsedMs(TTick Since)
{
    return static_cast<int64_t>(NowTick() - Since);
}

void SleepMs(int64_t Ms)
{
    if (Ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

TTick TClock::Now() const { return NowTick(); }

void TClock::SleepMs(int64_t Ms) const { ::SleepMs(Ms); }

const TClock& TClock::Real()
{
    static const TClock clock;
    return clock;
}
