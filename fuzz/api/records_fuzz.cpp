// Decode only: the answer records the game client reads back from the game API, and the
// decryption of sealed text. The first byte picks the record.
#include <cstdint>
#include <string>

#include "backend/api_records.h"
#include "crypto/crypt_util.h"

namespace {
template <class T>
void Read(const std::string& text) {
    try {
        (void)game::FromJson<T>(text);
    } catch (const game::JsonRecordError&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0:
            Read<game::RequestUserInfor>(input);
            break;
        case 1:
            Read<game::RequestLeaderboardData>(input);
            break;
        case 2:
            Read<game::RespondStatus>(input);
            break;
        case 3:
            Read<game::RequestTokenData>(input);
            break;
        case 4:
            Read<game::HeartJson>(input);
            break;
        default:
            try {
                game::CryptUtil::Decrypt(input, "0123456789abcdef0123456789abcdef");
            } catch (const game::CryptError&) {
            }
            break;
    }
    return 0;
}
