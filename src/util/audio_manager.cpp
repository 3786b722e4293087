#include "util/audio_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "persistence/game_data.h"

namespace game {
using engine::AudioSystem;

AudioManager* AudioManager::GetInstance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<AudioManager>() : nullptr;
}

AudioManager* AudioManager::Create(engine::App& app) {
    engine::GameObject* go = app.CreateObject("AudioManager");
    auto* m = go->AddComponent<AudioManager>();
    return m;
}

void AudioManager::Awake() {
    if (!app().ClaimPersistentInstance(this)) return;
    if (!musicSource) {
        musicSource = gameObject().AddComponent<engine::AudioSource>();
        musicSource->loop = true;
    }
    if (!audioSource) audioSource = gameObject().AddComponent<engine::AudioSource>();
    if (musicClips.empty())
        musicClips = {AudioSystem::StockClip("music_menu"), AudioSystem::StockClip("music_match")};
    if (!playButtonSFX) playButtonSFX = AudioSystem::StockClip("button");
    if (!buyFailedSFX) buyFailedSFX = AudioSystem::StockClip("buy_failed");
    if (!buySuccessSFX) buySuccessSFX = AudioSystem::StockClip("buy_success");
    if (!startGameSFX) startGameSFX = AudioSystem::StockClip("match_start");
    musicSource->volume = GameData::Of(app()).MusicVolume();
    // A new scene starts its own track.
    sceneLoaded_ = app().scenes().sceneLoaded.Add([this](const engine::Scene&) {
        if (musicSource) musicSource->Stop();
    });
}

void AudioManager::OnDestroy() {
    if (sceneLoaded_) app().scenes().sceneLoaded.Remove(sceneLoaded_);
    sceneLoaded_ = 0;
    app().instances().ClearIf(this);
}

void AudioManager::PlayMusic(int index) {
    if (!musicSource || index < 0 || index >= static_cast<int>(musicClips.size())) return;
    musicSource->clip = musicClips[static_cast<std::size_t>(index)];
    musicSource->Play();
}

void AudioManager::Play2D(const engine::AudioClipPtr& clip) {
    float volume = GameData::Of(app()).SoundVolume();
    if (!clip || !audioSource || volume <= 0) return;
    audioSource->volume = volume;
    audioSource->PlayOneShot(clip);
}

}  // namespace game
