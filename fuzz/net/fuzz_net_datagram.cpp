// Feeds outside bytes to the datagram transport as datagrams: to a server with one established
// connection (raw, and behind that connection's own header), and to a client that is connecting.
// Whatever the server takes in goes on to the relay's room logic.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/datagram_host.h"
#include "net/relay_core.h"

namespace {

struct NullSink : net::RelaySink {
    void Send(net::PeerId, uint8_t, const net::Bytes&) override {}
    void Disconnect(net::PeerId, net::DisconnectCause) override {}
};

sockaddr_in Address(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(0x7f000001);
    return a;
}

uint32_t U32(const net::Bytes& b, size_t at) {
    uint32_t v = 0;
    if (b.size() >= at + 4) std::memcpy(&v, b.data() + at, 4);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    net::DatagramConfig config;
    config.maxMessage = 4097;
    net::DatagramHost server("127.0.0.1:0", config, true);
    net::Bytes last;
    server.SetSendHookForTesting(
        [&](const sockaddr_in&, const uint8_t* d, size_t n) { last.assign(d, d + n); });
    NullSink sink;
    net::RelayCore core({}, sink);
    auto handle = [&](const net::DatagramEvent& e) {
        if (e.kind == net::DatagramEvent::Kind::Connected) core.OnConnect(e.peer);
        if (e.kind == net::DatagramEvent::Kind::Received) core.OnReceive(e.peer, e.channel, e.data, e.size);
        if (e.kind == net::DatagramEvent::Kind::Disconnected) core.OnDisconnect(e.peer);
    };
    // A real handshake from 127.0.0.1:4000: connect, challenge, response, accept.
    const sockaddr_in client = Address(4000);
    net::Bytes hello(32, 0);
    hello[0] = 1, hello[1] = 2, hello[4] = 7;  // transport version 2
    server.ReceiveForTesting(client, hello.data(), hello.size(), handle);
    if (last.size() != 17) std::abort();
    net::Bytes response(32, 0);
    response[0] = 3, response[1] = 2, response[4] = 7;
    std::memcpy(response.data() + 8, last.data() + 5, 12);  // bucket and cookie
    server.ReceiveForTesting(client, response.data(), response.size(), handle);
    if (last.size() != 9 || server.PeerCount() != 1) std::abort();
    uint32_t connId = U32(last, 5);

    server.ReceiveForTesting(client, data, size, handle);
    net::Bytes framed = {size > 0 && data[0] % 2 ? uint8_t(7) : uint8_t(6)};
    framed.resize(5);
    std::memcpy(framed.data() + 1, &connId, 4);
    framed.insert(framed.end(), data + (size > 0), data + size);
    server.ReceiveForTesting(client, framed.data(), framed.size(), handle);
    server.Flush();

    // A client host opening a connection takes the same bytes as the server's answers.
    net::DatagramHost opener("127.0.0.1:0", {}, false);
    net::Bytes sent;
    opener.SetSendHookForTesting(
        [&](const sockaddr_in&, const uint8_t* d, size_t n) { sent.assign(d, d + n); });
    opener.Connect("127.0.0.1:4001");
    opener.ReceiveForTesting(Address(4001), nullptr, 0, [](const net::DatagramEvent&) {});
    if (sent.size() != 32) std::abort();
    net::Bytes answer(data, data + size);
    if (answer.size() >= 5) std::memcpy(answer.data() + 1, sent.data() + 4, 4);  // its nonce
    opener.ReceiveForTesting(Address(4001), answer.data(), answer.size(), [](const net::DatagramEvent&) {});
    opener.Flush();
    return 0;
}
