#pragma once
// Milliseconds of the monotonic clock: every time-out and every age in the
// program is the difference of two such ticks.

#include <cstdint>

using TTick = uint64_t;

// The current tick of the monotonic clock.
TTick NowTick();

// Milliseconds from Since to now, as a signed number: a tick stamped by
// another thread after this thread read the clock gives a negative age.
int64_t ElapsedMs(TTick Since);

// The clock as a collaborator, so that time-outs can be tested with a fake.
class TClock {
public:
    virtual ~TClock() = default;
    virtual TTick Now() const;
    virtual void SleepMs(int64_t Ms) const;
    // Waits until Fd is readable or Ms milliseconds have passed.
    virtual void WaitReadable(int Fd, int64_t Ms) const;
    int64_t ElapsedMs(TTick Since) const { return static_cast<int64_t>(Now() - Since); }

    // The process-wide real clock.
    static const TClock& Real();
};

void SleepMs(int64_t Ms);
