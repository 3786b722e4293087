#pragma once
// A particle effect: emits camera-facing sprites (glow, smoke, sparks) with random
// lifetime, speed, size and direction from a seeded source, for a duration or in a loop.
// Play, stop and clear, optionally with the effects on child objects.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace engine {

struct Particle {
    glm::vec3 position;
    glm::vec3 velocity;
    float age = 0, lifetime = 1;
    float size = 1, rotation = 0, spin = 0;
};

class ParticleSystem final : public Behaviour<ParticleSystem> {
  public:
    float duration = 1;
    bool loop = false;
    bool playOnAwake = false;
    float emissionRate = 20;  // per second while playing
    int burstCount = 0;       // emitted at once when played
    glm::vec2 startLifetime{0.6f, 1.0f};
    glm::vec2 startSpeed{1, 3};
    glm::vec2 startSize{0.3f, 0.6f};
    float endSizeFactor = 1.5f;
    Color startColor{1, 0.8f, 0.4f, 1};
    Color endColor{1, 0.3f, 0.1f, 0};
    glm::vec3 gravity{0, 0, 0};
    float shapeRadius = 0.2f;
    float coneAngle = 180;  // degrees around local up; 180 = every direction
    bool worldSpace = true;
    bool additive = true;
    std::string sprite = "glow";
    uint32_t randomSeed = 0;  // 0: a new seed at every Play
    int maxParticles = 500;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    bool isPlaying() const { return playing_; }
    // Playing, or still showing particles emitted before a stop.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    size_t particleCount() const { return particles_.size(); }
    // Simulates dt seconds (called every frame; tests may call it directly).
    void Simulate(float dt);

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    float Random01();
    void Emit(int count);
    std::vector<Particle> particles_;
    bool playing_ = false;
    float time_ = 0, emitDebt_ = 0;
    uint64_t rng_ = 1;
};

}  // namespace engine
