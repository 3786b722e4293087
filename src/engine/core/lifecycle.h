#pragma once
// App lifecycle events: pause and resume (window minimised or focus lost, and back), and quit.

#include "engine/core/event.h"

namespace engine {

struct Lifecycle {
    Event<bool> onPause;  // true when paused, false when resumed
    Event<bool> onFocus;  // true when focus came back
    Event<> onQuit;
    bool paused = false;
    bool quitRequested = false;
};

}  // namespace engine
