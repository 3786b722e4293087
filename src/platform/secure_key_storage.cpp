/*
 * Seals and opens small strings with a key fetched lazily: the first Seal, or the first Open given
 * valid Base64, calls Key, which loads the key file, creates it or draws a key for memory only,
 * then caches it. Replacing the key file makes everything sealed under the old key impossible to
 * open.
 */
#include "platform/secure_key_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crypto/aead.h"
#include "crypto/base64.h"
#include "crypto/secure_random.h"
#include "engine/core/app.h"

namespace platform {
namespace {

constexpr std::size_t kKeyBytes = 32;

// Reads the key file, or creates it (mode 0600) when it does not exist yet.
std::vector<std::uint8_t> LoadOrCreateKey(const std::string& path, engine::Log& log) {
    std::vector<std::uint8_t> key(kKeyBytes);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        // Any group or other permission bit triggers the change: 0644 & 077 leaves 044, so the
        // mode becomes 0600.
        if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
        const ssize_t n = ::read(fd, key.data(), key.size());
        ::close(fd);
        // A file shorter than 32 bytes counts as damaged and is replaced below.
        if (n == static_cast<ssize_t>(kKeyBytes)) return key;
        log.Error("the device key file " + path + " is damaged; a new key is made");
        ::unlink(path.c_str());
    }
    key = game::SecureRandomBytes(kKeyBytes);
    const std::string temp = path + ".new";
    // The key goes to a temporary file that is synced before the rename, so an interrupted write
    // does not leave a partial key under the real name.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log.Error("cannot write the device key file " + path + ": " + std::strerror(errno));
        return key;
    }
    const bool whole =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!whole || ::rename(temp.c_str(), path.c_str()) != 0) {
        log.Error("cannot write the device key file " + path);
        ::unlink(temp.c_str());
    }
    // Returned even when storing failed: sealing works for this run, but a later run will not have
    // this key.
    return key;
}

}  // namespace

SecureKeyStorage::SecureKeyStorage(engine::App& app) : app_(app) {
    const std::string& dir = app.options().dataDir;
    keyFile_ = app.settings().GetString("device.key_file", dir.empty() ? std::string() : dir + "/device.key");
}

SecureKeyStorage& SecureKeyStorage::Of(engine::App& app) {
    if (auto* s = app.Service<SecureKeyStorage>()) return *s;
    return *app.SetService(std::make_unique<SecureKeyStorage>(app));
}

const std::vector<std::uint8_t>& SecureKeyStorage::Key() {
    // Filled once and then left alone, so the returned reference stays valid for the life of this
    // object.
    if (key_.empty())
        key_ = keyFile_.empty() ? game::SecureRandomBytes(kKeyBytes) : LoadOrCreateKey(keyFile_, app_.log());
    return key_;
}

std::string SecureKeyStorage::Seal(std::string_view secret, std::string_view purpose) {
    return game::Base64Encode(game::SealAesGcm(Key(), secret, purpose));
}

std::optional<std::string> SecureKeyStorage::Open(std::string_view sealed, std::string_view purpose) {
    const auto bytes = game::Base64Decode(sealed);
    // Text that is not Base64 gives the same empty answer as a seal that does not open.
    if (!bytes) return std::nullopt;
    return game::OpenAesGcm(Key(), *bytes, purpose);
}

}  // namespace platform
