#pragma once
// The sound output that drains a Mixer: an SDL2 audio device, or a silent device when none
// opens (machines without sound). The silent one still advances the voices in real time,
// so playback state behaves the same everywhere.
#include <memory>
#include <string>

namespace engine {

class Mixer;

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    virtual bool silent() const = 0;
    virtual std::string name() const = 0;
    // Called once per frame with the real seconds since the last call.
    virtual void Pump(double seconds) {}
};

// Opens SDL's default output for `mixer`; falls back to a silent device and says why in
// `reason` (empty when the real device opened). `forceSilent` skips the attempt.
std::unique_ptr<AudioDevice> OpenAudioDevice(Mixer& mixer, bool forceSilent, std::string* reason = nullptr);
std::unique_ptr<AudioDevice> MakeSilentAudioDevice(Mixer& mixer);

}  // namespace engine
