#include "hud/desktop_controls.h"

#include <cmath>

#include "engine/core/camera.h"
#include "engine/input/input_system.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_game.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "match/ui_joystick.h"

namespace game {
using engine::Input;
using engine::Key;

namespace {

bool Usable(const UIJoystick* stick) {
    return stick && stick->gameObject().activeInHierarchy();
}

bool Over(engine::GameObject* hit, const UIJoystick& stick) {
    return hit && hit->transform().IsChildOf(&stick.transform());
}

}  // namespace

void DesktopControls::RemapReferences(const engine::CloneMap& map) {
    map.Remap(ui);
}

void DesktopControls::Update() {
    if (!ui || ui->controls.size() < 2 || !ui->controls[0] || !ui->controls[1]) return;
    UIJoystick& move = *ui->controls[0];
    UIJoystick& aim = *ui->controls[1];
    // Keys typed into a text field are text, not driving.
    bool typing = engine::UiSystem::Of(app()).focused() != nullptr;
    if (!typing) Drive(move);
    Aim(aim);
    Click(move, aim);
    if (!typing && Usable(&aim) && engine::InputSystem::InputOf(app()).GetKeyDown(Key::Space)) Fire(aim);
}

void DesktopControls::Drive(UIJoystick& move) {
    const Input& in = engine::InputSystem::InputOf(app());
    auto held = [&](Key a, Key b) { return in.GetKey(a) || in.GetKey(b) ? 1.0f : 0.0f; };
    glm::vec2 dir{held(Key::D, Key::Right) - held(Key::A, Key::Left),
                  held(Key::W, Key::Up) - held(Key::S, Key::Down)};
    bool wanted = (dir.x != 0 || dir.y != 0) && Usable(&move) && !move.isDragging;
    if (wanted) {
        float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        move.onDrag.Raise(dir / len);  // as a stick held at its rim in that direction
        driving_ = true;
    } else if (driving_) {
        move.onDragEnd.Raise(glm::vec2(0));
        driving_ = false;
    }
}

void DesktopControls::Aim(UIJoystick& aim) {
    const Input& in = engine::InputSystem::InputOf(app());
    for (const auto& e : in.pointerEvents())
        if (e.pointerId == Input::kMousePointer && e.kind == engine::PointerEvent::Kind::Move)
            mouseMoved_ = true;
    if (!mouseMoved_ || !Usable(&aim) || aim.isDragging || ui->controls[0]->isDragging) return;
    GameManager* gm = GameManager::GetInstance();
    Player* tank = gm ? gm->localPlayer.get() : nullptr;
    engine::Camera* cam = engine::Camera::Main(app());
    if (!tank || !cam) return;
    // The turret turns toward the point of the tank's ground plane under the cursor.
    engine::Ray ray = cam->ScreenPointToRay(in.mousePosition(), engine::Screen::Size(app()));
    glm::vec3 at = tank->transform().position();
    if (std::abs(ray.direction.y) < 1e-6f) return;
    float t = (at.y - ray.origin.y) / ray.direction.y;
    if (t <= 0) return;
    glm::vec3 p = ray.origin + ray.direction * t;
    glm::vec2 d{p.x - at.x, p.z - at.z};
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len < 0.05f) return;
    aim.onDrag.Raise(d / len);
}

void DesktopControls::Fire(UIJoystick& aim) {
    // A tap on the aim stick: the turret keeps its heading and the tank fires.
    aim.onDrag.Raise(glm::vec2(0));
    aim.onDragEnd.Raise(glm::vec2(0));
}

void DesktopControls::Click(UIJoystick& move, UIJoystick& aim) {
    const Input& in = engine::InputSystem::InputOf(app());
    for (const auto& e : in.pointerEvents()) {
        if (e.pointerId != Input::kMousePointer) continue;
        if (e.kind == engine::PointerEvent::Kind::Down) {
            // A click on the aim stick is its own tap (it fires); one on a button is the button's.
            engine::GameObject* hit = engine::UiSystem::Of(app()).Raycast(e.position);
            clickArmed_ = !hit || Over(hit, move);
        } else if (e.kind == engine::PointerEvent::Kind::Up) {
            bool fire = clickArmed_ && Usable(&aim);
            clickArmed_ = false;
            if (fire) Fire(aim);
        }
    }
    if (move.isDragging) clickArmed_ = false;  // dragging the move stick drives; it does not fire
}

}  // namespace game
