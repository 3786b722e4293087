// The rooms a region's random join and player counts look at. One relay process keeps them in
// its own memory (no listing); several processes of a region share one listing (Redis), each
// publishing its own rooms under a lease, so a join may be sent to the process holding the room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/value.h"

namespace net {

struct ListedRoom {
    std::string name;
    std::string address;  // where clients reach the process that holds the room
    std::string appVersion;
    uint64_t order = 0;  // creation order across the region: random joins fill old rooms first
    int players = 0, maxPlayers = 0;
    bool open = true, visible = true;
    Table lobby;  // the lobby-visible properties
};

class RoomListing {
  public:
    virtual ~RoomListing() = default;
    // A number for a new room's `order`.
    virtual uint64_t NextOrder(const std::string& region) = 0;
    // Adds or replaces one of this process's rooms.
    virtual void Publish(const std::string& region, const ListedRoom& room) = 0;
    virtual void Remove(const std::string& region, const std::string& name) = 0;
    // Every live process's rooms of the region, oldest first.
    virtual std::vector<ListedRoom> Rooms(const std::string& region) = 0;
    // Keeps this process's lease; call about once a second.
    virtual void Renew() = 0;
};

}  // namespace net
