// Decode only: what a client may send the relay. Whatever decodes must re-encode to bytes that decode
// and encode again the same.
#include <cstdint>
#include <cstdlib>

#include "net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the channel (the stream channel's messages carry no type byte).
    if (size == 0) return 0;
    try {
        net::ClientMessage m = net::DecodeClientMessage(data[0] & 1, data + 1, size - 1);
        // Tables may arrive in any key order; once encoded, the bytes must be stable.
        net::Bytes once = net::Encode(m);
        net::ClientMessage again = net::DecodeClientMessage(net::ChannelOf(m), once.data(), once.size());
        if (net::Encode(again) != once) std::abort();
    } catch (const net::DecodeError&) {
    }
    return 0;
}
