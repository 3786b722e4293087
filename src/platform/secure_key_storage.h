#pragma once
// Secure key storage of the device: small secrets are sealed with AES-256-GCM under a random
// device key kept in a file of the data folder that only the owner may read (mode 0600). Without
// a data folder the key lives in memory for the App's run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class App;
}

namespace platform {

class SecureKeyStorage {
  public:
    explicit SecureKeyStorage(engine::App& app);
    static SecureKeyStorage& Of(engine::App& app);

    // A printable sealed form of `secret` for `purpose` (bound into the seal).
    std::string Seal(std::string_view secret, std::string_view purpose);
    // The secret, or nullopt when `sealed` was not made by Seal with this device key and purpose.
    std::optional<std::string> Open(std::string_view sealed, std::string_view purpose);

    const std::string& keyFile() const { return keyFile_; }

  private:
    const std::vector<std::uint8_t>& Key();

    engine::App& app_;
    std::string keyFile_;
    std::vector<std::uint8_t> key_;
};

}  // namespace platform
