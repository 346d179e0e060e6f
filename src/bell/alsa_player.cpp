#include "bell/bell.h"

#include <alsa/asoundlib.h>

#include <mutex>

namespace {

constexpr unsigned kLatencyUs = 500000; // room for the sound system to buffer a whole tone

// libasound's own handler prints several lines on standard error for every
// bell on a machine without a sound device; a bell that cannot sound is
// silent by design, and the player's result already says so.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The handler is process-wide; installed once, before the first ALSA call,
// so it never changes while another call may be reading it.
void QuietAlsaErrors()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

} // namespace

bool TAlsaPlayer::PlayTone(int32_t Freq, int32_t DurationMs, int32_t Volume, bool Chopped)
{
    QuietAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, DeviceName.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return false;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kToneRate,
                           1, kLatencyUs) < 0) {
        snd_pcm_close(pcm);
        return false;
    }

    for (const auto& write : SynthesizeTone(Freq, DurationMs, Volume, Chopped)) {
        // A short count is not resent: the rest of a bell is not worth a retry.
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, write.data(), write.size());
        if (written < 0 && snd_pcm_recover(pcm, static_cast<int>(written), 0) < 0)
            break;
    }
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return true;
}
