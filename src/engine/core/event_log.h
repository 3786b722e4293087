#pragma once
// The App's record of what a player would notice (scenes, rooms, spawns, panels, ...), for tests,
// soak runs and outside checks. Each event is one JSON line: "t" (wall seconds since the App
// started), "game_t" (game time), "event", then the event's own fields. Nothing is written until
// a file is opened; listeners hear every event either way.

#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/event.h"

namespace engine {

class App;

class EventLog {
  public:
    explicit EventLog(App& app) : app_(app) {}
    ~EventLog();
    EventLog(const EventLog&) = delete;

    // Appends to path (created when missing); false with a message when it cannot be opened.
    bool Open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }

    // Records one event; fields is an object (or null for none). Each line is flushed at once so
    // a killed process leaves every line it wrote whole.
    void Emit(std::string_view event, const nlohmann::ordered_json& fields = nullptr);

    // Raised for every event with its whole line as JSON.
    Event<const nlohmann::ordered_json&> onEvent;

  private:
    App& app_;
    std::FILE* file_ = nullptr;
};

}  // namespace engine
