// Sign-in kinds, outcomes and the profile a provider sign-in produces (the payload of the
// access-token request).
#pragma once

#include <cstdint>
#include <string>

namespace game {

enum class LoginServiceType : std::int32_t { FB = 0, GG = 1, TWITTER = 2, EMAIL = 3, GUEST = 4, NONE = 5 };
enum class LoginStatus : std::int32_t { FAIL = 0, SUCCESS = 1, CANCEL = 2 };

struct ProfileData {
    LoginStatus Status = LoginStatus::FAIL;
    LoginServiceType ProfileType = LoginServiceType::FB;
    std::string ID;
    std::string Username;
    std::string Email;
    std::string Message;
    std::string Password;
    std::string Ip;
    // The local identity provider's signed statement of who signed in; "" for e-mail.
    std::string ProviderToken;
};

// The stored sign-in (kept under "KEY_LOGIN_DATA", the access token sealed by the device key).
struct LoginData {
    LoginServiceType LoginType = LoginServiceType::GUEST;
    std::string AccessToken;
};

const char* LoginServiceTypeName(LoginServiceType type);

}  // namespace game
