/*
 * Maps a numbered disconnect cause to a short lower-case phrase for people to read. The phrases
 * are string literals, so the pointer stays valid for the whole run and must not be freed.
 */
#include "net/disconnect_cause.h"

namespace net {

const char* CauseName(DisconnectCause c) {
    // There is no default label, so a compiler that checks switches over enums can point out a
    // cause added to the header but not named below.
    switch (c) {
        case DisconnectCause::None:
            return "none";
        case DisconnectCause::ConnectFailed:
            return "connect failed";
        case DisconnectCause::ServerTimeout:
            return "server timeout";
        case DisconnectCause::ServerShutdown:
            return "server shutdown";
        case DisconnectCause::ProtocolMismatch:
            return "protocol version mismatch";
        case DisconnectCause::InvalidAppId:
            return "invalid application id";
        case DisconnectCause::MalformedMessage:
            return "malformed message";
        case DisconnectCause::MessageTooLarge:
            return "message too large";
        case DisconnectCause::Flooding:
            return "flooding";
        case DisconnectCause::LimitExceeded:
            return "limit exceeded";
        case DisconnectCause::ProtocolViolation:
            return "protocol violation";
        case DisconnectCause::HandshakeTimeout:
            return "handshake timeout";
        case DisconnectCause::ServerFull:
            return "server full";
        case DisconnectCause::InvalidRegion:
            return "invalid region";
        case DisconnectCause::AddressFull:
            return "too many connections from this address";
        case DisconnectCause::ClientRequested:
            return "requested by the client";
        case DisconnectCause::InvalidServerMessage:
            return "invalid server message";
        case DisconnectCause::IncomingOverflow:
            return "incoming queue overflow";
    }
    // Reached by a number the enum does not name, as a cast from a received integer can give: 99
    // matches no case and ends here.
    return "unknown";
}

}  // namespace net
