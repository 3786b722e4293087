/*
 * Claims the App's persistent instance on waking and releases it on destruction.
 */
#include "session/dont_destroy_manager.h"

namespace game {

void DontDestroyManager::Awake() {
    app().ClaimPersistentInstance(this);
}

void DontDestroyManager::OnDestroy() {
    app().instances().ClearIf(this);
}

}  // namespace game
