/*
 * Judges reachability from the local interface list alone: one interface that is up, running and
 * not loopback is enough, and no traffic is sent.
 */
#include "engine/core/device.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace engine {

NetworkReachability Device::internetReachability() const {
    if (forcedOffline_) return NetworkReachability::NotReachable;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        unsigned flags = a->ifa_flags;
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    // The loop has no early return, so the list from getifaddrs is freed on both outcomes.
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

}  // namespace engine
