/*
 * Shows recent kills as a column of lines, newest first. Add puts a line on top and Update takes
 * expired ones off the bottom, both on unscaled time, so a change of time scale doesn't hold them.
 * Row objects move between lines_ and spare_ instead of being destroyed, and NewRow builds one
 * only when spare_ is empty, so a feed makes no more than MAX_LINES rows.
 */
#include "hud/kill_feed.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/ui_factory.h"

namespace game {
using namespace engine;

namespace {

std::string Coloured(const std::string& text, Color c) {
    // Clamping keeps each channel at two hex digits: 0.5 becomes 127.5, rounds to 128 and prints
    // as 80. Alpha is dropped.
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    return fmt::format("<color=#{:02X}{:02X}{:02X}>{}</color>", byte(c.r), byte(c.g), byte(c.b), text);
}

}  // namespace

KillFeed* KillFeed::Create(Transform& parent) {
    GameObject* column = CreateUiObject(parent, "KillFeed", {560, 4 * 52.f});
    auto* layout = column->AddComponent<LayoutGroup>();
    layout->spacing = 4;
    layout->crossAlignment = 1;
    return column->AddComponent<KillFeed>();
}

GameObject* KillFeed::NewRow() {
    if (!spare_.empty()) {
        GameObject* row = spare_.back();
        spare_.pop_back();
        return row;
    }
    Image* bg = CreatePanel(transform(), "Line", {560, 48}, {0.05f, 0.06f, 0.1f, 0.6f}, 14);
    bg->raycastTarget = false;
    Label* killer = CreateLabel(bg->transform(), "Killer", "", 30, {240, 48}, {1, 1, 1, 1});
    killer->align = TextAlign::MiddleRight;
    killer->wrap = false;
    RectOf(killer->gameObject()).Place({0.5f, 0.5f}, {240, 48}, {-150, 0});
    Image* icon = CreateImage(bg->transform(), "Icon", "icon_bullet", {40, 40});
    RectOf(icon->gameObject()).Place({0.5f, 0.5f}, {40, 40}, {0, 0});
    Label* victim = CreateLabel(bg->transform(), "Victim", "", 30, {240, 48}, {1, 1, 1, 1});
    victim->align = TextAlign::MiddleLeft;
    victim->wrap = false;
    RectOf(victim->gameObject()).Place({0.5f, 0.5f}, {240, 48}, {150, 0});
    return &bg->gameObject();
}

void KillFeed::Add(const std::string& killer, Color killerColor, const std::string& icon,
                   const std::string& victim, Color victimColor) {
    // The list is newest first, so the back is the oldest. Its row is freed before NewRow runs,
    // which then hands out that same row for the new line.
    if (static_cast<int>(lines_.size()) >= MAX_LINES) {
        GameObject* oldest = lines_.back().row;
        oldest->SetActive(false);
        spare_.push_back(oldest);
        lines_.pop_back();
    }
    GameObject* row = NewRow();
    Transform& t = row->transform();
    if (auto* k = t.Find("Killer"))
        k->gameObject().GetComponent<Label>()->SetText(killer.empty() ? "" : Coloured(killer, killerColor));
    if (auto* v = t.Find("Victim"))
        v->gameObject().GetComponent<Label>()->SetText(Coloured(victim, victimColor));
    if (auto* i = t.Find("Icon")) {
        auto* image = i->gameObject().GetComponent<Image>();
        image->SetSprite(icon);
        // The white icons take a colour; the ammunition sprites have their own.
        image->color = icon == "icon_flame" ? Color{1, 0.55f, 0.15f, 1} : Color{1, 1, 1, 1};
    }
    // A reused row still stands where its old line was, so it has to move to the top to match
    // lines_.
    t.SetAsFirstSibling();
    row->SetActive(true);
    lines_.insert(lines_.begin(),
                  {killer, icon, victim, app().time().unscaledTimeAsDouble + LINE_SECONDS, row});
    app().events().Emit("kill_feed", {{"killer", killer}, {"icon", icon}, {"victim", victim}});
}

void KillFeed::Update() {
    const double now = app().time().unscaledTimeAsDouble;
    // Every line lives equally long, so the back expires first and the loop can stop at the first
    // line still alive.
    while (!lines_.empty() && lines_.back().until <= now) {
        lines_.back().row->SetActive(false);
        spare_.push_back(lines_.back().row);
        lines_.pop_back();
    }
}

}  // namespace game
