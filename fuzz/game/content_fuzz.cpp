// The game code that reads relayed content: a remote player in a match room sends what the input
// says through the real client and relay (calls by the shared names with any arguments, its
// tank's state stream, network creation of any template with any data, its own properties), and
// the master's game handles it: Player::Deserialize, the call handlers, the object-creation path.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "net/codec.h"
#include "support/tank_room.h"

namespace {

// Values from the input, in the wire's own typed encoding, so every width and kind comes up.
std::vector<net::Value> Values(const uint8_t*& p, const uint8_t* end) {
    std::vector<net::Value> out;
    if (p == end) return out;
    const size_t want = *p++ % 48;  // read before the bytes left are counted
    size_t n = std::min<size_t>(want, end - p);
    net::Limits limits;
    net::Reader r(p, n, limits);
    p += n;
    try {
        while (!r.AtEnd() && out.size() < 6) out.push_back(r.Val());
    } catch (const net::DecodeError&) {
    }
    return out;
}

// Raw bytes from the input, as a state stream carries them (the receiving view knows their layout).
net::Bytes Chunk(const uint8_t*& p, const uint8_t* end) {
    if (p == end) return {};
    const size_t want = *p++ % 40;  // read before the bytes left are counted
    size_t n = std::min<size_t>(want, end - p);
    net::Bytes out(p, p + n);
    p += n;
    return out;
}

struct World {
    gametest::TankRoom room{2};
    int32_t masterTank = 0, remoteTank = 0;
    std::vector<std::string> templates;
    World() {
        masterTank = room.AddTank(0, {0, 0, 0}, 0)->GetView()->viewId;
        remoteTank = room.AddTank(1, {4, 0, 0}, 1)->GetView()->viewId;
        engine::AppScope s(room.room.app(1));
        templates = room.room.app(1).content().TemplateNames();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!std::getenv("RF_SOURCE_DIR")) setenv("RF_SOURCE_DIR", RF_SOURCE_DIR_DEFAULT, 0);
    static World* world = new World();  // built once: a room of two with a tank each
    static const char* methods[] = {"CmdShoot",  "RpcRespawn",  "RpcDeath",   "RpcGameOver",
                                    "AddPlayer", "Instantiate", "SetRespawn", "Pickup",
                                    "Return",    "Drop",        "Destroy",    "Probe"};
    auto& room = world->room;
    net::Client& remote = room.room.client(1);
    std::vector<int32_t> created;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    for (int step = 0; step < 24 && p + 2 <= end; ++step) {
        uint8_t op = *p++, pick = *p++;
        engine::AppScope scope(room.room.app(1));
        switch (op % 5) {
            case 0: {
                int32_t views[] = {world->remoteTank, world->masterTank, 999, 1, 2, 3};
                remote.Rpc(views[pick % 6], methods[(pick / 6) % 12],
                           static_cast<net::RpcTarget>((pick >> 4) % 8), Values(p, end), 1);
                break;
            }
            case 1:
                remote.SendState(world->remoteTank, Chunk(p, end));
                break;
            case 2:
                if (created.size() < 4 && !world->templates.empty())
                    if (int32_t id = remote.Instantiate(world->templates[pick % world->templates.size()],
                                                        {float(pick % 7), 0, 0}, {}, 0, Values(p, end)))
                        created.push_back(id);
                break;
            case 3: {
                static const char* keys[] = {"team", "health", "healType", "shield",
                                             "ammo", "bullet", "ping"};
                auto values = Values(p, end);
                if (!values.empty())
                    remote.SetPlayerProperties(remote.LocalActor(), {{keys[pick % 7], values[0]}});
                break;
            }
            default:
                room.room.Frames(1 + pick % 4);
                break;
        }
    }
    room.room.Frames(2);
    {
        engine::AppScope scope(room.room.app(1));
        for (int32_t id : created) remote.Destroy(id);
    }
    room.room.Frames(2);
    return 0;
}
