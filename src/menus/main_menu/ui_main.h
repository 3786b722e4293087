#pragma once
// The match core's own menu: the player's name, the network mode (Online, LAN with its server
// address, Offline against bots), the mode, music and volume, and Play with a 10 s timer that
// gives up with a connection-error window. Opened from the main menu as "Match setup".

#include "engine/core/routine.h"
#include "menus/base_panel.h"

namespace engine {
class Dropdown;
class GameObject;
class Label;
class Slider;
class TextField;
class Toggle;
class Transform;
}  // namespace engine

namespace game {

class UIMain : public engine::Behaviour<UIMain, BasePanel> {
  public:
    static constexpr const char* KV_playerName = "KV_playerName";
    static constexpr const char* KV_gameMode = "KV_gameMode";
    static constexpr const char* KV_playMusic = "KV_playMusic";
    static constexpr const char* KV_appVolume = "KV_appVolume";
    static constexpr const char* KV_activeTank = "KV_activeTank";
    static constexpr float PLAY_TIMEOUT = 10.0f;
    static constexpr const char* ONLY_FREE_FOR_ALL = "Only the free-for-all can be played yet";

    engine::TextField* nameField = nullptr;
    engine::Dropdown* networkDropdown = nullptr;
    engine::Dropdown* modeDropdown = nullptr;
    engine::GameObject* serverRow = nullptr;
    engine::TextField* serverField = nullptr;
    engine::Toggle* musicToggle = nullptr;
    engine::Slider* volumeSlider = nullptr;
    engine::GameObject* loadingWindow = nullptr;
    engine::GameObject* errorWindow = nullptr;
    engine::Label* errorTxt = nullptr;

    // Builds the panel (closed) under a canvas element.
    static UIMain* Create(engine::Transform& parent);

    void Start() override;
    void OnDestroy() override;
    void OnNetworkChanged(int value);
    void OnModeChanged(int value);
    void OnMusicChanged(bool on);
    void OnVolumeChanged(float value);
    // Stores name, network mode, server address, music flag and volume.
    void CloseSettings();
    // Starts what the player chose: Online the free-for-all on the best measured region, LAN
    // the relay at the server address, Offline a match against bots.
    void Play();
    void RateApp();
    void OnConnectionError();

  private:
    void WriteDefaults();
    void ShowError(const std::string& text);
    engine::Routine PlayTimeout();
    engine::RoutineHandle timeout_;
    engine::EventId connectionFailed_ = 0;
};

}  // namespace game
