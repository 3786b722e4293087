// Numbered reasons a connection to the relay ended; travels as the transport's disconnect data.
#pragma once

#include <cstdint>

namespace net {

enum class DisconnectCause : uint32_t {
    None = 0,
    ConnectFailed = 1,
    ServerTimeout = 2,
    ServerShutdown = 3,
    ProtocolMismatch = 4,
    InvalidAppId = 5,
    MalformedMessage = 6,
    MessageTooLarge = 7,
    Flooding = 8,
    LimitExceeded = 9,
    ProtocolViolation = 10,
    HandshakeTimeout = 11,
    ServerFull = 12,
    InvalidRegion = 13,
    AddressFull = 14,  // the address holds as many connections as it may
    ClientRequested = 15,
    InvalidServerMessage = 16,  // the client found the relay's message out of bounds or inconsistent
    IncomingOverflow = 17,      // too much arrived while the client's queue was paused
};

const char* CauseName(DisconnectCause c);

}  // namespace net
