/*
 * Keeps one label per App that shows the code of the private room the player is in. Ensure returns
 * the badge that Awake registered or creates it; Update then derives text and visibility from the
 * network client and the active scene on each frame, so joins, leaves and scene changes need no
 * call to the badge.
 */
#include "menus/main_menu/room_code_badge.h"

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "session/net_access.h"
#include "session/private_room_code.h"

namespace game {
using namespace engine;

RoomCodeBadge& RoomCodeBadge::Ensure(App& app) {
    if (auto* badge = app.instances().Get<RoomCodeBadge>()) return *badge;
    AppScope scope(app);
    GameObject* go = app.CreateObject("RoomCodeBadge");
    app.DontDestroyOnLoad(go);
    return *go->AddComponent<RoomCodeBadge>();
}

void RoomCodeBadge::Awake() {
    app().instances().Set(this);
    GameObject* canvas = CreateCanvas(app(), "Room Code Canvas");
    canvas->transform().SetParent(&transform(), false);
    Image* box = CreatePanel(canvas->transform(), "RoomCode", {420, 70}, {0.1f, 0.12f, 0.2f, 0.85f}, 20);
    RectOf(box->gameObject()).Place({0.5f, 1}, {420, 70}, {0, -130});
    box->raycastTarget = false;
    text_ = CreateLabel(box->transform(), "Text", "", 36, {400, 60}, {1, 0.85f, 0.3f, 1});
    RectOf(text_->gameObject()).Stretch();
    NameElement(text_->gameObject(), "hud.room_code");
    box_ = &box->gameObject();
    box_->SetActive(false);
}

void RoomCodeBadge::OnDestroy() {
    app().instances().ClearIf(this);
}

void RoomCodeBadge::Update() {
    const net::Client* c = CurrentClient();
    // Without a client or a room this is null, and show then fails at its first test, before the
    // name is read.
    const net::NetRoom* room = c && c->InRoom() ? c->CurrentRoom() : nullptr;
    // Random rooms are named by the relay; a private room is named by its code.
    const bool show = room && app().scenes().GetActiveScene().buildIndex >= 2 &&
                      ParsePrivateRoomCode(room->name) == room->name;
    if (show && text_->text() != "ROOM CODE  " + room->name) text_->SetText("ROOM CODE  " + room->name);
    // Only the box is switched: if the badge's own object were inactive, Update would stop and
    // could not show it again.
    if (box_->activeSelf() != show) box_->SetActive(show);
}

}  // namespace game
