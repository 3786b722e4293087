/*
 * Each frame writes the current client's ping and lost-packet count into the label found in Awake,
 * showing zeros without a client.
 */
#include "session/network_stats_display.h"

#include <fmt/format.h>

#include "engine/ui/label.h"
#include "session/net_access.h"

namespace game {

void NetworkStatsDisplay::Awake() {
    text_ = GetComponent<engine::Label>();
}

void NetworkStatsDisplay::Update() {
    net::Client* c = CurrentClient();
    if (!text_) return;
    text_->SetText(
        fmt::format("Ping: {0} - Package Loss: {1}", c ? c->Ping() : 0, c ? c->PacketsLost() : 0u));
}

}  // namespace game
