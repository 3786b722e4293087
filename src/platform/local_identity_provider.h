#pragma once
// The sign-in providers' stand-in: a local identity provider whose outcome (success, cancel or
// failure) and profile come from settings, and which signs who signed in so the game API server
// can check it. Settings: identity.result ("success", "cancel", "fail"), identity.id,
// identity.username, identity.email, identity.message, identity.key or identity.key_file
// (default identity.key in the data folder, shared with the server).

#include <cstdint>
#include <string>

namespace engine {
class App;
}

namespace platform {

struct IdentityResult {
    enum class Outcome { Success, Cancel, Fail } outcome = Outcome::Fail;
    std::string id, username, email, message;
    std::string providerToken;  // the signed statement; "" unless Success
};

// Signs in with the provider `provider` (a LoginServiceType value: 0 FB, 1 GG, 2 TWITTER).
IdentityResult SignInWithLocalProvider(engine::App& app, int provider);

}  // namespace platform
