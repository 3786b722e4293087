/*
 * Keeps at most one main voice per component, by its mixer id in voice_, where 0 means none, and
 * starts one-shots as separate voices beside it. Level and pan come from the main camera's
 * position when a voice starts, and are worked out again each frame for the main voice. Enabling
 * registers the component, which is how AudioSystem reaches it after LateUpdate.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/core/app.h"
#include "engine/core/camera.h"
#include "engine/core/component_registry.h"

namespace engine {

// A copy takes the settings but no voice ids, so a clone can't stop or alter the original's
// sounds.
AudioSource::AudioSource(const AudioSource& o)
    : Behaviour(o),
      clip(o.clip),
      volume(o.volume),
      pitch(o.pitch),
      loop(o.loop),
      mute(o.mute),
      playOnAwake(o.playOnAwake),
      spatialBlend(o.spatialBlend),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance) {}

Mixer* AudioSource::mixer() const {
    return &AudioSystem::Of(app()).mixer();
}

float AudioSource::Attenuation(float d) const {
    float lo = std::max(minDistance, 0.01f);
    if (d >= maxDistance) return 0;
    if (d <= lo) return 1;
    // Inverse distance, faded to silence over the last fifth of the range.
    float g = lo / d;
    // With minDistance 1 and maxDistance 60 the fade starts at 48, so d = 54 gives 1/54 * 0.5,
    // about 0.009.
    float fadeStart = maxDistance * 0.8f;
    if (d > fadeStart) g *= (maxDistance - d) / (maxDistance - fadeStart);
    return g;
}

void AudioSource::Gains(float& gain, float& pan) const {
    gain = mute ? 0 : volume;
    pan = 0;
    float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    if (blend <= 0) return;
    Camera* cam = Camera::Main(app());
    if (!cam) return;
    glm::vec3 to = transform().position() - cam->transform().position();
    float d = glm::length(to);
    // A blend of 0.5 with attenuation 0.2 leaves 0.5 + 0.1 = 0.6 of the volume.
    gain *= 1 - blend + blend * Attenuation(d);
    // At the listener's own position there is no direction to divide out, so the pan stays 0.
    if (d > 1e-4f) pan = blend * 0.8f * glm::dot(to / d, cam->transform().right());
}

void AudioSource::Play() {
    Stop();
    if (!clip) return;
    float gain, pan;
    Gains(gain, pan);
    voice_ = mixer()->Play(clip, gain, pitch, loop, pan);
}

void AudioSource::Stop() {
    if (voice_) mixer()->Stop(voice_);
    voice_ = 0;
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
    if (!c) return;
    float gain, pan;
    Gains(gain, pan);
    // Drops the ids of ended shots, so the list doesn't grow with each call.
    std::erase_if(shots_, [&](Mixer::VoiceId id) { return !mixer()->IsPlaying(id); });
    shots_.push_back(mixer()->Play(c, gain * volumeScale, pitch, false, pan));
}

bool AudioSource::isPlaying() const {
    return voice_ && mixer()->IsPlaying(voice_);
}
float AudioSource::time() const {
    return voice_ ? mixer()->PlaybackTime(voice_) : 0.0f;
}

void AudioSource::UpdateVoice() {
    if (!voice_) return;
    Mixer* m = mixer();
    if (!m->IsPlaying(voice_)) {
        // A voice that ran out is forgotten here, so later calls don't look up a dead id.
        voice_ = 0;
        return;
    }
    float gain, pan;
    Gains(gain, pan);
    m->SetVolume(voice_, gain);
    m->SetPitch(voice_, pitch);
    m->SetPan(voice_, pan);
    m->SetLoop(voice_, loop);
}

void AudioSource::Start() {
    if (playOnAwake) Play();
}
void AudioSource::OnEnable() {
    ComponentRegistry<AudioSource>::Of(app()).Add(this);
}
void AudioSource::OnDisable() {
    Stop();
    ComponentRegistry<AudioSource>::Of(app()).Remove(this);
}
void AudioSource::OnDestroy() {
    Stop();
    ComponentRegistry<AudioSource>::Of(app()).Remove(this);
}

}  // namespace engine
