#pragma once
// The subscriptions between the game's layers that live as long as the App: the match's events
// to the rewards, the review counter, the ads and the game API's close-web-tab notice; the save
// manager's progress to the ads, the hearts and the reminders. Called once an App is set up,
// before any scene (so they run before a screen's handlers); a second call does nothing.

namespace engine {
class App;
}

namespace app {

void WireGame(engine::App& app);

}  // namespace app
