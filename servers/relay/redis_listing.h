// The room listing of a region shared by several relay processes, kept in Redis. Each host
// publishes its rooms under a lease it renews every second; rooms of a host whose lease ran out
// are dropped from the listing by whichever host reads it next.
#pragma once

#include <memory>
#include <string>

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
    std::string host_;
    int port_ = 6379, db_ = 0;
    double lease_;
    std::string id_;  // this host's lease key suffix, fresh per start
    redisContext* redis_ = nullptr;
};

}  // namespace relay
