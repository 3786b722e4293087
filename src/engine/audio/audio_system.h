#pragma once
// Sound of one App: the mixer, its output device, the stock clips, the master volume, and
// the per-frame update of positional sources against the listener.
#include <map>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/core/system.h"

namespace engine {

class App;

class AudioSystem final : public System {
  public:
    // The App's audio system; installs one with a silent device on first use.
    static AudioSystem& Of(App& app);
    AudioSystem(App& app, bool openDevice);
    ~AudioSystem() override;

    Mixer& mixer() { return mixer_; }
    AudioDevice& device() { return *device_; }
    // Why the real device did not open ("" when it did or none was asked for).
    const std::string& fallbackReason() const { return reason_; }
    void SetMasterVolume(float v) { mixer_.SetMasterVolume(v); }
    float masterVolume() const { return mixer_.masterVolume(); }
    // A stock clip by name (synthesised once per process), or nullptr.
    static AudioClipPtr StockClip(std::string_view name);
    // Plays a clip once without a source (overlapping one-shots mix).
    Mixer::VoiceId PlayOneShot(const AudioClipPtr& clip, float volume = 1, float pitch = 1);

    void OnPhase(Phase phase) override;

  private:
    App& app_;
    Mixer mixer_;
    std::unique_ptr<AudioDevice> device_;
    std::string reason_;
};

}  // namespace engine
