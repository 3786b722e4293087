#pragma once
// The stack of short system messages of a scene ("Ann joined the room"): a fixed pool of lines,
// the newest on top; when every line is in use the oldest is dropped at once.

#include <string>
#include <vector>

#include "engine/core/app.h"

namespace game {

class SystemMessage;

class SystemMessageController : public engine::Behaviour<SystemMessageController> {
  public:
    std::vector<SystemMessage*> systemMessages;  // the pool, in scene order
    engine::GameObject* container = nullptr;     // parent of the lines

    // The controller of the App running now, if its scene has one.
    static SystemMessageController* Instance();
    // Builds a controller with `lines` lines in a column under a canvas element.
    static SystemMessageController* Create(engine::Transform& parent, int lines = 4);

    void ShowMessage(const std::string& txt);
    void BackFreeList(SystemMessage* msg);
    void ResetList();

    const std::vector<SystemMessage*>& freeMessages() const { return _freeMessage; }
    // Visible lines, oldest first.
    const std::vector<SystemMessage*>& shownMessages() const { return _showMessage; }

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneMap& map) override;

  private:
    engine::EventId messageEvent_ = 0;
    std::vector<SystemMessage*> _freeMessage;
    std::vector<SystemMessage*> _showMessage;
};

}  // namespace game
