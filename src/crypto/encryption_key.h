// The JSON object inside a sealed text: initialisation vector, cipher text and authentication code.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace game {

struct EncryptionKey {
    std::string iv;     // Base64 of the 16-byte initialisation vector
    std::string value;  // Base64 of the cipher text
    std::string mac;    // lower-case hex of HMAC-SHA-256 over iv + value
};

inline void to_json(nlohmann::ordered_json& j, const EncryptionKey& k) {
    j = nlohmann::ordered_json{{"iv", k.iv}, {"value", k.value}, {"mac", k.mac}};
}

inline void from_json(const nlohmann::ordered_json& j, EncryptionKey& k) {
    k.iv = j.value("iv", std::string());
    k.value = j.value("value", std::string());
    k.mac = j.value("mac", std::string());
}

}  // namespace game
