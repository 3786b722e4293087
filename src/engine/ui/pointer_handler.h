#pragma once
// What a UI component answers when the event routing reaches it. A pointer goes down on the
// topmost element that takes input; the nearest handler up its parent chain gets the press,
// and keeps the pointer's drag and release events wherever the pointer moves.
#include <glm/vec2.hpp>

namespace engine {

class GameObject;
class Camera;

struct PointerEventData {
    int pointerId = 0;
    glm::vec2 position{0};  // screen pixels, origin bottom-left
    glm::vec2 pressPosition{0};
    glm::vec2 delta{0};
    bool dragging = false;
    GameObject* pressed = nullptr;  // the element under the pointer at press
    Camera* camera = nullptr;       // for world canvases; null on screen canvases
    glm::vec2 scroll{0};
};

enum PointerEventKind : unsigned {
    kPointerDown = 1,
    kPointerUp = 2,
    kPointerClick = 4,
    kBeginDrag = 8,
    kDrag = 16,
    kEndDrag = 32,
    kScroll = 64,
};

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    // Which events of PointerEventKind this handler takes.
    virtual unsigned pointerEvents() const = 0;
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}
    virtual void OnScroll(const PointerEventData&) {}
    // Keyboard focus (text fields): given when pressed, taken when another element is pressed.
    virtual bool takesFocus() const { return false; }
    virtual void OnFocus(bool focused) {}
};

}  // namespace engine
