// Several clients stepped in one process against one in-process relay.
#pragma once

#include <gtest/gtest.h>

#include "net/loopback.h"
#include "net_test_util.h"

namespace net::test {

// A peer that speaks the protocol by hand, to send what the client API never would.
struct RawPeer {
    std::unique_ptr<Transport> transport;
    // Decoded messages in order of arrival. Nothing removes them, so Find returns the oldest of
    // its type.
    std::vector<ServerMessage> received;
    bool connected = false, closed = false;
    DisconnectCause cause = DisconnectCause::None;

    // Connects and, unless hello is false, sends the hello at once without waiting for the
    // Connected event. Passing false lets a test choose the first message itself.
    RawPeer(std::unique_ptr<Transport> t, const std::string& address, bool hello = true)
        : transport(std::move(t)) {
        transport->Connect(address);
        if (hello) Hello();
    }
    void Hello() {
        c2s::Hello h;
        h.appId = "rivetfall-test";
        h.appVersion = "1.0";
        h.nickname = "raw";
        h.region = "eu";
        Send(h);
    }
    void Send(const ClientMessage& m) { SendBytes(ChannelOf(m), Encode(m)); }
    // Flushes after every message, so each one is on its way when the call returns.
    void SendBytes(uint8_t channel, Bytes b) {
        transport->Send(channel, std::move(b));
        transport->Flush();
    }
    void Poll() {
        TransportEvent e;
        while (transport->Poll(e)) {
            if (e.kind == TransportEvent::Kind::Connected) connected = true;
            if (e.kind == TransportEvent::Kind::Received)
                received.push_back(DecodeServerMessage(e.channel, e.data.data(), e.data.size()));
            if (e.kind == TransportEvent::Kind::Disconnected) closed = true, cause = e.cause;
        }
    }
    // Returns null when no such message has come. The pointer leads into received, so it must not
    // be used after another Poll, which may move the elements.
    template <class T>
    const T* Find() const {
        for (auto& m : received)
            if (auto* t = std::get_if<T>(&m)) return t;
        return nullptr;
    }
};

class NetLoopback : public ::testing::Test {
  protected:
    // Declared before clients, so it is destroyed after them and the clients can still reach it
    // while they shut down.
    LoopbackRelay relay;
    // Held by pointer so that the references Add returns stay valid when the vector grows.
    std::vector<std::unique_ptr<TestClient>> clients;

    void SetUp() override {
        RelayConfig config;
        config.regions = {"eu", "asia", "us"};
        config.appId = "rivetfall-test";
        relay.AddRegion("local", config);
    }

    TestClient& Add(const std::string& nick = "p") {
        clients.push_back(std::make_unique<TestClient>([this] { return relay.NewTransport(); }, nick));
        auto& c = clients.back()->client;
        // All three codes lead to the one relay region registered in SetUp.
        for (const char* code : {"eu", "asia", "us"}) c.regions.Set(code, "local");
        return *clients.back();
    }

    // Steps every client a few frames: the loopback delivers within one step.
    void Pump(int frames = 3) {
        // The relay ticks before the clients in each frame. A RawPeer is not in clients, so a test
        // has to Poll it separately.
        for (int i = 0; i < frames; ++i) {
            relay.Tick();
            for (auto& c : clients) c->client.Service();
        }
    }

    TestClient& Connected(const std::string& nick = "p") {
        TestClient& c = Add(nick);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(c.client.ConnectToRegion("eu"));
        Pump();
        EXPECT_TRUE(c.client.IsConnectedAndReady());
        return c;
    }

    // A client in a freshly created match room (guest flag as given).
    TestClient& Creator(uint8_t guest = 0, const std::string& nick = "master") {
        TestClient& c = Connected(nick);
        c.client.CreateRoom("", MatchOptions(guest));
        Pump();
        EXPECT_TRUE(c.client.InRoom());
        return c;
    }

    // Does not check that the join worked, since some tests use it for joins that must fail.
    TestClient& Joiner(uint8_t guest = 0, const std::string& nick = "p") {
        TestClient& c = Connected(nick);
        c.client.JoinRandomRoom(MatchFilter(guest), 6);
        Pump();
        return c;
    }
};

}  // namespace net::test
