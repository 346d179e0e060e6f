#pragma once
// The bell: a short tone synthesised from a sine table and played through an
// ALSA PCM device, and the worker that turns pending bells into tones.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <pthread.h>

constexpr int32_t kToneRate = 48000;          // samples per second, one channel, U8
constexpr int32_t kToneBufferSamples = 9600;  // 200 ms synthesised at a time
constexpr int32_t kToneMinWriteSamples = 2400; // 50 ms: a shorter write may not sound at all
constexpr int32_t kToneMinFreq = 20;
// Anything above half the sample rate only aliases, and bounds the phase steps
// per sample.
constexpr int32_t kToneMaxFreq = kToneRate / 2;
constexpr int32_t kToneMinMs = 50;
// A bell is a short sound; the bound keeps a bad argument from blocking the
// worker or filling memory.
constexpr int32_t kToneMaxMs = 10000;
constexpr int32_t kToneMaxVolume = 100;

// The sample writes of one tone, in order: each holds at least
// kToneMinWriteSamples and at most kToneBufferSamples unsigned 8-bit samples
// around the midpoint 128. Arguments count as their absolute values and are
// clamped to the bounds above. Pure: no device is touched.
std::vector<std::vector<uint8_t>> SynthesizeTone(int32_t Freq, int32_t DurationMs, int32_t Volume, bool Chopped);

// What the bell worker plays its tones on.
class TTonePlayer {
public:
    virtual ~TTonePlayer() = default;
    // Plays one tone and returns when it has been played; false when the
    // sound device cannot be opened or configured.
    virtual bool PlayTone(int32_t Freq, int32_t DurationMs, int32_t Volume, bool Chopped) = 0;
};

// Plays on the ALSA PCM device DeviceName. A failed write (after one recovery
// attempt) ends the tone early but still counts as played. Nothing is
// printed: ALSA's own error messages are silenced.
class TAlsaPlayer final : public TTonePlayer {
public:
    explicit TAlsaPlayer(std::string DeviceName = "default") : DeviceName(std::move(DeviceName)) {}
    bool PlayTone(int32_t Freq, int32_t DurationMs, int32_t Volume, bool Chopped) override;

private:
    std::string DeviceName;
};

// The bell worker: caps the pending bells at kMaxBellsInRow and plays one
// chopped 420 Hz tone of 102 ms per pending bell at the current volume.
//
// Threads: BellCount is raised by the GUI thread, which then calls Wake; the
// worker lowers it only by atomic read-modify-write steps, so a bell raised
// during a tone is kept. Between tones the worker sleeps on a condition
// variable until Wake or Stop. BellVolume is read once per tone. Both belong
// to the caller and must outlive the worker.
class TCheckThread {
public:
    static constexpr int32_t kMaxBellsInRow = 4;
    static constexpr int32_t kBellFreq = 420;
    static constexpr int32_t kBellMs = 102;
    static constexpr size_t kStackBytes = 4u << 20;

    // Plays on the sound system's default device.
    TCheckThread(std::atomic<int32_t>& BellCount, std::atomic<int32_t>& BellVolume);
    // Plays on Player, which must outlive the worker; only the worker's
    // thread calls it.
    TCheckThread(std::atomic<int32_t>& BellCount, std::atomic<int32_t>& BellVolume, TTonePlayer& Player);
    // Stops and joins the worker.
    ~TCheckThread();
    TCheckThread(const TCheckThread&) = delete;
    TCheckThread& operator=(const TCheckThread&) = delete;

    // Starts the worker thread; false when it could not be created.
    bool Start();
    // Asks the worker to end after the tone it is playing, and waits for it.
    void Stop();
    // Tells the worker that BellCount was raised; any thread may call it.
    void Wake();

private:
    void Execute();
    // Forgets the bells beyond kMaxBellsInRow; true when one is pending.
    bool CapPendingBells();
    void LowerBellCount();

    std::atomic<int32_t>& BellCount;
    std::atomic<int32_t>& BellVolume;
    TAlsaPlayer DefaultPlayer;  // played on when the caller names no player
    TTonePlayer& Player;
    pthread_t Thread{};
    bool Running = false;
    std::atomic<bool> Stopping{false};
    // The worker's wait for a bell or for Stop.
    std::mutex SleepLock;
    std::condition_variable SleepWake;
};
