#pragma once
// A tone player that records the tones the bell worker asks for instead of
// sounding them. The worker's thread plays, the test's reads: both under the
// lock.

#include "bell/bell.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

struct TTone {
    int32_t Freq, DurationMs, Volume;
    bool Chopped;
    bool operator==(const TTone&) const = default;
};

class TRecordingPlayer final : public TTonePlayer {
public:
    bool PlayTone(int32_t Freq, int32_t DurationMs, int32_t Volume, bool Chopped) override
    {
        std::function<void()> during;
        {
            std::lock_guard lock(Lock);
            Tones.push_back({Freq, DurationMs, Volume, Chopped});
            during = std::move(DuringNextTone);
            DuringNextTone = {};
        }
        if (during)
            during();
        return true;
    }

    std::vector<TTone> Played()
    {
        std::lock_guard lock(Lock);
        return Tones;
    }

    // Runs on the worker's thread while the next tone plays; set it before
    // the worker starts.
    std::function<void()> DuringNextTone;

private:
    std::mutex Lock;
    std::vector<TTone> Tones;
};
