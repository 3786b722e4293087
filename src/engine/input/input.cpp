/*
 * Collects input calls as they come and turns them into one state per frame. The event methods
 * only append to queue_, or add to a scroll sum, so the getters show nothing new until
 * BeginFrame() runs. That method clears the last frame's results, then replays the queue in
 * arrival order over the held keys and pointers, which carry over between frames.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

void Input::PointerDown(int id, glm::vec2 p) {
    queue_.push_back({Queued::Kind::Pointer, {PointerEvent::Kind::Down, id, p}, Key::Unknown, {}});
}
void Input::PointerMove(int id, glm::vec2 p) {
    queue_.push_back({Queued::Kind::Pointer, {PointerEvent::Kind::Move, id, p}, Key::Unknown, {}});
}
void Input::PointerUp(int id, glm::vec2 p) {
    queue_.push_back({Queued::Kind::Pointer, {PointerEvent::Kind::Up, id, p}, Key::Unknown, {}});
}
void Input::KeyDown(Key key) {
    queue_.push_back({Queued::Kind::KeyDown, {}, key, {}});
}
void Input::KeyUp(Key key) {
    queue_.push_back({Queued::Kind::KeyUp, {}, key, {}});
}
void Input::KeyRepeat(Key key) {
    queue_.push_back({Queued::Kind::KeyRepeat, {}, key, {}});
}
void Input::TypeText(std::string_view utf8) {
    if (!utf8.empty()) queue_.push_back({Queued::Kind::Text, {}, Key::Unknown, std::string(utf8)});
}
void Input::Scroll(glm::vec2 delta) {
    queuedScroll_ += delta;
}
// Queued like the rest, so it releases what was pressed before it, while a press queued after it
// stays held.
void Input::ReleaseAll() {
    queue_.push_back({Queued::Kind::Release, {}, Key::Unknown, {}});
}

// The result points into pointers_, so it must not be kept past the next BeginFrame(), which
// erases and adds entries.
const PointerState* Input::FindPointer(int id) const {
    for (const auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

bool Input::anyKey() const {
    return std::any_of(keys_.begin(), keys_.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() const {
    return std::any_of(pressed_.begin(), pressed_.end(), [](bool b) { return b; });
}

void Input::BeginFrame() {
    pressed_.fill(false);
    released_.fill(false);
    frameEvents_.clear();
    frameKeys_.clear();
    frameText_.clear();
    // A released pointer stays listed for the frame of its release and goes here.
    std::erase_if(pointers_, [](const PointerState& p) { return !p.held; });
    for (auto& p : pointers_) p.pressedThisFrame = p.releasedThisFrame = false;

    // Adding a pointer can move the others in memory, so each event looks its pointer up again.
    auto pointer = [&](int id) -> PointerState& {
        for (auto& p : pointers_)
            if (p.id == id) return p;
        pointers_.push_back(PointerState{id});
        return pointers_.back();
    };
    for (const auto& q : queue_) {
        switch (q.kind) {
            case Queued::Kind::KeyDown:
                // Skipping Unknown keeps its slot false, so anyKey() never counts it.
                if (q.key == Key::Unknown) break;
                // Only a change from up to down counts as a press. Down and Up in one frame leave
                // pressed_ and released_ both true and keys_ false, so a quick tap is still seen.
                if (!keys_[Index(q.key)]) pressed_[Index(q.key)] = true;
                keys_[Index(q.key)] = true;
                frameKeys_.push_back({KeyEvent::Kind::Down, q.key, {}});
                break;
            case Queued::Kind::KeyUp:
                if (q.key == Key::Unknown) break;
                if (keys_[Index(q.key)]) released_[Index(q.key)] = true;
                keys_[Index(q.key)] = false;
                frameKeys_.push_back({KeyEvent::Kind::Up, q.key, {}});
                break;
            case Queued::Kind::KeyRepeat:
                if (q.key != Key::Unknown && keys_[Index(q.key)])
                    frameKeys_.push_back({KeyEvent::Kind::Repeat, q.key, {}});
                break;
            case Queued::Kind::Text:
                frameText_ += q.text;
                frameKeys_.push_back({KeyEvent::Kind::Text, Key::Unknown, q.text});
                break;
            case Queued::Kind::Release:
                // Keys get only the released flag here, with no Up entry in frameKeys_; pointers
                // below do get an Up event.
                for (size_t k = 0; k < keys_.size(); ++k)
                    if (keys_[k]) released_[k] = true;
                keys_.fill(false);
                for (auto& p : pointers_) {
                    if (!p.held) continue;
                    frameEvents_.push_back({PointerEvent::Kind::Up, p.id, p.position});
                    p.held = false;
                    p.releasedThisFrame = true;
                }
                break;
            case Queued::Kind::Pointer: {
                const PointerEvent& e = q.pointer;
                if (e.pointerId == kMousePointer) mousePosition_ = e.position;
                PointerState& p = pointer(e.pointerId);
                if (e.kind == PointerEvent::Kind::Down) {
                    // A second Down first closes the old press: Down at (10,10), then Down at
                    // (50,50), gives Down, Up at (10,10), Down at (50,50).
                    if (p.held) frameEvents_.push_back({PointerEvent::Kind::Up, p.id, p.position});
                    p.held = true;
                    p.pressedThisFrame = true;
                    p.pressPosition = e.position;
                } else if (e.kind == PointerEvent::Kind::Up) {
                    if (!p.held) {
                        p.position = e.position;
                        break;  // a release without a press is ignored
                    }
                    p.held = false;
                    p.releasedThisFrame = true;
                } else if (!p.held && e.pointerId != kMousePointer) {
                    break;  // a touch can only move while down
                }
                p.position = e.position;
                frameEvents_.push_back(e);
                break;
            }
        }
    }
    // Hovering mouse moves leave no pointer behind.
    std::erase_if(pointers_, [](const PointerState& p) { return !p.held && !p.releasedThisFrame; });
    queue_.clear();
    // Two scrolls of (0,1) between frames read as (0,2) for one frame, then zero.
    frameScroll_ = queuedScroll_;
    queuedScroll_ = {0, 0};
}

}  // namespace engine
