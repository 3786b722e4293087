/*
 * Opens the output that pulls sound from a Mixer and falls back to a silent device when that
 * fails. With SDL, a callback on SDL's own audio thread asks the mixer for frames; the silent
 * device instead mixes inside Pump and discards the result. Either way the mixer is held by bare
 * pointer or reference, so it must outlive the device.
 */
#include "engine/audio/audio_device.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <SDL.h>

#include "engine/audio/mixer.h"

namespace engine {
namespace {

class SilentDevice final : public AudioDevice {
  public:
    explicit SilentDevice(Mixer& mixer) : mixer_(mixer) {}
    bool silent() const override { return true; }
    std::string name() const override { return "silent"; }
    void Pump(double seconds) override {
        // The fraction of a frame is carried over: at 44100 Hz, 0.015 s is 661.5 frames, so one
        // call mixes 661 and the next 662. The clamp limits a long stall to one second of mixing.
        debt_ += std::clamp(seconds, 0.0, 1.0) * mixer_.sampleRate();
        int frames = static_cast<int>(debt_);
        debt_ -= frames;
        scratch_.resize(static_cast<size_t>(std::max(frames, 0)) * 2);
        if (frames > 0) mixer_.Mix(scratch_.data(), frames);
    }

  private:
    Mixer& mixer_;
    double debt_ = 0;
    std::vector<float> scratch_;
};

class SdlAudioDevice final : public AudioDevice {
  public:
    SdlAudioDevice(SDL_AudioDeviceID id, std::string name) : id_(id), name_(std::move(name)) {
        // SDL opens devices paused; this starts the callback.
        SDL_PauseAudioDevice(id_, 0);
    }
    ~SdlAudioDevice() override {
        // Closing first ends the callback before the subsystem goes away; the quit balances the
        // init in OpenAudioDevice.
        SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool silent() const override { return false; }
    std::string name() const override { return name_; }

  private:
    SDL_AudioDeviceID id_;
    std::string name_;
};

void Callback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(user);
    // The length counts bytes and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
    mixer->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

}  // namespace

std::unique_ptr<AudioDevice> MakeSilentAudioDevice(Mixer& mixer) {
    return std::make_unique<SilentDevice>(mixer);
}

std::unique_ptr<AudioDevice> OpenAudioDevice(Mixer& mixer, bool forceSilent, std::string* reason) {
    if (reason) reason->clear();
    if (forceSilent) {
        if (reason) *reason = "sound switched off";
        return MakeSilentAudioDevice(mixer);
    }
#ifdef __linux__
    // Without sound hardware or a sound server, ALSA only fails noisily: skip straight to silence.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    bool server = runtime && (std::filesystem::exists(std::string(runtime) + "/pulse/native") ||
                              std::filesystem::exists(std::string(runtime) + "/pipewire-0"));
    // A driver named in SDL_AUDIODRIVER still gets its attempt, even when neither a server nor
    // hardware is found.
    if (!std::getenv("SDL_AUDIODRIVER") && !server && !std::filesystem::exists("/dev/snd")) {
        if (reason) *reason = "no sound hardware";
        return MakeSilentAudioDevice(mixer);
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (reason) *reason = std::string("no audio subsystem: ") + SDL_GetError();
        return MakeSilentAudioDevice(mixer);
    }
    SDL_AudioSpec want{}, have{};
    want.freq = mixer.sampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    want.userdata = &mixer;
    // Zero allowed changes makes SDL convert to the hardware's format itself, so the callback can
    // rely on stereo floats at the mixer's rate.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        if (reason) *reason = std::string("no audio device: ") + SDL_GetError();
        // No device object exists yet to undo the init, so this path does it itself.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MakeSilentAudioDevice(mixer);
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    return std::make_unique<SdlAudioDevice>(id, driver ? driver : "sdl");
}

}  // namespace engine
