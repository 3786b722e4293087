#pragma once
// Mixes any number of playing voices into stereo float frames. The audio device calls Mix
// from its own thread; everything else is called from the main thread.
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class Mixer {
  public:
    using VoiceId = uint64_t;
    explicit Mixer(int sampleRate = 44100) : sampleRate_(sampleRate) {}

    // Starts a voice; returns 0 for an empty clip.
    VoiceId Play(AudioClipPtr clip, float volume, float pitch = 1.0f, bool loop = false, float pan = 0.0f);
    void Stop(VoiceId id);
    void StopAll();
    void SetVolume(VoiceId id, float volume);
    void SetPitch(VoiceId id, float pitch);
    void SetPan(VoiceId id, float pan);
    void SetLoop(VoiceId id, bool loop);
    bool IsPlaying(VoiceId id) const;
    // Seconds into the clip, or 0 once the voice has ended.
    float PlaybackTime(VoiceId id) const;
    void SetMasterVolume(float volume);
    float masterVolume() const;
    size_t voiceCount() const;
    int sampleRate() const { return sampleRate_; }

    // Adds nothing but writes `frames` interleaved stereo frames to `out`.
    void Mix(float* out, int frames);

  private:
    struct Voice {
        VoiceId id;
        AudioClipPtr clip;
        double position = 0;  // in clip samples
        float volume = 1, pitch = 1, pan = 0;
        bool loop = false;
    };
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;

    int sampleRate_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    float master_ = 1.0f;
};

}  // namespace engine
