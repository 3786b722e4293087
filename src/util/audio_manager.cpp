/*
 * Plays music through one looping source, flat effects through a second, and positional effects
 * through pooled emitters. Awake claims the App's single instance and fills only the fields that
 * are still unset, so clips or sources assigned beforehand are kept. Effects read the volume from
 * GameData at each play, while the music source gets its volume once, in Awake.
 */
#include "util/audio_manager.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "match/pool_manager.h"
#include "persistence/game_data.h"
#include "util/game_sounds.h"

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
    // When the claim fails, the sources may stay null and no scene handler is added; PlayMusic,
    // Play2D and OnDestroy check for that.
    if (!app().ClaimPersistentInstance(this)) return;
    RegisterGameSounds();  // the game's sound set, for the clips below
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
    if (!oneShotPrefab) oneShotPrefab = app().content().Prefab("OneShotAudio");
    musicSource->volume = GameData::Of(app()).MusicVolume();
    // A new scene starts its own track.
    sceneLoaded_ = app().scenes().sceneLoaded.Add([this](const engine::Scene&) {
        if (musicSource) musicSource->Stop();
    });
}

void AudioManager::OnDestroy() {
    // The id is still 0 if Awake stopped at the claim, and then there is nothing to remove. The
    // handler captures this, so it must not outlive the component.
    if (sceneLoaded_) app().scenes().sceneLoaded.Remove(sceneLoaded_);
    sceneLoaded_ = 0;
    app().instances().ClearIf(this);
}

void AudioManager::PlayClick() {
    if (AudioManager* audio = GetInstance()) audio->Play2D(audio->playButtonSFX);
}

void AudioManager::PlayMusic(int index) {
    if (!musicSource || index < 0 || index >= static_cast<int>(musicClips.size())) return;
    musicSource->clip = musicClips[static_cast<std::size_t>(index)];
    musicSource->Play();
}

void AudioManager::Play2D(const engine::AudioClipPtr& clip) {
    float volume = GameData::Of(app()).SoundVolume();
    if (!clip || !audioSource || volume <= 0 || !app().GetSystem<AudioSystem>()) return;
    audioSource->volume = volume;
    audioSource->PlayOneShot(clip);
}

void AudioManager::Play3D(const engine::AudioClipPtr& clip, glm::vec3 position, float pitch) {
    float volume = GameData::Of(app()).SoundVolume();
    if (!clip || volume <= 0.01f || !oneShotPrefab || !app().GetSystem<AudioSystem>()) return;
    // The argument is the spread around normal pitch: 0.1 draws from 0.9 to 1.1, and the default 0
    // gives exactly 1.
    float p = app().random().Range(1 - pitch, 1 + pitch);
    engine::GameObject* shot = PoolManager::Spawn(oneShotPrefab.get(), position, glm::quat(1, 0, 0, 0));
    auto* source = shot ? shot->GetComponent<engine::AudioSource>() : nullptr;
    if (!source) return;
    // A pooled emitter may still carry the values of its last use, so clip, pitch and volume are
    // all set before it plays.
    source->clip = clip;
    source->pitch = p;
    source->volume = volume;
    // The emitter is given back after length / p seconds: a 1.2 s clip at pitch 0.8 needs 1.5 s.
    // The floor of 0.05 keeps the divisor positive when a wide spread draws a pitch near or below
    // zero.
    source->Play();
    // Back to the pool once the clip has played through at its pitch.
    PoolManager::Despawn(shot, clip->length() / std::max(p, 0.05f));
}

void AudioManager::Play3D(const std::string& clip, glm::vec3 position, float pitch) {
    if (!clip.empty()) Play3D(AudioSystem::StockClip(clip), position, pitch);
}

}  // namespace game
