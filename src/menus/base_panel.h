#pragma once
// The base of every pop-up screen: opening and closing with a fade of the whole panel, the
// visibility of the hearts-and-tokens bar while it is up, and the panel_opened / panel_closed
// events with the panel's name.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/app.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"

namespace game {

class BasePanel : public engine::Component {
  public:
    static constexpr float TIME_FADDING_POPUP = 0.25f;

    engine::CanvasGroup* canvasGroup = nullptr;  // when present, opening and closing fade it
    bool isActiveStatsUI = true;                 // the hearts-and-tokens bar stays up while open
    std::string panelName;                       // reported in events; the element is "<name>.panel"

    bool IsOpen() const { return _isOpen; }
    virtual void Init() {}
    virtual void Open();
    virtual void Close();
    virtual void UIReset() {}

    // Gives the panel its name and its object the stable element name "<name>.panel".
    void SetPanelName(const std::string& name);
    void RemapReferences(const engine::CloneMap& map) override { map.Remap(canvasGroup); }

  protected:
    // Extra fields of the panel's events (dialogs add their title and message).
    virtual nlohmann::ordered_json EventFields() const { return nlohmann::ordered_json::object(); }

    bool _isOpen = false;
    bool _cacheStatUIStt = false;

  private:
    void Report(const char* event);
    engine::TweenHandle fade_;
};

}  // namespace game
