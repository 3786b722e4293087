#pragma once
// Pointer and key state of one App. Events are queued as they arrive (from the window or a
// test) and take effect together at the start of the next frame, so a frame sees one
// consistent state: keys held, pressed or released this frame, and every pointer (each touch
// finger, and the mouse as pointer 0) with its own press, moves and release. The frame's key
// and text events are also kept in arrival order, so that typing faster than the frame rate
// loses nothing.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/key.h"

namespace engine {

struct PointerEvent {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    int pointerId = 0;
    glm::vec2 position{0, 0};  // screen pixels, origin bottom-left
};

// One key press, release, auto-repeat or piece of typed text, in the order they arrived.
struct KeyEvent {
    enum class Kind { Down, Up, Repeat, Text };
    Kind kind = Kind::Down;
    Key key = Key::Unknown;
    std::string text;  // Text only: UTF-8
};

struct PointerState {
    int id = 0;
    glm::vec2 position{0, 0};
    glm::vec2 pressPosition{0, 0};
    bool held = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
};

class Input {
  public:
    static constexpr int kMousePointer = 0;

    // Queued for the next frame.
    void PointerDown(int id, glm::vec2 position);
    void PointerMove(int id, glm::vec2 position);
    void PointerUp(int id, glm::vec2 position);
    void KeyDown(Key key);
    void KeyUp(Key key);
    // The system's auto-repeat of a held key: no new press, but one more event for text entry.
    void KeyRepeat(Key key);
    void TypeText(std::string_view utf8);
    void Scroll(glm::vec2 delta);
    // Drops everything held (focus lost): releases every pointer and key.
    void ReleaseAll();

    // Applies the queued events; called once at the start of a frame.
    void BeginFrame();

    bool GetKey(Key key) const { return keys_[Index(key)]; }
    bool GetKeyDown(Key key) const { return pressed_[Index(key)]; }
    bool GetKeyUp(Key key) const { return released_[Index(key)]; }
    bool anyKey() const;
    bool anyKeyDown() const;

    // This frame's pointer events in arrival order; the UI routes them.
    const std::vector<PointerEvent>& pointerEvents() const { return frameEvents_; }
    // Pointers held now or released this frame.
    const std::vector<PointerState>& pointers() const { return pointers_; }
    const PointerState* FindPointer(int id) const;
    glm::vec2 mousePosition() const { return mousePosition_; }
    // This frame's key and text events in arrival order (text entry reads these).
    const std::vector<KeyEvent>& keyEvents() const { return frameKeys_; }
    // All text typed this frame.
    const std::string& text() const { return frameText_; }
    glm::vec2 scrollDelta() const { return frameScroll_; }

  private:
    static size_t Index(Key key) { return static_cast<size_t>(key); }
    struct Queued {
        enum class Kind { Pointer, KeyDown, KeyUp, KeyRepeat, Text, Release } kind;
        PointerEvent pointer;
        Key key = Key::Unknown;
        std::string text;
    };
    std::vector<Queued> queue_;
    glm::vec2 queuedScroll_{0, 0};

    std::array<bool, static_cast<size_t>(Key::Count)> keys_{}, pressed_{}, released_{};
    std::vector<PointerEvent> frameEvents_;
    std::vector<KeyEvent> frameKeys_;
    std::vector<PointerState> pointers_;
    glm::vec2 mousePosition_{0, 0};
    std::string frameText_;
    glm::vec2 frameScroll_{0, 0};
};

}  // namespace engine
