#pragma once
// A clock that moves only when the code under test sleeps on it or the test
// moves it; every sleep asked for is recorded, a negative one moves nothing.

#include "common/tick.h"

#include <cstdint>
#include <vector>

class TFakeClock : public TClock {
public:
    static constexpr TTick kStart = 1'000'000;

    explicit TFakeClock(TTick Start = kStart) : T(Start) {}
    TTick Now() const override { return T; }
    void SleepMs(int64_t Ms) const override
    {
        Sleeps.push_back(Ms);
        if (Ms > 0)
            T += static_cast<TTick>(Ms);
    }
    // Nothing becomes readable: every wait lasts all its time.
    void WaitReadable(int, int64_t Ms) const override
    {
        Waits.push_back(Ms);
        if (Ms > 0)
            T += static_cast<TTick>(Ms);
    }
    void Advance(int64_t Ms) { T += static_cast<TTick>(Ms); }

    mutable TTick T;
    mutable std::vector<int64_t> Sleeps;
    mutable std::vector<int64_t> Waits;
};
