#pragma once
// The master client's hand-over gate: jitter on everyone's round trip must not move the master
// role back and forth. A master keeps the role for a minimum time; after that a candidate must
// beat the master's own round trip by a margin, without a break, for a while (the slow master's
// grace) before the role moves. Fed once a frame on the master with its own round trip and the
// best reported candidate.

#include <cstdint>
#include <optional>

namespace game {

struct HandoverRules {
    double minTenureSeconds = 15;  // a new master keeps the role at least this long
    double sustainSeconds = 5;     // a candidate stays better, without a break, this long
    int marginMs = 20;             // a candidate's ping is at least this much lower ...
    double marginShare = 0.25;     // ... and at least this share of the master's own ping lower
};

class MasterHandover {
  public:
    explicit MasterHandover(HandoverRules rules = {}) : rules_(rules) {}

    // The local client has just become the master (or the match began with it as master).
    void BecameMaster() {
        tenure_ = 0;
        Reset();
    }
    // One frame on the master: `ownPing` its round trip in ms, `candidate` the actor with the
    // lowest reported ping (0: none) and that ping. Returns the actor to hand the role to.
    std::optional<int32_t> Step(double dt, int ownPing, int32_t candidate, int candidatePing);
    // The lowest ping that a candidate needs against a master's own round trip.
    int Needed(int ownPing) const;
    void Reset() {
        candidate_ = 0;
        since_ = 0;
    }

  private:
    HandoverRules rules_;
    double tenure_ = 0;
    int32_t candidate_ = 0;
    double since_ = 0;
};

}  // namespace game
