/*
 * Keeps one in-memory room table for several workers: each handle locks the shared table for every
 * access, changes only entries with its own owner number and reads all of them.
 */
#include "memory_listing.h"

#include <algorithm>

namespace relay {

class MemoryListing::Handle : public net::RoomListing {
  public:
    Handle(MemoryListing& listing, int owner) : listing_(listing), owner_(owner) {}
    uint64_t NextOrder(const std::string& region) override {
        std::lock_guard lock(listing_.mutex_);
        // A region's counter starts at 0, so its first room gets 1; the lock keeps two workers
        // from drawing the same number.
        return ++listing_.orders_[region];
    }
    void Publish(const std::string& region, const net::ListedRoom& room) override {
        std::lock_guard lock(listing_.mutex_);
        auto& rooms = listing_.rooms_[region];
        auto it = Find(rooms, room.name);
        if (it != rooms.end()) {
            // The entry keeps its place, so a room published again must carry the same order.
            it->room = room;
            return;
        }
        // Kept in creation order, so a read needs no sort.
        auto at = std::upper_bound(rooms.begin(), rooms.end(), room.order,
                                   [](uint64_t order, const Entry& e) { return order < e.room.order; });
        // Equal orders go behind: 5 put into 3, 5, 8 lands before 8.
        rooms.insert(at, Entry{owner_, room});
    }
    void Remove(const std::string& region, const std::string& name) override {
        std::lock_guard lock(listing_.mutex_);
        auto& rooms = listing_.rooms_[region];
        if (auto it = Find(rooms, name); it != rooms.end()) rooms.erase(it);
    }
    std::vector<net::ListedRoom> Rooms(const std::string& region) override {
        std::lock_guard lock(listing_.mutex_);
        std::vector<net::ListedRoom> out;
        for (auto& e : listing_.rooms_[region]) out.push_back(e.room);
        return out;
    }
    void Renew() override {}  // one process: its workers end together

  private:
    // Call with the mutex held. Matching the owner too lets two workers list rooms of the same
    // name.
    std::vector<Entry>::iterator Find(std::vector<Entry>& rooms, const std::string& name) const {
        return std::find_if(rooms.begin(), rooms.end(),
                            [&](const Entry& e) { return e.owner == owner_ && e.room.name == name; });
    }
    MemoryListing& listing_;
    int owner_;
};

std::unique_ptr<net::RoomListing> MemoryListing::Open() {
    std::lock_guard lock(mutex_);
    // The handle refers back to this listing, which must outlive its use.
    return std::make_unique<Handle>(*this, nextOwner_++);
}

}  // namespace relay
