#pragma once
// One row of the region list in the game-mode panel: the region's name with its players, its
// ping, a signal icon tinted by the ping, and a check mark when selected.

#include <functional>
#include <string>

#include "engine/core/app.h"
#include "engine/core/color.h"

namespace engine {
class Image;
class Label;
}  // namespace engine

namespace game {

class RegionOption : public engine::Behaviour<RegionOption> {
  public:
    static constexpr int MAX_HIGH_PING = 100;  // up to here the first colour
    static constexpr int MAX_LOW_PING = 170;   // up to here the second colour, above it the third

    engine::Image* checkMark = nullptr;
    engine::Image* wifiIcon = nullptr;
    engine::Label* nameRegion = nullptr;
    engine::Label* pingTxt = nullptr;
    engine::Color wifiColors[3] = {{0.2f, 0.8f, 0.2f, 1}, {1, 0.75f, 0.1f, 1}, {0.9f, 0.2f, 0.2f, 1}};

    int RegionID() const { return _regionID; }
    bool IsSelected() const { return _isSelected; }

    void Init(int id, const std::string& name, int playerLive, int ping, bool isSelect,
              std::function<void(int)> onClick);
    void OnSelected(bool isSelect);
    // The row's button: reports the row's region index.
    void OnClick();

  private:
    int _regionID = 0;
    bool _isSelected = false;
    std::function<void(int)> _onClick;
};

}  // namespace game
