/*
 * Ties the mixer, its output and the sources to the frame loop of one App, while finished stock
 * clips are shared by the whole process. After LateUpdate each registered source refreshes its
 * voice, and then the device is pumped.
 */
#include "engine/audio/audio_system.h"

#include <mutex>

#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/core/app.h"
#include "engine/core/component_registry.h"

namespace engine {

AudioSystem& AudioSystem::Of(App& app) {
    if (auto* s = app.GetSystem<AudioSystem>()) return *s;
    return *static_cast<AudioSystem*>(app.AddSystem(std::make_unique<AudioSystem>(app, false)));
}

AudioSystem::AudioSystem(App& app, bool openDevice) : app_(app), mixer_(44100) {
    device_ = OpenAudioDevice(mixer_, !openDevice, &reason_);
    if (!openDevice) reason_.clear();
    mixer_.SetMasterVolume(static_cast<float>(app.settings().GetDouble("audio.master_volume", 1.0)));
}

AudioSystem::~AudioSystem() {
    // The device goes before the mixer, since its thread may still be calling Mix.
    device_.reset();
}

AudioClipPtr AudioSystem::StockClip(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, AudioClipPtr, std::less<>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    AudioClipPtr clip = SynthesizeClip(name);
    // An unknown name isn't cached, so a clip registered later is still found. A cached clip stays
    // even if its recipe is replaced.
    if (clip) cache.emplace(std::string(name), clip);
    return clip;
}

Mixer::VoiceId AudioSystem::PlayOneShot(const AudioClipPtr& clip, float volume, float pitch) {
    return mixer_.Play(clip, volume, pitch, false, 0);
}

void AudioSystem::OnPhase(Phase phase) {
    if (phase != Phase::AfterLateUpdate) return;
    for (AudioSource* s : ComponentRegistry<AudioSource>::Of(app_).items()) s->UpdateVoice();
    // Unscaled time keeps sound at its real pace when timeScale slows or stops the game.
    device_->Pump(app_.time().unscaledDeltaTime);
}

}  // namespace engine
