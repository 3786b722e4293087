#pragma once
// The UI of one App: every frame it lays out the canvases (rectangles, layout groups, group
// alpha, clipping), builds the draw list the renderer draws, and routes pointer input to the
// elements. Several pointers are tracked at once, each with its own press, drag and release.
#include <map>
#include <memory>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class App;
class Canvas;
class Component;
class Font;
class GameObject;
class Input;
class SpriteAtlas;

class UiSystem final : public System {
  public:
    // The App's UI system; installs it (after the input system) on first use.
    static UiSystem& Of(App& app);
    explicit UiSystem(App& app);

    // Pixels a pointer must move from its press before a drag begins ("ui.drag_threshold").
    float dragThreshold = 10;
    // Pixels at the bottom of the screen kept as a strip of their own (a banner): every screen
    // canvas but those covering the strip is laid out in the rest, as on a screen that much shorter.
    float reservedBottom = 0;

    // Lays out every canvas and rebuilds the input targets and, with `draw`, the draw list.
    void Layout(bool draw = true);
    const UiDrawList& drawList() const { return drawList_; }
    // The topmost element taking input at a screen pixel, or nullptr; with `skip`, the topmost
    // one outside that element (what a tap would reach were it not there).
    GameObject* Raycast(glm::vec2 pixel, const GameObject* skip = nullptr);
    // Routes this frame's pointer events of `input` (done at the start of every frame).
    void Route(Input& input);
    // The element holding keyboard focus (a text field), or nullptr.
    GameObject* focused() const { return focus_.get(); }
    void SetFocus(GameObject* go);
    // Is a pointer pressed over UI (so game code can ignore it)?
    bool IsPointerOverUi(int pointerId) const;

    // The point of a screen pixel in an element's own plane (false when the ray misses it).
    bool ScreenPointToLocalPointInRectangle(const RectTransform& rt, glm::vec2 pixel, glm::vec2& local);
    bool ScreenPointToWorldPointInRectangle(const RectTransform& rt, glm::vec2 pixel, glm::vec3& world);

    void OnPhase(Phase phase) override;
    void OnDestroyed(GameObject& object) override;

  private:
    struct Target {
        GameObject* object;
        RectTransform* rect;
        glm::vec4 clip;
        bool clipped;
        bool world;
    };
    struct Track {
        Ref<GameObject> pressed;
        Ref<Component> down, click, drag;
        glm::vec2 pressPosition{0}, last{0};
        bool dragging = false;
    };
    struct VisitState;
    struct Overlay;
    void Visit(GameObject& go, const Rect& parentRect, const glm::mat4& parentWorld, VisitState state,
               bool root);
    bool WorldCanvas(const RectTransform& rt) const;
    Ray RayFor(const RectTransform& rt, glm::vec2 pixel, bool& ok) const;
    PointerEventData EventFor(int id, glm::vec2 pos, const Track& t) const;

    App& app_;
    std::shared_ptr<SpriteAtlas> sprites_;
    std::shared_ptr<Font> font_;
    UiDrawList drawList_;
    std::vector<Target> targets_;
    std::map<int, Track> tracks_;
    Ref<GameObject> focus_;
    glm::vec2 screen_{0};
    Camera* camera_ = nullptr;
    bool drawing_ = true;
    std::vector<Overlay> overlays_;  // overriding canvases met in this pass, drawn after the rest
    const GameObject* overlayRoot_ = nullptr;
    std::size_t overlaySeq_ = 0;
};

}  // namespace engine
