/*
 * Keeps a list of playing voices and sums them into stereo output. Control calls and the device
 * thread share that list under mutex_, and a voice is known outside only by its id. Mix advances
 * each voice and drops the finished ones, after which calls with their ids do nothing or return
 * false or 0.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Takes no lock, so the caller must hold mutex_. The pointer is good only until voices_ next
// changes.
Mixer::Voice* Mixer::Find(VoiceId id) {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}
const Mixer::Voice* Mixer::Find(VoiceId id) const {
    for (const auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

Mixer::VoiceId Mixer::Play(AudioClipPtr clip, float volume, float pitch, bool loop, float pan) {
    // Mix wraps by the sample count and PlaybackTime divides by the rate, so neither may be zero.
    // Ids start at 1, which leaves 0 free to mean no voice.
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return 0;
    std::lock_guard lock(mutex_);
    Voice v{nextId_++, std::move(clip)};
    v.volume = std::max(volume, 0.0f);
    v.pitch = std::clamp(pitch, 0.05f, 8.0f);
    v.pan = std::clamp(pan, -1.0f, 1.0f);
    v.loop = loop;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}
void Mixer::StopAll() {
    std::lock_guard lock(mutex_);
    voices_.clear();
}
void Mixer::SetVolume(VoiceId id, float volume) {
    std::lock_guard lock(mutex_);
    if (auto* v = Find(id)) v->volume = std::max(volume, 0.0f);
}
void Mixer::SetPitch(VoiceId id, float pitch) {
    std::lock_guard lock(mutex_);
    if (auto* v = Find(id)) v->pitch = std::clamp(pitch, 0.05f, 8.0f);
}
void Mixer::SetPan(VoiceId id, float pan) {
    std::lock_guard lock(mutex_);
    if (auto* v = Find(id)) v->pan = std::clamp(pan, -1.0f, 1.0f);
}
void Mixer::SetLoop(VoiceId id, bool loop) {
    std::lock_guard lock(mutex_);
    if (auto* v = Find(id)) v->loop = loop;
}
bool Mixer::IsPlaying(VoiceId id) const {
    std::lock_guard lock(mutex_);
    return Find(id) != nullptr;
}
float Mixer::PlaybackTime(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(id);
    return v ? static_cast<float>(v->position / v->clip->sampleRate) : 0.0f;
}
void Mixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::clamp(volume, 0.0f, 1.0f);
}
float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}
size_t Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void Mixer::Mix(float* out, int frames) {
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    std::lock_guard lock(mutex_);
    for (auto& v : voices_) {
        const auto& s = v.clip->samples;
        // A 22050 Hz clip at pitch 1 in a 44100 Hz mixer advances 0.5 samples per frame.
        const double step = v.pitch * static_cast<double>(v.clip->sampleRate) / sampleRate_;
        // Equal-power panning: the squares of both gains add up to volume squared. At centre each
        // is about 0.707, which the 1.414 factor in the last line brings back to 1.
        const float left = v.volume * std::sqrt(0.5f * (1.0f - v.pan));
        const float right = v.volume * std::sqrt(0.5f * (1.0f + v.pan));
        const double n = static_cast<double>(s.size());
        for (int f = 0; f < frames; ++f) {
            if (v.position >= n) {
                if (!v.loop) break;
                // Keeps the overshoot, so position 100.5 in a 100-sample loop resumes at 0.5
                // without a timing jump.
                v.position = std::fmod(v.position, n);
            }
            size_t i = static_cast<size_t>(v.position);
            float frac = static_cast<float>(v.position - static_cast<double>(i));
            float a = s[i];
            // The last sample blends towards the first one in a loop, or towards silence
            // otherwise.
            float b = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
            float x = a + (b - a) * frac;
            out[2 * f] += x * left;
            out[2 * f + 1] += x * right;
            v.position += step;
        }
    }
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.clip->samples.size(); });
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i] * master_ * 1.41421356f, -1.0f, 1.0f);
}

}  // namespace engine
