#pragma once
// A clock that moves only when something sleeps on it; it records each sleep.

#include "common/tick.h"

#include <vector>

class TFakeClock : public TClock {
public:
    explicit TFakeClock(TTick Start = 1000000) : T(Start) {}
    TTick Now() const override { return T; }
    void SleepMs(int64_t Ms) const override
    {
        Sleeps.push_back(Ms);
        T += static_cast<TTick>(Ms);
    }
    mutable TTick T;
    mutable std::vector<int64_t> Sleeps;
};
