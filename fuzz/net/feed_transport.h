// A client transport for the fuzzers: hands the client whatever the input makes, as if a relay
// had sent it, and sends nothing anywhere.
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "net/client.h"
#include "net/protocol.h"

namespace fuzznet {

struct FeedTransport : net::Transport {
    std::deque<net::TransportEvent> events;
    bool Connect(const std::string&) override {
        events.push_back({net::TransportEvent::Kind::Connected, 0, {}, net::DisconnectCause::None});
        return true;
    }
    void Send(uint8_t, net::Bytes) override {}
    void Flush() override {}
    bool Poll(net::TransportEvent& e) override {
        if (events.empty()) return false;
        e = std::move(events.front());
        events.pop_front();
        return true;
    }
    void Disconnect(net::DisconnectCause c) override {
        events.push_back({net::TransportEvent::Kind::Disconnected, 0, {}, c});
    }
    // On the message's own channel; one that cannot be encoded (no relay could send it) is skipped.
    void Receive(const net::ServerMessage& m) {
        try {
            Receive(net::Encode(m), net::ChannelOf(m));
        } catch (const net::DecodeError&) {
        }
    }
    void Receive(net::Bytes b, uint8_t channel = net::kReliableChannel) {
        events.push_back(
            {net::TransportEvent::Kind::Received, channel, std::move(b), net::DisconnectCause::None});
    }
};

}  // namespace fuzznet
