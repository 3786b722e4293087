#pragma once
// The store's in-app review service on a desktop, in its two steps: a request that returns the
// information to launch the form with, and the launch itself. Each step ends a moment later with
// an error or none, as the setting review.result says: "ok", "request_error" or "launch_error".

#include <functional>
#include <string>

namespace engine {
class App;
}

namespace platform {

class InAppReview {
  public:
    // The step's error ("" when it went well); the request also gives the launch information.
    using RequestCallback = std::function<void(const std::string& error, const std::string& info)>;
    using LaunchCallback = std::function<void(const std::string& error)>;
    static constexpr float kStepSeconds = 0.2f;

    explicit InAppReview(engine::App& app) : app_(app) {}

    void RequestReviewFlow(RequestCallback callback);
    void LaunchReviewFlow(const std::string& info, LaunchCallback callback);

  private:
    engine::App& app_;
};

}  // namespace platform
