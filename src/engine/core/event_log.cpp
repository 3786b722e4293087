/*
 * Builds one JSON object per event, passes it to the listeners, then appends it as a line to the
 * file if one is open.
 */
#include "engine/core/event_log.h"

#include "engine/core/app.h"

namespace engine {

EventLog::~EventLog() {
    if (file_) std::fclose(file_);
}

bool EventLog::Open(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        error = "cannot open the events file \"" + path + "\"";
        return false;
    }
    // The old file is closed only once the new one has opened, so a failed Open leaves logging
    // where it was.
    if (file_) std::fclose(file_);
    file_ = f;
    return true;
}

void EventLog::Emit(std::string_view event, const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json line;
    line["t"] = app_.time().realtimeSinceStartup;
    line["game_t"] = app_.time().timeAsDouble;
    line["event"] = std::string(event);
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // The line's own keys stay as written; a field of the same name would hide them.
            if (line.contains(it.key())) {
                app_.log().Warning("event \"" + std::string(event) + "\": field \"" + it.key() +
                                   "\" is reserved and was left out");
                continue;
            }
            line[it.key()] = it.value();
        }
    onEvent.Raise(line);
    if (!file_) return;
    // An indent of -1 keeps the whole event on one line, and the replace handler substitutes
    // invalid UTF-8 where dump would otherwise throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

}  // namespace engine
