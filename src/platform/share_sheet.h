#pragma once
// The device's share sheet on a desktop: the shared text goes to the clipboard and the sheet
// reports its result a moment later, as a phone's sheet does when the player comes back from
// the chosen app. The result ("shared" or another word) and the apps said to be installed come
// from the settings share.result and share.installed_apps.

#include <functional>
#include <string>
#include <vector>

namespace engine {
class App;
}

namespace platform {

class ShareSheet {
  public:
    using Callback = std::function<void(const std::string& result)>;
    static constexpr float kAnswerSeconds = 0.5f;  // real seconds from opening to the result

    explicit ShareSheet(engine::App& app) : app_(app) {}
    // The App's sheet, made on first use.
    static ShareSheet& Of(engine::App& app);

    // Opens the sheet with the text; `apps`, when not empty, limits it to those packages.
    void Open(const std::string& subject, const std::string& title, const std::string& text,
              const std::vector<std::string>& apps, Callback callback);
    // Whether an app of this package name is installed (none on a desktop unless set).
    bool IsInstalled(const std::string& packageName) const;

  private:
    engine::App& app_;
};

}  // namespace platform
