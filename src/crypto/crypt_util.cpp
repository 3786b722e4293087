/*
 * Seals a text into one Base64 string and opens it again, with one key text serving both AES-CBC
 * and HMAC-SHA-256. Encrypt runs the cipher, computes the code over the encoded parts and wraps
 * everything in JSON; Decrypt undoes this in reverse and checks the code before it runs the
 * cipher. The helpers throw std::runtime_error, which Encrypt and Decrypt turn into CryptError.
 */
#include "crypto/crypt_util.h"

#include "crypto/base64.h"
#include "crypto/encryption_key.h"
#include "crypto/secure_random.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>
#include <vector>

namespace game {
namespace {

constexpr std::size_t kBlockSize = 16;

// Picks the AES variant by key length in bytes and throws for an unsupported one. Encrypt and
// Decrypt also call it first and discard the result, purely as an early key check.
const EVP_CIPHER* CipherForKey(std::size_t keyLength) {
    switch (keyLength) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            throw std::runtime_error("Specified key is not a valid size for this algorithm.");
    }
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Serves both directions. OpenSSL's default PKCS#7 padding stays on, so encryption adds 1 to 16
// bytes: 20 bytes of text give 32, and 32 give 48.
std::vector<std::uint8_t> RunCipher(bool encrypt, std::string_view key, const std::uint8_t* iv,
                                    const std::uint8_t* input, std::size_t length) {
    const EVP_CIPHER* cipher = CipherForKey(key.size());
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::runtime_error("cannot create a cipher context");
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, keyBytes, iv, encrypt ? 1 : 0) != 1) {
        throw std::runtime_error("cannot set up the cipher");
    }
    // Padding adds at most one block, so this is room enough; the resize at the end trims to what
    // was written.
    std::vector<std::uint8_t> out(length + kBlockSize);
    int written = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input, static_cast<int>(length)) != 1) {
        throw std::runtime_error("cipher update failed");
    }
    // Writes the last padded block when encrypting; when decrypting it checks and strips the
    // padding, and fails if that is malformed.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1) {
        throw std::runtime_error(encrypt ? "cipher final failed"
                                         : "Padding is invalid and cannot be removed.");
    }
    out.resize(static_cast<std::size_t>(written + tail));
    return out;
}

// Covers the Base64 texts rather than the raw bytes, joined as iv then value; sealing and opening
// must agree on this form.
std::string MacText(std::string_view iv, std::string_view value, std::string_view key) {
    std::string data;
    data.reserve(iv.size() + value.size());
    data.append(iv).append(value);
    return HexLower(CryptUtil::HmacSHA256(data, key));
}

}  // namespace

// Failures here are not wrapped: a direct caller gets std::runtime_error, not CryptError.
std::array<std::uint8_t, 32> CryptUtil::HmacSHA256(std::string_view data, std::string_view key) {
    std::array<std::uint8_t, 32> out{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &length) ||
        length != out.size()) {
        throw std::runtime_error("HMAC-SHA-256 failed");
    }
    return out;
}

std::string CryptUtil::Encrypt(std::string_view plainText, std::string_view key) {
    try {
        CipherForKey(key.size());
        // A fresh vector per call makes equal texts seal to different results.
        const std::vector<std::uint8_t> iv = SecureRandomBytes(kBlockSize);
        const auto cipherText = RunCipher(
            true, key, iv.data(), reinterpret_cast<const std::uint8_t*>(plainText.data()), plainText.size());
        EncryptionKey sealed;
        sealed.iv = Base64Encode(iv);
        sealed.value = Base64Encode(cipherText);
        sealed.mac = MacText(sealed.iv, sealed.value, key);
        return Base64Encode(nlohmann::ordered_json(sealed).dump());
    } catch (const std::exception& e) {
        throw CryptError(std::string("Error encrypting: ") + e.what());
    }
}

std::string CryptUtil::Decrypt(std::string_view plainText, std::string_view key) {
    try {
        CipherForKey(key.size());
        const auto wrapper = Base64Decode(plainText);
        if (!wrapper) throw std::runtime_error("The input is not a valid Base-64 string.");
        const auto json = nlohmann::ordered_json::parse(wrapper->begin(), wrapper->end());
        if (!json.is_object()) throw std::runtime_error("The sealed text is not a JSON object.");
        // Absent fields arrive as empty strings, so a missing mac fails the length comparison
        // below.
        const EncryptionKey sealed = json.get<EncryptionKey>();
        const std::string expected = MacText(sealed.iv, sealed.value, key);
        // CRYPTO_memcmp takes the same time wherever the texts differ. The length test must come
        // first, because the comparison reads expected.size() bytes from both.
        if (sealed.mac.size() != expected.size() ||
            CRYPTO_memcmp(sealed.mac.data(), expected.data(), expected.size()) != 0) {
            throw std::runtime_error("The MAC is invalid.");
        }
        const auto iv = Base64Decode(sealed.iv);
        if (!iv || iv->size() != kBlockSize)
            throw std::runtime_error("The initialisation vector is invalid.");
        const auto cipherText = Base64Decode(sealed.value);
        // Padding turns even an empty text into one full block, so an empty or uneven length
        // cannot come from Encrypt.
        if (!cipherText || cipherText->empty() || cipherText->size() % kBlockSize != 0) {
            throw std::runtime_error("The cipher text is invalid.");
        }
        const auto plain = RunCipher(false, key, iv->data(), cipherText->data(), cipherText->size());
        return std::string(plain.begin(), plain.end());
    } catch (const std::exception& e) {
        throw CryptError(std::string("Error decrypting: ") + e.what());
    }
}

}  // namespace game
