#pragma once
// Signs the player in to the platform's games services at start-up and keeps the player's
// id there; nothing waits for the answer, and without the service the id stays empty.

#include <memory>
#include <string>

namespace engine {
class App;
}
namespace platform {
class GamesClient;
}

namespace game {

class GooglePlayServiceManager {
  public:
    explicit GooglePlayServiceManager(engine::App& app);
    ~GooglePlayServiceManager();
    // The App's instance, or nullptr before start-up made it.
    static GooglePlayServiceManager* Instance(engine::App& app);
    // Makes the App's instance once (start-up).
    static GooglePlayServiceManager& Create(engine::App& app);

    void Init();
    void SignInGooglePlay();
    const std::string& GetId() const { return _id; }

  private:
    engine::App& app_;
    std::unique_ptr<platform::GamesClient> client_;
    std::string _id;
};

}  // namespace game
