/*
 * Shows short messages on a fixed pool of lines that move between a free list and a shown list.
 * Create builds the lines, Awake puts them on the free list and subscribes to the session's
 * notices, and ShowMessage takes a line from it. A line comes back through BackFreeList when it is
 * deactivated, by its own timer or by this controller.
 */
#include "menus/system_message_controller.h"

#include "session/session_notices.h"

#include <algorithm>

#include "engine/ui/label.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/ui_factory.h"
#include "menus/system_message.h"

namespace game {
using namespace engine;

SystemMessageController* SystemMessageController::Instance() {
    App* app = App::Current();
    return app ? app->instances().Get<SystemMessageController>() : nullptr;
}

SystemMessageController* SystemMessageController::Create(Transform& parent, int lines) {
    GameObject* root = CreateUiObject(parent, "SystemMessages", {900, 60.f * lines});
    auto* column = root->AddComponent<LayoutGroup>();
    column->spacing = 4;
    column->crossAlignment = 0;
    GameObject* go = root;
    std::vector<SystemMessage*> pool;
    for (int i = 0; i < lines; ++i) {
        GameObject* line = CreateUiObject(root->transform(), "Line" + std::to_string(i), {900, 52});
        Label* text = CreateLabel(line->transform(), "Text", "", 34, {900, 52}, {1, 1, 1, 1});
        RectOf(text->gameObject()).Stretch();
        text->align = TextAlign::MiddleLeft;
        auto* msg = line->AddComponent<SystemMessage>();
        msg->text = text;
        pool.push_back(msg);
        line->SetActive(false);
    }
    // Awake copies systemMessages into the free list, so the root stays inactive until the pool is
    // set; activated earlier, the controller would start with no lines.
    root->SetActive(false);
    auto* c = go->AddComponent<SystemMessageController>();
    c->systemMessages = pool;
    c->container = root;
    root->SetActive(true);
    return c;
}

void SystemMessageController::Awake() {
    app().instances().Set<SystemMessageController>(this);
    _freeMessage.clear();
    _showMessage.clear();
    for (SystemMessage* m : systemMessages) {
        m->parent = this;
        _freeMessage.push_back(m);
    }
    // The matchmaking's joins and leaves, on the controller the scene registered last.
    messageEvent_ = SessionNotices::Of(app()).systemMessage.Add([this](const std::string& text) {
        if (app().instances().Get<SystemMessageController>() == this) ShowMessage(text);
    });
}

void SystemMessageController::OnDestroy() {
    app().instances().ClearIf(this);
    // The subscribed lambda captures this, so it must not outlive the controller.
    SessionNotices::Of(app()).systemMessage.Remove(messageEvent_);
}

void SystemMessageController::ShowMessage(const std::string& txt) {
    // With 4 lines in use, a fifth message deactivates the oldest, which returns to the free list
    // and is taken again below. An empty pool leaves both lists empty and shows nothing.
    if (_freeMessage.empty() && !_showMessage.empty()) _showMessage.front()->Deactive();
    if (_freeMessage.empty()) return;
    SystemMessage* line = _freeMessage.front();
    _freeMessage.erase(_freeMessage.begin());
    _showMessage.push_back(line);
    line->Active(txt);
    line->transform().SetAsFirstSibling();
    app().events().Emit("system_message", {{"text", txt}});
}

void SystemMessageController::BackFreeList(SystemMessage* msg) {
    // ResetList also deactivates lines that are already free; entered twice, one line would be
    // given to two messages.
    if (std::find(_freeMessage.begin(), _freeMessage.end(), msg) == _freeMessage.end())
        _freeMessage.push_back(msg);
    std::erase(_showMessage, msg);
}

void SystemMessageController::ResetList() {
    // Walks the pool and not _showMessage, because BackFreeList erases from that list.
    for (SystemMessage* m : systemMessages) m->Deactive();
}

void SystemMessageController::RemapReferences(const CloneMap& map) {
    // The free and shown lists need no remapping, since Awake rebuilds them from the pool.
    for (auto*& m : systemMessages) map.Remap(m);
    map.Remap(container);
}

}  // namespace game
