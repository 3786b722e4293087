// The datagram transport between two hosts on 127.0.0.1: handshake, reliable order through loss,
// fragments, the unreliable channel, farewells with their cause, and what strangers cannot do.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "net/datagram_host.h"

namespace net {
namespace {

// One end of a connection together with a record of what its events reported. The vectors keep
// event order, so a test can compare a whole vector to check content, count and order at once.
struct Side {
    DatagramHost host;
    std::vector<DatagramEvent> events;
    std::vector<Bytes> reliable, unreliable;
    std::vector<PeerId> connected;
    std::vector<DisconnectCause> disconnects;
    Side(bool accept, size_t maxPeers = 16,
         std::function<DisconnectCause(const sockaddr_in&, bool)> admit = {})
        : host(
              "127.0.0.1:0",
              [&] {
                  // Built in place because the host takes its configuration in its constructor.
                  // The connect time-out has to run out within the 10 seconds StepUntil allows by
                  // default, since one test waits for an unanswered attempt to fail.
                  DatagramConfig c;
                  c.maxPeers = maxPeers;
                  c.connectTimeout = 1;
                  c.admit = std::move(admit);
                  return c;
              }(),
              accept) {}
    void Step() {
        host.Service(1, [this](const DatagramEvent& e) {
            if (e.kind == DatagramEvent::Kind::Connected) connected.push_back(e.peer);
            if (e.kind == DatagramEvent::Kind::Disconnected) disconnects.push_back(e.cause);
            // Channel 0 is the reliable one; everything else lands in unreliable. The bytes are
            // copied into a Bytes of their own, so the record does not depend on how long e.data
            // stays valid.
            if (e.kind == DatagramEvent::Kind::Received)
                (e.channel == 0 ? reliable : unreliable).emplace_back(e.data, e.data + e.size);
        });
        host.Flush();
    }
};

// Steps the sides in turn on the calling thread, so the vectors need no locking. done is checked
// after each full round and once more after the deadline, so a condition met in the last round
// still counts. A side left out of the list is never serviced and behaves like a silent host.
bool StepUntil(std::vector<Side*> sides, const std::function<bool()>& done, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        for (Side* s : sides) s->Step();
        if (done()) return true;
    }
    return done();
}

// The hosts bind to port 0 and the system picks a free port, so the address has to be asked of the
// host after construction.
std::string Local(const Side& s) {
    return "127.0.0.1:" + std::to_string(s.host.port());
}

// A payload that shows its number and any damage: the first four bytes hold i, low byte first, and
// the rest repeat i * 7 cut to a byte. Numbered(300, 6) gives 2c 01 00 00 34 34, as 300 is 0x12c
// and 2100 is 0x834. A size below four keeps only the low bytes of the number.
Bytes Numbered(uint32_t i, size_t size) {
    Bytes b(size, static_cast<uint8_t>(i * 7));
    for (int k = 0; k < 4 && k < static_cast<int>(size); ++k) b[k] = static_cast<uint8_t>(i >> (8 * k));
    return b;
}

TEST(DatagramHost, ReliableMessagesArriveWholeAndInOrderThroughHeavyLoss) {
    Side server(true), client(false);
    PeerId toServer = client.host.Connect(Local(server));
    ASSERT_TRUE(StepUntil({&server, &client},
                          [&] { return !client.connected.empty() && !server.connected.empty(); }));
    EXPECT_EQ(client.connected[0], toServer);
    // Loss starts only after both ends report the connection, so the handshake is not exposed to
    // it. It is set on both ends, so what the client sends back suffers as well.
    server.host.SetLossForTesting(0.25);
    client.host.SetLossForTesting(0.25);
    // Small messages, and messages of many fragments (a room snapshot is up to 64 KiB).
    std::vector<Bytes> sent;
    // Six messages (0, 50, ... 250) are 65000 bytes long; the others run from 21 bytes (i = 1) to
    // 119 (i = 99). Small ones queued behind a large one show that order holds across fragmented
    // messages.
    for (uint32_t i = 0; i < 300; ++i) sent.push_back(Numbered(i, i % 50 == 0 ? 65000 : 20 + i % 100));
    for (auto& m : sent) server.host.Send(server.connected[0], 0, m.data(), m.size());
    ASSERT_TRUE(StepUntil(
        {&server, &client}, [&] { return client.reliable.size() == sent.size(); }, 30));
    EXPECT_EQ(client.reliable, sent);
    // Without this the test could pass on a run that lost nothing and never needed a second
    // sending.
    EXPECT_GT(server.host.stats().resent, 0u);
    EXPECT_TRUE(client.disconnects.empty() && server.disconnects.empty());
}

TEST(DatagramHost, UnreliableMessagesShareOneDatagramPerPass) {
    Side server(true), client(false);
    client.host.Connect(Local(server));
    ASSERT_TRUE(StepUntil({&server, &client},
                          [&] { return !server.connected.empty() && !client.connected.empty(); }));
    // Read after the handshake, so that only datagrams sent from here on are counted.
    uint64_t before = server.host.stats().datagramsOut;
    for (uint32_t i = 0; i < 20; ++i) {
        Bytes m = Numbered(i, 24);
        server.host.Send(server.connected[0], 1, m.data(), m.size());
    }
    // Flush alone, not Step: nothing is received in between, so the difference covers just the 480
    // bytes of payload queued above.
    server.host.Flush();
    EXPECT_EQ(server.host.stats().datagramsOut - before, 1u) << "20 messages of 24 bytes, one datagram";
    ASSERT_TRUE(StepUntil({&server, &client}, [&] { return client.unreliable.size() == 20; }));
    EXPECT_EQ(client.unreliable[19], Numbered(19, 24));
}

TEST(DatagramHost, FarewellCarriesItsCauseAfterQueuedReliableOutput) {
    Side server(true), client(false);
    client.host.Connect(Local(server));
    ASSERT_TRUE(StepUntil({&server, &client},
                          [&] { return !server.connected.empty() && !client.connected.empty(); }));
    Bytes last = Numbered(1, 3000);
    server.host.Send(server.connected[0], 0, last.data(), last.size());
    // No flush comes between Send and Disconnect, so the message is still queued when the farewell
    // is requested.
    server.host.Disconnect(server.connected[0], DisconnectCause::ServerShutdown);
    ASSERT_TRUE(StepUntil({&server, &client}, [&] { return !client.disconnects.empty(); }));
    EXPECT_EQ(client.reliable, std::vector<Bytes>{last}) << "queued output is delivered first";
    EXPECT_EQ(client.disconnects[0], DisconnectCause::ServerShutdown);
    // Checked as soon as the client has heard the farewell: by then the server has let go of the
    // peer too.
    EXPECT_EQ(server.host.PeerCount(), 0u);
}

TEST(DatagramHost, ConnectionsFailOrAreRefusedWithTheirCause) {
    // Nobody listens: the attempt gives up with cause 1.
    Side nobody(false), client(false);
    // The port is bound, but nobody is missing from the StepUntil list below, so the hellos are
    // never read and only the time-out can end the attempt.
    client.host.Connect(Local(nobody));
    ASSERT_TRUE(StepUntil({&client}, [&] { return !client.disconnects.empty(); }));
    EXPECT_EQ(client.disconnects[0], DisconnectCause::ConnectFailed);
    // A full server refuses with cause 12.
    Side full(true, 1), first(false), second(false);
    first.host.Connect(Local(full));
    ASSERT_TRUE(StepUntil({&full, &first}, [&] { return !first.connected.empty(); }));
    // The limit is one peer and first already holds that place, so second has to be turned away.
    second.host.Connect(Local(full));
    ASSERT_TRUE(StepUntil({&full, &first, &second}, [&] { return !second.disconnects.empty(); }));
    EXPECT_EQ(second.disconnects[0], DisconnectCause::ServerFull);
    EXPECT_EQ(full.host.PeerCount(), 1u);
}

// An address over its connect rate: its hellos go unanswered until it may connect again (so it is
// paced within its own connect time-out), and a cookie that comes back while it may not is refused
// with the cause it is given (8 over the rate, 14 at its cap); neither leaves any state on the server.
TEST(DatagramHost, AnAddressOverItsConnectRateIsPacedOrRefusedBeforeAnyState) {
    int asked = 0;
    // Captured by reference like asked, so assigning it later changes what the running server
    // answers. Both are declared before the server and therefore outlive its callback.
    DisconnectCause refusal = DisconnectCause::None;
    Side server(true, 16, [&](const sockaddr_in&, bool take) {
        // take is true when a cookie has come back and the address would be let in, false when
        // only a hello is being considered.
        if (take) return refusal;
        // The first and second hello get Flooding and stay unanswered; the third and all later
        // ones pass. The client therefore has to repeat its hello twice before it gets a
        // challenge.
        return ++asked > 2 ? DisconnectCause::None : DisconnectCause::Flooding;
    });
    Side paced(false);
    paced.host.Connect(Local(server));
    ASSERT_TRUE(
        StepUntil({&server, &paced}, [&] { return !paced.connected.empty() || !paced.disconnects.empty(); }));
    EXPECT_EQ(paced.connected.size(), 1u) << "let in once its hello was asked about a third time";
    EXPECT_GE(asked, 3);

    for (DisconnectCause cause : {DisconnectCause::Flooding, DisconnectCause::AddressFull}) {
        // asked is already past 2 here, so these hellos are answered at once and the refusal falls
        // on the returned cookie.
        refusal = cause;
        Side refused(false);
        refused.host.Connect(Local(server));
        ASSERT_TRUE(StepUntil({&server, &refused}, [&] { return !refused.disconnects.empty(); }));
        EXPECT_EQ(refused.disconnects[0], cause);
        EXPECT_EQ(server.host.PeerCount(), 1u) << "only the paced one";
    }
}

// Raw datagrams from a socket of the test's own.
struct Stranger {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ~Stranger() { close(fd); }
    // The socket is not bound by hand: the system gives it a port on the first send, and the
    // server's answers come back to that port, where Receive reads them.
    void SendTo(uint16_t port, const Bytes& b) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Takes one datagram per call and waits at most 200 ms (200000 microseconds). A time-out or an
    // error gives an empty result, so a caller checks the size.
    Bytes Receive() {
        Bytes b(2048);
        timeval tv{0, 200000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ssize_t n = recv(fd, b.data(), b.size(), 0);
        b.resize(n > 0 ? n : 0);
        return b;
    }
};

TEST(DatagramHost, HellosAloneCostNothingAndStrangersCannotSpeakForAPeer) {
    Side server(true);
    Stranger s;
    Bytes hello(32, 0);
    hello[0] = 1, hello[1] = 2, hello[4] = 9;  // connect, transport version 2, nonce 9
    for (int i = 0; i < 100; ++i) s.SendTo(server.host.port(), hello);
    for (int i = 0; i < 20; ++i) server.Step();
    EXPECT_EQ(server.host.PeerCount(), 0u) << "no state for an unanswered challenge";
    // One answer out of those queued is enough. The stranger never replies to it, which is why the
    // peer count stays at 0.
    Bytes challenge = s.Receive();
    ASSERT_EQ(challenge.size(), 17u);
    EXPECT_LE(challenge.size(), hello.size()) << "the answer is never larger than the hello";
    // A forged cookie opens nothing.
    Bytes forged(32, 0);
    forged[0] = 3, forged[1] = 2, forged[4] = 9;
    // The four bucket bytes at offset 5 of the challenge go to offset 8 here. With nonce and
    // bucket both genuine, the refusal can only rest on the cookie, which is not copied.
    std::copy(challenge.begin() + 5, challenge.begin() + 9, forged.begin() + 8);  // bucket
    s.SendTo(server.host.port(), forged);
    for (int i = 0; i < 5; ++i) server.Step();
    EXPECT_EQ(server.host.PeerCount(), 0u);

    // Data that names no connection of its address is ignored.
    Side a(false), b(false);
    a.host.Connect(Local(server));
    b.host.Connect(Local(server));
    ASSERT_TRUE(StepUntil({&server, &a, &b}, [&] { return server.connected.size() == 2; }));
    Bytes wrongId = {6, 1, 2, 3, 4, 0, 3, 'b', 'a', 'd'};  // data, id 0x04030201, unreliable "bad"
    // The stranger's own address has no connection, while two real peers exist that the data could
    // wrongly be credited to.
    s.SendTo(server.host.port(), wrongId);
    for (int i = 0; i < 5; ++i) server.Step();
    EXPECT_TRUE(server.unreliable.empty());
    EXPECT_EQ(server.host.PeerCount(), 2u);
}

}  // namespace
}  // namespace net
