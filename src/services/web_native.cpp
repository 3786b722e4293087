/*
 * Reads the hosting domain from settings, falling back to a local address without an App.
 */
#include "services/web_native.h"

#include "engine/core/app.h"

namespace game {

std::string WebNative::GetWebDomain() {
    engine::App* app = engine::App::Current();
    return app ? app->settings().GetString("web.domain", "http://127.0.0.1:8080") : "http://127.0.0.1:8080";
}

}  // namespace game
