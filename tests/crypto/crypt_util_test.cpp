/*
 * Checks that Encrypt seals a text as Base64 around a JSON object of iv, value and mac, and that
 * Decrypt returns the text or throws CryptError. OpenWrapper and Rewrap take that object apart and
 * put it back, so a test can alter one field and pass the result to ExpectDecryptFails. A test
 * that wants a changed iv or value to get past the MAC check has to compute the mac again over
 * both Base64 texts.
 */
#include "crypto/crypt_util.h"
#include "crypto/base64.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace game {
namespace {

const std::string kKey32 = "0123456789abcdef0123456789abcdef";

// Uses ordered_json because the layout test checks the order of the keys, which plain json would
// sort. The check is an EXPECT since ASSERT cannot be used in a function that returns a value.
nlohmann::ordered_json OpenWrapper(const std::string& sealed) {
    const auto bytes = Base64Decode(sealed);
    EXPECT_TRUE(bytes.has_value());
    return nlohmann::ordered_json::parse(bytes->begin(), bytes->end());
}

std::string Rewrap(const nlohmann::ordered_json& j) {
    return Base64Encode(j.dump());
}

// Passes only on a CryptError whose message starts with the decrypt prefix; another exception type
// escapes and fails the test.
void ExpectDecryptFails(const std::string& sealed, const std::string& key) {
    try {
        CryptUtil::Decrypt(sealed, key);
        FAIL() << "decrypt returned a text";
    } catch (const CryptError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error decrypting: ", 0), 0u) << e.what();
    }
}

TEST(CryptUtil, SameTextTwiceGivesTwoSealedTextsThatBothOpen) {
    const std::string text = R"({"EventName":"GetUserMobile","Data":[1,2,3]} ünïcödé)";
    const auto a = CryptUtil::Encrypt(text, kKey32);
    const auto b = CryptUtil::Encrypt(text, kKey32);
    EXPECT_NE(a, b);
    EXPECT_NE(OpenWrapper(a)["iv"], OpenWrapper(b)["iv"]);
    EXPECT_EQ(CryptUtil::Decrypt(a, kKey32), text);
    EXPECT_EQ(CryptUtil::Decrypt(b, kKey32), text);
}

TEST(CryptUtil, SealedLayoutIsIvValueMacWithMacOverBothBase64Texts) {
    const auto sealed = CryptUtil::Encrypt("hello", kKey32);
    for (char c : sealed) EXPECT_TRUE(c > 0 && c < 128);
    const auto j = OpenWrapper(sealed);
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"iv", "value", "mac"}));
    const std::string iv = j["iv"], value = j["value"], mac = j["mac"];
    // 16 bytes make six Base64 groups of four characters, padding included.
    EXPECT_EQ(iv.size(), 24u);
    EXPECT_EQ(Base64Decode(iv)->size(), 16u);
    // The 5 bytes of "hello" are padded with 11 more to fill one 16-byte block.
    EXPECT_EQ(Base64Decode(value)->size(), 16u);
    EXPECT_EQ(mac, HexLower(CryptUtil::HmacSHA256(iv + value, kKey32)));
    // A 32-byte HMAC-SHA256 written as two hex digits per byte.
    EXPECT_EQ(mac.size(), 64u);
}

TEST(CryptUtil, EmptyTextIsOneBlockOfPadding) {
    const auto sealed = CryptUtil::Encrypt("", kKey32);
    const std::string value = OpenWrapper(sealed)["value"];
    EXPECT_EQ(Base64Decode(value)->size(), 16u);
    EXPECT_EQ(CryptUtil::Decrypt(sealed, kKey32), "");
}

TEST(CryptUtil, AnyChangedCharacterOrWrongKeyIsRefused) {
    const auto sealed = CryptUtil::Encrypt("a text long enough for two blocks of cipher", kKey32);
    for (const char* field : {"iv", "value", "mac"}) {
        auto j = OpenWrapper(sealed);
        std::string s = j[field];
        // Picks B when the character is already A, so the text really changes. Both are Base64
        // characters, so iv and value still decode and the refusal has to come from a later check.
        s[3] = s[3] == 'A' ? 'B' : 'A';
        j[field] = s;
        SCOPED_TRACE(field);
        ExpectDecryptFails(Rewrap(j), kKey32);
    }
    ExpectDecryptFails(sealed, "0123456789abcdef0123456789abcdeX");
}

TEST(CryptUtil, MalformedSealedTextsAreRefused) {
    const auto good = OpenWrapper(CryptUtil::Encrypt("x", kKey32));
    auto shortIv = good;
    shortIv["iv"] = Base64Encode(std::string(8, 'i'));
    // The mac is made to match the 8-byte iv, so the refusal is due to the iv's length and not to
    // a wrong mac.
    shortIv["mac"] = HexLower(CryptUtil::HmacSHA256(
        shortIv["iv"].get<std::string>() + shortIv["value"].get<std::string>(), kKey32));
    auto badPadding = good;  // a fixed iv: with a random one the padding would be valid 1 time in 256
    badPadding["iv"] = Base64Encode(std::string(16, '\0'));
    badPadding["value"] = Base64Encode(std::string(16, 'z'));
    badPadding["mac"] = HexLower(CryptUtil::HmacSHA256(
        badPadding["iv"].get<std::string>() + badPadding["value"].get<std::string>(), kKey32));
    // The cases get further into Decrypt one after another: no text, bad Base64, Base64 of "ABC"
    // which is not JSON, JSON of the wrong shape or type, and wrappers with a matching mac but a
    // bad iv or padding. The last is an empty object.
    const std::vector<std::string> cases = {"",
                                            "not base64!",
                                            "QUJD",
                                            Rewrap(nlohmann::ordered_json::array()),
                                            Rewrap({{"iv", 1}}),
                                            Rewrap(shortIv),
                                            Rewrap(badPadding),
                                            "e30=" /* {} */};
    for (const auto& c : cases) {
        SCOPED_TRACE(c);
        ExpectDecryptFails(c, kKey32);
    }
}

TEST(CryptUtil, KeyLengthSelectsTheCipherOrFails) {
    for (std::size_t length : {16u, 24u, 32u}) {
        const std::string key(length, 'k');
        EXPECT_EQ(CryptUtil::Decrypt(CryptUtil::Encrypt("secret", key), key), "secret") << length;
    }
    // A sealed text from a 16-byte key does not open under a 32-byte key that starts the same.
    ExpectDecryptFails(CryptUtil::Encrypt("secret", std::string(16, 'k')), std::string(32, 'k'));
    const auto sealed = CryptUtil::Encrypt("secret", kKey32);
    // An empty key and lengths just beside the accepted ones, so no key is silently cut or filled
    // up to fit.
    for (std::size_t length : {0u, 15u, 31u, 33u}) {
        const std::string key(length, 'k');
        try {
            CryptUtil::Encrypt("secret", key);
            ADD_FAILURE() << "encrypt accepted a key of " << length;
        } catch (const CryptError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Error encrypting: ", 0), 0u);
        }
        ExpectDecryptFails(sealed, key);
    }
}

TEST(CryptUtil, HmacAndBase64MatchPublishedValues) {
    // RFC 4231 test case 2.
    EXPECT_EQ(HexLower(CryptUtil::HmacSHA256("what do ya want for nothing?", "Jefe")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // RFC 4648 section 10, including both padding lengths.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : table) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        const auto decoded = Base64Decode(encoded);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
    }
    // In turn: too little padding, a lone character that cannot make a byte, data after padding, a
    // space inside, and a newline at the end.
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm 9v", "Zm9v\n"}) EXPECT_FALSE(Base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace game
