#pragma once
// The local ad network's visible face: a full-screen placeholder over everything while an
// interstitial or rewarded video is shown, with its countdown and a close button
// ("ad.close"), and a strip at the bottom while a banner is visible ("ad.banner"). The banner's
// strip is the screen's own: the game's screens are laid out in what is left above it.

#include "engine/core/component.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine

namespace platform {

class LocalAdNetwork;

class AdPlaceholder final : public engine::Behaviour<AdPlaceholder> {
  public:
    LocalAdNetwork* network = nullptr;  // owned by the ads service; cleared when it goes

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    engine::GameObject* overlay_ = nullptr;
    engine::GameObject* banner_ = nullptr;
    engine::Label* title_ = nullptr;
    engine::Label* countdown_ = nullptr;
};

}  // namespace platform
