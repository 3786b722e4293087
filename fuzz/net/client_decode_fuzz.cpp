// Decode only: what a relay may send a client. Whatever decodes must re-encode to bytes that
// decode and encode again the same.
#include <cstdint>
#include <cstdlib>

#include "net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the channel (the stream channel's messages carry no type byte).
    if (size == 0) return 0;
    try {
        net::ServerMessage m = net::DecodeServerMessage(data[0] & 1, data + 1, size - 1);
        // Tables may arrive in any key order; once encoded, the bytes must be stable.
        net::Bytes once = net::Encode(m);
        net::ServerMessage again = net::DecodeServerMessage(net::ChannelOf(m), once.data(), once.size());
        if (net::Encode(again) != once) std::abort();
    } catch (const net::DecodeError&) {
    }
    return 0;
}
