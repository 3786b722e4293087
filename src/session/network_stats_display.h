#pragma once
// A label that shows the connection's ping and the packets lost, refreshed every frame.

#include "engine/core/app.h"

namespace engine {
class Label;
}

namespace game {

class NetworkStatsDisplay : public engine::Behaviour<NetworkStatsDisplay> {
  public:
    void Awake() override;
    void Update() override;

  private:
    engine::Label* text_ = nullptr;
};

}  // namespace game
