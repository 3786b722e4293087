/*
 * Simulates particles on the CPU, one step per Update. Play reseeds the generator, restarts the
 * clock and fires the burst; Simulate then ages what is out and turns elapsed time into Emit calls
 * until the duration ends. Stop ends emission but leaves particles to live out their time unless
 * told to clear them.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/app.h"
#include "engine/core/component_registry.h"

namespace engine {

float ParticleSystem::Random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 7;
    rng_ ^= rng_ << 17;
    // The top 24 bits fit a float exactly, so the result is at least 0 and below 1. The state must
    // not be 0, since the shifts would keep it there.
    return static_cast<float>(rng_ >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::Play(bool withChildren) {
    if (withChildren) {
        for (auto* p : gameObject().GetComponentsInChildren<ParticleSystem>(true))
            if (p != this) p->Play(false);
    }
    rng_ = randomSeed ? randomSeed : (app().random().NextU32() | 1ull) * 0x9E3779B97F4A7C15ull;
    if (rng_ == 0) rng_ = 1;
    playing_ = true;
    time_ = 0;
    emitDebt_ = 0;
    if (burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    if (withChildren)
        for (auto* p : gameObject().GetComponentsInChildren<ParticleSystem>(true))
            if (p != this) p->Stop(false, clear);
    playing_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Clear(bool withChildren) {
    if (withChildren)
        for (auto* p : gameObject().GetComponentsInChildren<ParticleSystem>(true))
            if (p != this) p->Clear(false);
    particles_.clear();
}

void ParticleSystem::Emit(int count) {
    const glm::vec3 origin = worldSpace ? transform().position() : glm::vec3(0);
    const glm::quat rot = worldSpace ? transform().rotation() : glm::quat(1, 0, 0, 0);
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        // A direction within the cone around local up.
        float cosMax = std::cos(glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)));
        // z is the cosine of the angle from up, and drawing it evenly spreads directions evenly
        // over the cone. A coneAngle of 60 gives z from 1 down to 0.5.
        float z = 1 - Random01() * (1 - cosMax);
        float phi = Random01() * 6.2831853f;
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        glm::vec3 dir = rot * glm::vec3(r * std::cos(phi), z, r * std::sin(phi));
        Particle p;
        // Changing the order or number of these draws changes how effects with a fixed randomSeed
        // look.
        p.position = origin + dir * shapeRadius * Random01();
        p.velocity = dir * glm::mix(startSpeed.x, startSpeed.y, Random01());
        p.lifetime = std::max(0.01f, glm::mix(startLifetime.x, startLifetime.y, Random01()));
        p.size = glm::mix(startSize.x, startSize.y, Random01());
        p.rotation = Random01() * 6.2831853f;
        p.spin = (Random01() - 0.5f) * 2;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing_) return;
    time_ += dt;
    emitDebt_ += emissionRate * dt;
    // The fraction is carried over: at 20 per second and steps of 0.016 s, the fourth step reaches
    // 1.28, emits one and keeps 0.28.
    int n = static_cast<int>(emitDebt_);
    emitDebt_ -= n;
    if (n > 0) Emit(n);
    if (time_ >= duration) {
        if (loop) {
            // The overshoot is kept, so 1.25 s in a 1 s loop becomes 0.25. The floor avoids fmod
            // by zero, which gives NaN.
            time_ = std::fmod(time_, std::max(duration, 1e-3f));
            if (burstCount > 0) Emit(burstCount);
        } else {
            playing_ = false;
        }
    }
}

void ParticleSystem::Start() {
    if (playOnAwake && !playing_) Play(false);
}
void ParticleSystem::Update() {
    Simulate(app().time().deltaTime);
}
void ParticleSystem::OnEnable() {
    ComponentRegistry<ParticleSystem>::Of(app()).Add(this);
}
void ParticleSystem::OnDisable() {
    ComponentRegistry<ParticleSystem>::Of(app()).Remove(this);
}
void ParticleSystem::OnDestroy() {
    ComponentRegistry<ParticleSystem>::Of(app()).Remove(this);
}

}  // namespace engine
