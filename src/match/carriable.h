#pragma once
// An object a tank carries as its child (a flag): when the tank is destroyed it falls where the
// tank was, announced through the object view of the spawner it came from.

namespace net {
class NetworkView;
}

namespace game {

class Carriable {
  public:
    virtual ~Carriable() = default;
    // The object view of the spawner that owns this object, or nullptr.
    virtual net::NetworkView* SpawnerView() const = 0;
};

}  // namespace game
