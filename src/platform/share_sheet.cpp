/*
 * Copies the text to the clipboard, emits a share_sheet event and passes the configured result to
 * the callback after a delay. The result is read once on opening, so event and callback report the
 * same word.
 */
#include "platform/share_sheet.h"

#include <sstream>

#include "engine/core/app.h"
#include "engine/tween/tweens.h"

namespace platform {

ShareSheet& ShareSheet::Of(engine::App& app) {
    if (auto* s = app.Service<ShareSheet>()) return *s;
    return *app.SetService(std::make_unique<ShareSheet>(app));
}

void ShareSheet::Open(const std::string& subject, const std::string& title, const std::string& text,
                      const std::vector<std::string>& apps, Callback callback) {
    app_.device().SetClipboard(text);
    std::string only;
    // Joins with commas: a and b become "a,b", and an empty list stays "".
    for (const auto& a : apps) only += (only.empty() ? "" : ",") + a;
    const std::string result = app_.settings().GetString("share.result", "shared");
    app_.events().Emit("share_sheet",
                       {{"subject", subject}, {"title", title}, {"apps", only}, {"result", result}});
    engine::Tweens::Of(app_)
        .DelayedCall(kAnswerSeconds,
                     [callback = std::move(callback), result] {
                         if (callback) callback(result);
                     })
        .SetUpdate(true);
}

bool ShareSheet::IsInstalled(const std::string& packageName) const {
    // Entries must match exactly, since spaces are not trimmed: "a, b" lists "a" and " b", so
    // asking for "b" gives false.
    std::stringstream list(app_.settings().GetString("share.installed_apps", ""));
    for (std::string item; std::getline(list, item, ',');)
        if (item == packageName) return true;
    return false;
}

}  // namespace platform
