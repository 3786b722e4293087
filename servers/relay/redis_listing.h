// The room listing of a region shared by several relay processes, kept in Redis. Each host
// publishes its rooms under a lease it renews every second, writing its rooms again with it (so a
// host that was stalled past its lease is listed again within a second); rooms of a host whose
// lease ran out are dropped from the listing by whichever host reads it next. Reads are served
// from a copy at most 100 ms old, so a storm of random joins costs few round trips.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/room_listing.h"

struct redisContext;

namespace relay {

class RedisListing : public net::RoomListing {
  public:
    // `url`: redis://HOST:PORT[/DB]. Throws std::runtime_error when it is malformed or unreachable.
    RedisListing(const std::string& url, double leaseSeconds);
    ~RedisListing() override;

    uint64_t NextOrder(const std::string& region) override;
    void Publish(const std::string& region, const net::ListedRoom& room) override;
    void Remove(const std::string& region, const std::string& name) override;
    std::vector<net::ListedRoom> Rooms(const std::string& region) override;
    void Renew() override;

  private:
    bool Connected();
    // The region's rooms as Redis has them, with stale hosts' rooms removed.
    std::vector<net::ListedRoom> Read(const std::string& region);
    struct Copy {
        double readAt = -1;
        std::vector<net::ListedRoom> rooms;  // oldest first
    };
    std::map<std::string, Copy> copies_;  // per region
    // This host's own rooms per region: written again with every renewal, and what random joins
    // find while Redis cannot be reached.
    std::map<std::string, std::map<std::string, net::ListedRoom>> own_;
    std::vector<net::ListedRoom> Own(const std::string& region) const;
    std::string host_;
    int port_ = 6379, db_ = 0;
    double lease_;
    std::string id_;  // this host's lease key suffix, fresh per start
    redisContext* redis_ = nullptr;
};

}  // namespace relay
