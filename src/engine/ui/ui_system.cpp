/*
 * Lays out canvas trees, builds their draw list and routes pointer input to them. Layout sorts the
 * root canvases and Visit walks each tree, resolving rectangles, painting graphics and recording
 * hit targets in drawing order. At the start of a frame a pass without drawing refreshes those
 * targets, and Route then searches them from the last to the first, so what is painted on top is
 * hit first. A second pass after LateUpdate produces the picture. Between press and release, a
 * Track per pointer remembers which components receive its events.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <typeinfo>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/app.h"
#include "engine/core/component_registry.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/screen.h"
#include "engine/ui/sprite_atlas.h"

namespace engine {

// Settings inherited down the tree. Visit takes it by value, so what an object changes reaches its
// descendants but not its siblings.
struct UiSystem::VisitState {
    float alpha = 1;
    bool blocks = true;
    bool interactable = true;
    bool clipped = false;
    // Left, bottom, right and top in screen pixels; meaningful only while clipped is set.
    glm::vec4 clip{0};
    bool world = false;
};

// Everything needed to resume Visit later at a canvas that was put off, with the values its parent
// would have passed.
struct UiSystem::Overlay {
    GameObject* object;
    Rect parentRect;
    glm::mat4 parentWorld;
    VisitState state;
    int order;
    std::size_t seq;
};

UiSystem& UiSystem::Of(App& app) {
    if (auto* s = app.GetSystem<UiSystem>()) return *s;
    // The input system is set up first, since this system reads its events at every frame start.
    InputSystem::Of(app);
    return *static_cast<UiSystem*>(app.AddSystem(std::make_unique<UiSystem>(app)));
}

UiSystem::UiSystem(App& app) : app_(app), sprites_(SpriteAtlas::Default()), font_(Font::Default()) {
    dragThreshold = static_cast<float>(app.settings().GetDouble("ui.drag_threshold", 10.0));
}

void UiSystem::OnPhase(Phase phase) {
    if (phase == Phase::FrameStart) {
        Layout(false);  // rectangles for routing; the frame's picture is built after LateUpdate
        Route(InputSystem::InputOf(app_));
    } else if (phase == Phase::AfterLateUpdate) {
        Layout();
    }
}

// Forgets presses on the dying object, so later moves and the release of that pointer find no
// track and are ignored.
void UiSystem::OnDestroyed(GameObject& object) {
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (it->second.pressed.get() == &object)
            it = tracks_.erase(it);
        else
            ++it;
    }
}

// Rebuilds the hit targets on each call. With draw false the draw list keeps the content of the
// last drawing pass.
void UiSystem::Layout(bool draw) {
    drawing_ = draw;
    screen_ = Screen::Size(app_);
    camera_ = Camera::Main(app_);
    if (draw) drawList_.Clear();
    targets_.clear();
    overlays_.clear();
    overlaySeq_ = 0;
    std::vector<Canvas*> roots;
    for (Canvas* c : ComponentRegistry<Canvas>::Of(app_).items()) {
        if (!c->isActiveAndEnabled()) continue;
        Transform* parent = c->transform().parent();
        // Nested canvases are reached by Visit through their root; listing them here would visit
        // them twice.
        if (parent && parent->gameObject().GetComponentInParent<Canvas>()) continue;  // nested
        roots.push_back(c);
    }
    // The stable sort keeps registry order between canvases of equal sortingOrder.
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        bool wa = a->renderMode == Canvas::RenderMode::World, wb = b->renderMode == Canvas::RenderMode::World;
        if (wa != wb) return wa;  // world canvases are drawn with the arena, before the overlay
        return a->sortingOrder < b->sortingOrder;
    });
    for (Canvas* c : roots) {
        GameObject& go = c->gameObject();
        auto* rt = go.GetComponent<RectTransform>();
        if (!rt) rt = go.AddComponent<RectTransform>();
        VisitState state;
        if (c->renderMode == Canvas::RenderMode::World) {
            if (camera_ && !camera_->ShowsLayer(go.layer())) continue;  // culled with its layer
            state.world = true;
            glm::vec2 size = rt->sizeDelta;
            // The rectangle is placed so that the pivot is the local origin: size 200 x 100 with
            // pivot 0.5, 0.5 gives {-100, -50, 200, 100}.
            rt->SetResolvedRect({-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y});
            c->SetLayoutResult(1, {0, 0, screen_.x, screen_.y});
            Transform* p = go.transform().parent();
            glm::mat4 parentWorld = p ? p->localToWorld() : glm::mat4(1);
            Visit(go, rt->rect(), parentWorld, state, true);
        } else {
            // The strip is limited so that at least one pixel of height remains on a screen of one
            // pixel or more; a zero height would leave the canvas nothing to scale to.
            const float bottom =
                c->coversReservedStrip ? 0.f : std::clamp(reservedBottom, 0.f, std::max(0.f, screen_.y - 1));
            const glm::vec2 area{screen_.x, screen_.y - bottom};
            float scale = c->ScaleFactorFor(area);
            c->SetLayoutResult(scale, {0, bottom, area.x, area.y});
            go.transform().localPosition = {0, bottom, 0};
            go.transform().localRotation = glm::quat(1, 0, 0, 0);
            go.transform().localScale = {scale, scale, 1};
            rt->pivot = {0, 0};
            // The rectangle is in canvas units, and the world matrix scales it back to pixels: an
            // area of 960 x 540 at scale 0.5 gives 1920 x 1080 units.
            rt->SetResolvedRect({0, 0, area.x / scale, area.y / scale});
            Visit(go, rt->rect(), glm::mat4(1), state, true);
        }
    }
    // Overriding canvases last, lowest order first (in the order met on a tie); one may hold more.
    while (!overlays_.empty()) {
        auto next =
            std::min_element(overlays_.begin(), overlays_.end(), [](const Overlay& a, const Overlay& b) {
                return a.order != b.order ? a.order < b.order : a.seq < b.seq;
            });
        // Copied out before the erase, because the Visit below may append to overlays_ and would
        // invalidate a reference into it.
        Overlay o = *next;
        overlays_.erase(next);
        // Tells Visit that this canvas's turn has come; without the mark it would be queued again
        // and the loop would not end.
        overlayRoot_ = o.object;
        Visit(*o.object, o.parentRect, o.parentWorld, o.state, false);
    }
    overlayRoot_ = nullptr;
}

// Handles one object, then its children: sort its components, resolve the rectangle, compute the
// world matrix, apply group settings, paint, record a target, narrow the clip. The order matters,
// as each step uses results of the ones before it.
void UiSystem::Visit(GameObject& go, const Rect& parentRect, const glm::mat4& parentWorld, VisitState state,
                     bool root) {
    if (!go.activeSelf()) return;
    // One pass over the components; exact type checks are much cheaper than failed casts.
    RectTransform* rt = nullptr;
    LayoutGroup* group = nullptr;
    CanvasGroup* canvasGroup = nullptr;
    bool mask = false;
    Graphic* graphics[4];
    int graphicCount = 0;
    for (const auto& c : go.components()) {
        if (c->IsDestroyed()) continue;
        Component* p = c.get();
        const std::type_info& type = typeid(*p);
        if (type == typeid(RectTransform)) {
            if (!rt) rt = static_cast<RectTransform*>(p);
        } else if (type == typeid(Image) || type == typeid(Label)) {
            // At most four graphics per object are kept, in component order; further ones are
            // neither drawn nor hit.
            if (graphicCount < 4) graphics[graphicCount++] = static_cast<Graphic*>(p);
        } else if (type == typeid(LayoutGroup)) {
            group = static_cast<LayoutGroup*>(p);
        } else if (type == typeid(CanvasGroup)) {
            canvasGroup = static_cast<CanvasGroup*>(p);
        } else if (type == typeid(RectMask)) {
            mask = true;
        } else if (type == typeid(Canvas)) {
            auto* nested = static_cast<Canvas*>(p);
            // Only a nested, enabled canvas of a screen tree can be put off; in a world tree
            // overrideSorting has no effect here.
            if (!root && !state.world && nested->overrideSorting && nested->enabled() &&
                &go != overlayRoot_) {
                VisitState s = state;
                // A canvas drawn on top escapes the masks of its ancestors but still inherits
                // their alpha and interaction flags.
                s.clipped = false;
                overlays_.push_back({&go, parentRect, parentWorld, s, nested->sortingOrder, overlaySeq_++});
                return;
            }
        } else if (auto* g = dynamic_cast<Graphic*>(p); g && graphicCount < 4) {
            graphics[graphicCount++] = g;
        }
    }
    // A root's rectangle was already set by Layout and has no parent rectangle to resolve against.
    if (rt && !root) rt->Resolve(parentRect);
    if (rt && group && group->enabled()) {
        group->Arrange(*rt);
        // Fitting to the content can change the object's own size, so its rectangle is resolved
        // again and the children are arranged a second time within the new one.
        if (group->fitContent && !root) {
            rt->Resolve(parentRect);
            group->Arrange(*rt);
        }
    }
    const Transform& t = go.transform();
    glm::mat4 world = parentWorld;
    // Screen roots take only position and scale, which Layout has just set; everything else builds
    // on the parent's matrix, rotation included.
    if (!root || state.world) {
        world = parentWorld * glm::translate(glm::mat4(1), t.localPosition) *
                glm::mat4_cast(t.localRotation) * glm::scale(glm::mat4(1), t.localScale);
    } else {
        world = glm::translate(glm::mat4(1), t.localPosition) * glm::scale(glm::mat4(1), t.localScale);
    }
    Rect rect = rt ? rt->rect() : parentRect;
    if (rt) {
        rt->SetWorldMatrix(world);
        if (!state.world) {
            glm::vec3 c[4];
            rt->GetWorldCorners(c);
            // The box around all four corners, so a rotated rectangle gets bounds larger than
            // itself.
            glm::vec4 b{c[0].x, c[0].y, c[0].x, c[0].y};
            for (auto& p : c)
                b = {std::min(b.x, p.x), std::min(b.y, p.y), std::max(b.z, p.x), std::max(b.w, p.y)};
            rt->SetScreenBounds(b);
        }
    }
    if (canvasGroup && canvasGroup->enabled()) {
        // Nested groups multiply: 0.5 inside 0.5 gives 0.25. The two flags can only be switched
        // off on the way down, never back on.
        state.alpha *= std::clamp(canvasGroup->alpha, 0.0f, 1.0f);
        state.blocks = state.blocks && canvasGroup->blocksRaycasts;
        state.interactable = state.interactable && canvasGroup->interactable;
    }
    UiDrawContext ctx;
    ctx.list = &drawList_;
    ctx.world = world;
    ctx.rect = rect;
    ctx.alpha = state.alpha;
    ctx.sprites = sprites_.get();
    ctx.font = font_.get();
    bool target = false;
    for (int i = 0; i < graphicCount; ++i) {
        Graphic* graphic = graphics[i];
        if (!graphic->enabled()) continue;
        // A fully transparent graphic is not drawn but still counts as a raycast target below.
        if (drawing_ && state.alpha > 0) {
            drawList_.SetState(state.world, state.clipped, state.clip);
            ctx.stateTint = graphic->stateTint;
            graphic->Populate(ctx);
        }
        target = target || graphic->raycastTarget;
    }
    // Recorded before the children, which therefore win a hit over their parent, and before this
    // object's own mask, which clips only its descendants.
    if (rt && target && state.blocks && state.interactable)
        targets_.push_back({&go, rt, state.clip, state.clipped, state.world});
    if (rt && !state.world && mask) {
        glm::vec4 b = rt->screenBounds();
        // Nested masks intersect: {0, 0, 100, 100} with {50, 50, 200, 200} leaves {50, 50, 100,
        // 100}. Masks that don't overlap give a left edge beyond the right or a bottom above the
        // top, which no pixel can satisfy in Raycast.
        if (state.clipped)
            b = {std::max(b.x, state.clip.x), std::max(b.y, state.clip.y), std::min(b.z, state.clip.z),
                 std::min(b.w, state.clip.w)};
        state.clip = b;
        state.clipped = true;
    }
    for (Transform* child : t.children()) Visit(child->gameObject(), rect, world, state, false);
}

// Climbs to the outermost canvas, since only the root's render mode decides how the tree is laid
// out.
bool UiSystem::WorldCanvas(const RectTransform& rt) const {
    Canvas* c = rt.gameObject().GetComponentInParent<Canvas>();
    while (c) {
        Transform* p = c->transform().parent();
        Canvas* up = p ? p->gameObject().GetComponentInParent<Canvas>() : nullptr;
        if (!up) break;
        c = up;
    }
    return c && c->renderMode == Canvas::RenderMode::World;
}

// Screen canvases use pixels as world units, so their ray simply runs along +z through the pixel.
// World canvases need a camera; without one ok becomes false and the returned ray must not be
// used.
Ray UiSystem::RayFor(const RectTransform& rt, glm::vec2 pixel, bool& ok) const {
    ok = true;
    if (!WorldCanvas(rt)) return {{pixel.x, pixel.y, -1000.0f}, {0, 0, 1}};
    Camera* cam = camera_ ? camera_ : Camera::Main(app_);
    if (!cam) {
        ok = false;
        return {};
    }
    return cam->ScreenPointToRay(pixel, screen_);
}

bool UiSystem::ScreenPointToWorldPointInRectangle(const RectTransform& rt, glm::vec2 pixel,
                                                  glm::vec3& world) {
    bool ok;
    Ray ray = RayFor(rt, pixel, ok);
    if (!ok) return false;
    const glm::mat4& m = rt.worldMatrix();
    glm::vec3 o = glm::vec3(m * glm::vec4(0, 0, 0, 1));
    // The cross product of the rectangle's world axes is normal to its plane. Its length cancels
    // out in dist, so it needs no normalising.
    glm::vec3 n = glm::cross(glm::vec3(m * glm::vec4(1, 0, 0, 0)), glm::vec3(m * glm::vec4(0, 1, 0, 0)));
    float denom = glm::dot(ray.direction, n);
    // A ray parallel to the plane, or a rectangle scaled to nothing, has no usable crossing point.
    if (std::abs(denom) < 1e-9f) return false;
    // For an unrotated screen rectangle at z 0 the ray starts at z -1000 and dist is 1000, which
    // puts the hit at the pixel itself. A negative distance means the plane lies behind the ray's
    // origin.
    float dist = glm::dot(o - ray.origin, n) / denom;
    if (dist < 0) return false;
    world = ray.origin + ray.direction * dist;
    return true;
}

bool UiSystem::ScreenPointToLocalPointInRectangle(const RectTransform& rt, glm::vec2 pixel,
                                                  glm::vec2& local) {
    glm::vec3 world;
    if (!ScreenPointToWorldPointInRectangle(rt, pixel, world)) return false;
    // Undoes position, rotation and scale: with the origin at 0, 0 and scale 0.5, pixel 300, 200
    // becomes local 600, 400.
    glm::vec4 l = glm::inverse(rt.worldMatrix()) * glm::vec4(world, 1);
    local = {l.x, l.y};
    return true;
}

GameObject* UiSystem::Raycast(glm::vec2 pixel, const GameObject* skip) {
    // Backwards through the drawing order, so the topmost target is tested first and screen
    // canvases come before world ones.
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        const Target& t = *it;
        // Targets date from the last Layout, and a handler called since then may have switched an
        // object off.
        if (!t.object->activeInHierarchy() || t.object->IsDestroyed()) continue;
        if (skip && t.object->transform().IsChildOf(&skip->transform())) continue;
        if (t.clipped &&
            !(pixel.x >= t.clip.x && pixel.x <= t.clip.z && pixel.y >= t.clip.y && pixel.y <= t.clip.w))
            continue;
        glm::vec2 local;
        if (ScreenPointToLocalPointInRectangle(*t.rect, pixel, local) && t.rect->rect().Contains(local))
            return t.object;
    }
    return nullptr;
}

namespace {

// The nearest component at or above `go` that takes an event of `kind`.
Component* HandlerFor(GameObject* go, unsigned kind) {
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            if (!c->isActiveAndEnabled()) continue;
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (h && (h->pointerEvents() & kind)) return c.get();
        }
    }
    return nullptr;
}

// Looked up anew for every event, because a component may have been disabled or have gone since
// the press that chose it.
PointerHandler* AsHandler(const Ref<Component>& ref) {
    Component* c = ref.get();
    if (!c || !c->isActiveAndEnabled()) return nullptr;
    return dynamic_cast<PointerHandler*>(c);
}

Component* FocusFor(GameObject* go) {
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        for (const auto& c : t->gameObject().components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (h && c->isActiveAndEnabled() && h->takesFocus()) return c.get();
        }
    return nullptr;
}

}  // namespace

PointerEventData UiSystem::EventFor(int id, glm::vec2 pos, const Track& t) const {
    PointerEventData e;
    e.pointerId = id;
    e.position = pos;
    e.pressPosition = t.pressPosition;
    // Movement since the previous event, so Route must update t.last only after the handlers have
    // run.
    e.delta = pos - t.last;
    e.dragging = t.dragging;
    e.pressed = t.pressed.get();
    e.camera = camera_;
    return e;
}

// Focus goes to the nearest component at or above go that takes it. If there is none, as after a
// press on empty space, the current focus is cleared.
void UiSystem::SetFocus(GameObject* go) {
    Component* next = FocusFor(go);
    GameObject* nextObject = next ? &next->gameObject() : nullptr;
    GameObject* current = focus_.get();
    // Pressing the focused element again sends neither a loss nor a gain.
    if (current == nextObject) return;
    if (current)
        if (Component* c = FocusFor(current)) dynamic_cast<PointerHandler*>(c)->OnFocus(false);
    focus_ = nextObject;
    if (next) dynamic_cast<PointerHandler*>(next)->OnFocus(true);
}

// True only while a pointer is held that was pressed on a UI element. Hovering doesn't count, and
// a press that hit nothing is tracked with a null object.
bool UiSystem::IsPointerOverUi(int pointerId) const {
    auto it = tracks_.find(pointerId);
    return it != tracks_.end() && it->second.pressed.get() != nullptr;
}

void UiSystem::Route(Input& input) {
    for (const PointerEvent& ev : input.pointerEvents()) {
        if (ev.kind == PointerEvent::Kind::Down) {
            Track t;
            GameObject* hit = Raycast(ev.position);
            t.pressed = hit;
            t.pressPosition = t.last = ev.position;
            // The three roles are looked up separately, so one element can take the click while an
            // ancestor takes the drag.
            t.down = HandlerFor(hit, kPointerDown);
            t.click = HandlerFor(hit, kPointerClick);
            t.drag = HandlerFor(hit, kBeginDrag | kDrag);
            SetFocus(hit);
            tracks_[ev.pointerId] = t;
            // The handler is called with the local copy, which stays valid even if the stored
            // track is erased during the call.
            if (auto* h = AsHandler(t.down)) h->OnPointerDown(EventFor(ev.pointerId, ev.position, t));
            continue;
        }
        auto it = tracks_.find(ev.pointerId);
        // Moves without a press, and pointers whose pressed object was destroyed, have no track.
        if (it == tracks_.end()) continue;
        Track& t = it->second;
        if (ev.kind == PointerEvent::Kind::Move) {
            // With a threshold of 10, a press at 100, 100 becomes a drag at 106, 108, exactly 10
            // away. That same move sends both OnBeginDrag and OnDrag.
            if (!t.dragging && AsHandler(t.drag) &&
                glm::length(ev.position - t.pressPosition) >= dragThreshold) {
                t.dragging = true;
                if (auto* h = AsHandler(t.drag)) h->OnBeginDrag(EventFor(ev.pointerId, ev.position, t));
            }
            if (t.dragging)
                if (auto* h = AsHandler(t.drag)) h->OnDrag(EventFor(ev.pointerId, ev.position, t));
            t.last = ev.position;
            continue;
        }
        // Release: pointer up to the pressed handler, a click if it was a tap on the same
        // element, then the end of a drag.
        Track done = t;
        // Erased before any handler runs, so IsPointerOverUi already reports the pointer as
        // released; the copy supplies the rest.
        tracks_.erase(it);
        PointerEventData e = EventFor(ev.pointerId, ev.position, done);
        if (auto* h = AsHandler(done.down)) h->OnPointerUp(e);
        // A drag rules out the click. Without a drag handler dragging is never set, so a long move
        // still clicks if it ends on the same element.
        if (!done.dragging && done.click.get()) {
            GameObject* over = Raycast(ev.position);
            // Handlers are compared rather than hit objects, so pressing one child and releasing
            // over another of the same clickable parent still clicks.
            if (over && HandlerFor(over, kPointerClick) == done.click.get())
                if (auto* h = AsHandler(done.click)) h->OnPointerClick(e);
        }
        if (done.dragging)
            if (auto* h = AsHandler(done.drag)) h->OnEndDrag(e);
    }
    // Scrolling needs no press: it goes to the nearest scroll handler at or above whatever lies
    // under the mouse, after the frame's pointer events.
    if (input.scrollDelta() != glm::vec2(0)) {
        GameObject* hit = Raycast(input.mousePosition());
        if (Component* c = HandlerFor(hit, kScroll)) {
            PointerEventData e;
            e.position = input.mousePosition();
            e.scroll = input.scrollDelta();
            dynamic_cast<PointerHandler*>(c)->OnScroll(e);
        }
    }
}

}  // namespace engine
