#pragma once
// Plays the music tracks and the non-positional sound effects of the game at the player's
// volume settings. One per App; it survives scene loads.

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

    static AudioManager* GetInstance();
    // An AudioManager object with the stock clips, kept across scene loads.
    static AudioManager* Create(engine::App& app);

    void PlayMusic(int index);
    // Plays the clip once at SoundVolume; nothing when the volume is 0.
    void Play2D(const engine::AudioClipPtr& clip);

    void Awake() override;
    void OnDestroy() override;

  private:
    engine::EventId sceneLoaded_ = 0;
};

}  // namespace game
