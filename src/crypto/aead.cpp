/*
 * Encrypts and decrypts texts with OpenSSL's AES-256-GCM in one buffer laid out as nonce, cipher
 * text and tag. SealAesGcm draws the nonce and writes all three parts; OpenAesGcm finds them again
 * from the total length alone, so both depend on the same two size constants. Sealing reports
 * trouble by throwing, opening by returning nullopt.
 */
#include "crypto/aead.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "crypto/secure_random.h"

namespace game {
namespace {

constexpr int kNonce = 12;
constexpr int kTag = 16;

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Ctx NewCtx() {
    Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::runtime_error("cannot create a cipher context");
    return ctx;
}

const unsigned char* U(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::vector<std::uint8_t> SealAesGcm(std::span<const std::uint8_t> key, std::string_view plain,
                                     std::string_view aad) {
    if (key.size() != 32) throw std::runtime_error("the device key must hold 32 bytes");
    std::vector<std::uint8_t> out = SecureRandomBytes(kNonce);
    // Sized in full before the cipher runs, since OpenSSL writes through raw pointers: 5 bytes of
    // text give 12 + 5 + 16 = 33.
    out.resize(kNonce + plain.size() + kTag);
    Ctx ctx = NewCtx();
    int n = 0, total = 0;
    // The null output pointer in the first update marks its input as aad, which must go in before
    // the text.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, U(aad), static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data() + kNonce, &n, U(plain), static_cast<int>(plain.size())) !=
            1) {
        throw std::runtime_error("encryption failed");
    }
    total = n;
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonce + total, &n) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, out.data() + kNonce + plain.size()) != 1) {
        throw std::runtime_error("encryption failed");
    }
    return out;
}

std::optional<std::string> OpenAesGcm(std::span<const std::uint8_t> key, std::span<const std::uint8_t> sealed,
                                      std::string_view aad) {
    // The size check also keeps the unsigned subtraction below from wrapping; exactly 28 bytes is
    // an empty text.
    if (key.size() != 32 || sealed.size() < static_cast<std::size_t>(kNonce + kTag)) return std::nullopt;
    const std::size_t length = sealed.size() - kNonce - kTag;
    std::string plain(length, '\0');
    Ctx ctx = NewCtx();
    int n = 0;
    // Copied because the control call takes a non-const pointer and the sealed bytes are
    // read-only.
    std::vector<std::uint8_t> tag(sealed.end() - kTag, sealed.end());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, U(aad), static_cast<int>(aad.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n,
                          sealed.data() + kNonce, static_cast<int>(length)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1) {
        return std::nullopt;
    }
    int last = 0;
    // The tag is checked here; until this call succeeds the bytes in plain are unauthenticated and
    // must not be returned.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + n, &last) != 1)
        return std::nullopt;
    return plain;
}

}  // namespace game
