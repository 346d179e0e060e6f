#include "bell/bell.h"

#include <alsa/asoundlib.h>

namespace {

constexpr unsigned kLatencyUs = 500000; // room for the sound system to buffer a whole tone

} // namespace

bool PlayTone(int32_t Freq, int32_t DurationMs, int32_t Volume, bool Chopped, const std::string& DeviceName)
{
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
