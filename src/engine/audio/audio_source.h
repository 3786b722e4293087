#pragma once
// Plays a clip from an object: volume, pitch, loop, and for positional sound a blend towards
// distance attenuation and panning against the listener (the main camera).
#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource final : public Behaviour<AudioSource> {
  public:
    AudioSource() = default;
    AudioSource(const AudioSource& o);

    AudioClipPtr clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;
    float spatialBlend = 0;  // 0: plain stereo sound, 1: fully positional
    float minDistance = 1;
    float maxDistance = 60;

    void Play();
    void Stop();
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1);
    bool isPlaying() const;
    float time() const;
    // Gain from distance for a listener `distance` away (1 inside minDistance, 0 beyond max).
    float Attenuation(float distance) const;
    // Applies volume, pitch and position to the playing voices (every frame).
    void UpdateVoice();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void Gains(float& gain, float& pan) const;
    Mixer* mixer() const;
    Mixer::VoiceId voice_ = 0;
    std::vector<Mixer::VoiceId> shots_;
};

}  // namespace engine
