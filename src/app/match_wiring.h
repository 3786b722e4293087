#pragma once
// The subscribers of a client's match events that live as long as the App: the rewards, the
// review counter, the ads around a match and the game API's close-web-tab notice. Called once
// an App is set up, before any scene (so they run before a screen's handlers); a second call
// does nothing.

namespace engine {
class App;
}

namespace app {

void WireMatch(engine::App& app);

}  // namespace app
