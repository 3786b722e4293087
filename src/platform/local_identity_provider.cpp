/*
 * Plays a whole sign-in within one call: settings choose the outcome, and a success yields a
 * profile plus a signed, expiring statement of it. Cancel and failure return early with an empty
 * providerToken. A success also needs a signing key; without one the result turns into a failure
 * with its own message.
 */
#include "platform/local_identity_provider.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "crypto/identity_token.h"
#include "engine/core/app.h"

namespace platform {
namespace {

// Added to the app's wall clock in whole seconds: a statement signed at 1000 expires at 1600.
constexpr std::int64_t kStatementSeconds = 600;

// A key given directly in the settings wins over the key file. A missing or blank file gives an
// empty string, which the caller treats as having no key.
std::string ReadSecret(engine::App& app) {
    std::string secret = app.settings().GetString("identity.key", "");
    if (!secret.empty()) return secret;
    const std::string& dir = app.options().dataDir;
    const std::string file =
        app.settings().GetString("identity.key_file", dir.empty() ? std::string() : dir + "/identity.key");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    secret = text.str();
    // Trailing whitespace is dropped so that a final newline in the file does not become part of
    // the key; leading whitespace is kept.
    const auto end = secret.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : secret.substr(0, end + 1);
}

}  // namespace

IdentityResult SignInWithLocalProvider(engine::App& app, int provider) {
    auto& s = app.settings();
    IdentityResult r;
    const std::string outcome = s.GetString("identity.result", "success");
    if (outcome == "cancel") {
        r.outcome = IdentityResult::Outcome::Cancel;
        return r;
    }
    // Any value other than "success" or "cancel" ends here, including a misspelt one.
    if (outcome != "success") {
        r.outcome = IdentityResult::Outcome::Fail;
        r.message = s.GetString("identity.message", "The provider refused the sign-in");
        return r;
    }
    const std::string secret = ReadSecret(app);
    if (secret.empty()) {
        r.outcome = IdentityResult::Outcome::Fail;
        r.message = "The identity provider has no signing key";
        return r;
    }
    r.outcome = IdentityResult::Outcome::Success;
    r.id = s.GetString("identity.id", "local-" + std::to_string(provider) + "-1");
    r.username = s.GetString("identity.username", "Local Player");
    r.email = s.GetString("identity.email", "");
    game::IdentityClaims claims;
    // The claims repeat the profile in the result, so the signed statement and the visible fields
    // agree.
    claims.provider = provider;
    claims.id = r.id;
    claims.username = r.username;
    claims.email = r.email;
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(app.wallClock().UtcNow().time_since_epoch()).count();
    claims.expiresAt = now + kStatementSeconds;
    r.providerToken = game::SignIdentity(claims, secret);
    return r;
}

}  // namespace platform
