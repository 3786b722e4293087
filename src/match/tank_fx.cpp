/*
 * Applies display changes to the first matching component found on an object or its children,
 * inactive ones included, and converts between directions and yaw angles.
 */
#include "match/tank_fx.h"

#include <cmath>

#include "engine/render/particle_system.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "util/audio_manager.h"

namespace game::fx {

void Play(engine::GameObject* effect) {
    if (!effect) return;
    if (auto* ps = effect->GetComponentInChildren<engine::ParticleSystem>(true)) ps->Play();
}

void Stop(engine::GameObject* effect, bool clear) {
    if (!effect) return;
    if (auto* ps = effect->GetComponentInChildren<engine::ParticleSystem>(true)) ps->Stop(true, clear);
}

void SetBar(engine::GameObject* bar, float value) {
    if (!bar) return;
    // Set without notification, so showing a value does not trigger the slider's change handlers.
    if (auto* s = bar->GetComponentInChildren<engine::Slider>(true)) s->SetValueWithoutNotify(value);
}

void SetText(engine::GameObject* label, const std::string& text) {
    if (!label) return;
    if (auto* l = label->GetComponentInChildren<engine::Label>(true)) l->SetText(text);
}

// A missing label gives an empty text, so callers can build log lines without a check.
std::string LabelText(engine::GameObject* label) {
    auto* l = label ? label->GetComponentInChildren<engine::Label>(true) : nullptr;
    return l ? l->text() : std::string();
}

void PlaySound(const std::string& clip, const glm::vec3& position, float pitch) {
    if (AudioManager* audio = AudioManager::GetInstance()) audio->Play3D(clip, position, pitch);
}

glm::quat Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

float YawOf(glm::vec3 d) {
    // Taking x before z makes forward 0 and right 90. Left comes out as -90 and is shifted to 270.
    float deg = glm::degrees(std::atan2(d.x, d.z));
    return deg < 0 ? deg + 360 : deg;
}

}  // namespace game::fx
