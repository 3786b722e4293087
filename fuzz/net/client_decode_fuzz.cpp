// Decode only: what a relay may send a client. Whatever decodes must re-encode to bytes that
// decode and encode again the same.
#include <cstdint>
#include <cstdlib>

#include "net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        net::ServerMessage m = net::DecodeServerMessage(data, size);
        // Tables may arrive in any key order; once encoded, the bytes must be stable.
        net::Bytes once = net::Encode(m);
        net::ServerMessage again = net::DecodeServerMessage(once.data(), once.size());
        if (net::Encode(again) != once) std::abort();
    } catch (const net::DecodeError&) {
    }
    return 0;
}
