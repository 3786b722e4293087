#pragma once
// Plays the music tracks and every sound effect of the game at the player's volume settings:
// plain one-shots, and positional ones from pooled emitters. One per App; it survives scene
// loads. Silent on an App without sound output (tests and benchmarks without presentation).

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/app.h"

namespace engine {
class AudioSource;
}

namespace game {

class AudioManager : public engine::Behaviour<AudioManager> {
  public:
    engine::AudioSource* musicSource = nullptr;
    engine::AudioSource* audioSource = nullptr;
    std::vector<engine::AudioClipPtr> musicClips;  // [0] main menu, [1] match
    engine::AudioClipPtr playButtonSFX, buyFailedSFX, buySuccessSFX, startGameSFX;
    engine::Ref<engine::GameObject> oneShotPrefab;  // an object with a positional audio source

    static AudioManager* GetInstance();
    // An AudioManager object with the stock clips, kept across scene loads.
    static AudioManager* Create(engine::App& app);

    void PlayMusic(int index);
    // Plays the clip once at SoundVolume; nothing when the volume is 0.
    void Play2D(const engine::AudioClipPtr& clip);
    // The button sound of every screen, through the App's audio manager when there is one.
    static void PlayClick();
    // Plays the clip at `position` from a pooled emitter at SoundVolume, its pitch drawn from
    // [1 - pitch, 1 + pitch]; nothing for an absent clip or a volume of 0.01 or less.
    void Play3D(const engine::AudioClipPtr& clip, glm::vec3 position, float pitch = 0);
    // Play3D of a stock clip by name ("" plays nothing).
    void Play3D(const std::string& clip, glm::vec3 position, float pitch = 0);

    void Awake() override;
    void OnDestroy() override;

  private:
    engine::EventId sceneLoaded_ = 0;
};

}  // namespace game
