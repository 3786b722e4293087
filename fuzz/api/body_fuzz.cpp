// Decode only: what the game API reads from a request body, without a database: the FinalData
// body and its sealed envelope (sealed here with the fuzzing key, so the input reaches the
// envelope's fields), then each payload record. The first byte picks the path.
#include <cstdint>
#include <string>

#include "api/wire.h"
#include "crypto/crypt_util.h"

namespace {
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

std::string Seal(const std::string& plain) {
    api::Json bytes = api::Json::array();
    for (unsigned char c : game::CryptUtil::Encrypt(plain, kKey)) bytes.push_back(c);
    return api::Json{{"Data", bytes}}.dump();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 5) {
            case 0:
                api::OpenEnvelope(input, kKey);
                break;
            case 1:
                api::OpenEnvelope(Seal(input), kKey);
                break;
            case 2:
                api::ParseProfile(input);
                break;
            case 3:
                api::ParseUpdate(input);
                break;
            default:
                api::ParseGameVersion(input);
                break;
        }
    } catch (const api::BadRequest&) {
    }
    return 0;
}
