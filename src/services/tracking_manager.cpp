#include "services/tracking_manager.h"

#include <filesystem>
#include <fstream>

#include "persistence/game_data.h"

namespace game {
namespace {

struct EventParams {
    TrackingEventID id;
    std::vector<const char*> names;  // analytics parameter of each element
};

const EventParams kParams[] = {
    {TrackingEventID::USE_HEART, {"Level", "Hearts"}},
};

}  // namespace

const char* TrackingEventName(TrackingEventID id) {
    static const char* names[] = {"START_ROUND", "END_ROUND", "USE_HEART",       "WATCH_ADS", "INVITE_FRIEND",
                                  "CLICK_GIFT",  "BUY_ITEM",  "INVITATION_GIFT", "SPIN",      "PLAYER_SCORE"};
    auto i = static_cast<int32_t>(id);
    return i >= 0 && i < 10 ? names[i] : "UNKNOWN";
}

TrackingManager& TrackingManager::Instance() {
    engine::App& app = *engine::App::Current();
    if (auto* s = app.Service<TrackingManager>()) return *s;
    return *app.SetService(std::make_unique<TrackingManager>(app));
}

void TrackingManager::TrackEvent(TrackingEventID id, const std::vector<int32_t>& datas) {
    const EventParams* params = nullptr;
    for (const auto& p : kParams)
        if (p.id == id) params = &p;
    if (!params || datas.size() < params->names.size()) {
        app_.log().Warning(std::string("Tracking: no parameters for ") + TrackingEventName(id));
        return;
    }
    nlohmann::ordered_json record;
    record["event"] = TrackingEventName(id);
    record["params"]["UserID"] = GameData::Of(app_).IsGuest() ? "Guest" : GameData::Of(app_).UserID();
    for (std::size_t i = 0; i < params->names.size(); ++i)
        record["params"][params->names[i]] = std::to_string(datas[i]);
    tracked_.push_back(record);
    const std::string& dir = app_.options().dataDir;
    if (dir.empty()) return;
    std::ofstream out(std::filesystem::path(dir) / "analytics.jsonl", std::ios::app);
    if (out) out << record.dump() << '\n';
}

}  // namespace game
