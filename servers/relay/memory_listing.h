// The room listing shared by the worker threads of one relay process when no Redis listing is
// configured: one table behind a lock, each worker publishing its own rooms through its handle,
// so a random join on one worker finds the rooms of all of them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/room_listing.h"

namespace relay {

class MemoryListing {
  public:
    // A worker's view: publishes and removes that worker's rooms, reads everyone's.
    std::unique_ptr<net::RoomListing> Open();

  private:
    class Handle;
    struct Entry {
        int owner = 0;
        net::ListedRoom room;
    };
    std::mutex mutex_;
    int nextOwner_ = 0;
    std::map<std::string, uint64_t> orders_;           // per region: the last creation order given
    std::map<std::string, std::vector<Entry>> rooms_;  // per region, oldest first
};

}  // namespace relay
