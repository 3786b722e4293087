/*
 * Builds a scoreboard panel with a fixed pool of row objects and refills it from the network
 * client and, offline, from the bots. Create makes the rows once; Refresh gathers the entries into
 * rows_, sorts them by score and writes them into the pool, both on Show and on each Update. Cells
 * are found again by child name, so the names given in MakeRow must match those looked up in
 * FillRow and Refresh.
 */
#include "hud/full_scoreboard.h"

#include <algorithm>

#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "match/game_manager.h"
#include "session/bot_values.h"
#include "session/net_access.h"
#include "session/player_extensions.h"
#include "session/room_extensions.h"

namespace game {
using namespace engine;

namespace {

Label* Cell(Transform& row, const std::string& name, const std::string& text, float x, float width,
            TextAlign align) {
    Label* l = CreateLabel(row, name, text, 34, {width, 60}, {1, 1, 1, 1});
    l->align = align;
    l->wrap = false;
    RectOf(l->gameObject()).Place({0, 0.5f}, {width, 60}, {x, 0});  // pivot on its left edge, at x
    return l;
}

// The row must come from MakeRow: the four children and their labels are used without a null
// check.
void FillRow(GameObject& row, const std::string& rank, const std::string& name, const std::string& score,
             const std::string& ping) {
    Transform& t = row.transform();
    t.Find("Rank")->gameObject().GetComponent<Label>()->SetText(rank);
    t.Find("Name")->gameObject().GetComponent<Label>()->SetText(name);
    t.Find("Score")->gameObject().GetComponent<Label>()->SetText(score);
    t.Find("Ping")->gameObject().GetComponent<Label>()->SetText(ping);
}

GameObject* MakeRow(Transform& parent, const std::string& name, float y, Color color) {
    Image* bg = CreatePanel(parent, name, {1000, 64}, color, 14);
    bg->raycastTarget = false;
    RectOf(bg->gameObject()).Place({0.5f, 1}, {1000, 64}, {0, y});
    // Left edge and width of each column within the 1000 wide row: 20 to 100, 120 to 640, 660 to
    // 800 and 820 to 970, with gaps of 20.
    Cell(bg->transform(), "Rank", "", 20, 80, TextAlign::MiddleCenter);
    Cell(bg->transform(), "Name", "", 120, 520, TextAlign::MiddleLeft);
    Cell(bg->transform(), "Score", "", 660, 140, TextAlign::MiddleRight);
    Cell(bg->transform(), "Ping", "", 820, 150, TextAlign::MiddleRight);
    return &bg->gameObject();
}

}  // namespace

FullScoreboard* FullScoreboard::Create(Transform& parent) {
    Image* frame = CreatePanel(parent, "FullScoreboard", {1080, 620}, {0.05f, 0.06f, 0.1f, 0.88f}, 30);
    frame->raycastTarget = false;
    RectOf(frame->gameObject()).Place({0.5f, 0.5f}, {1080, 620}, {0, 40});
    NameElement(frame->gameObject(), "scoreboard.panel");
    Label* title = CreateLabel(frame->transform(), "Title", "SCOREBOARD", 48, {1000, 80}, {1, 1, 1, 1});
    RectOf(title->gameObject()).Place({0.5f, 1}, {1000, 80}, {0, -20});
    // The header is an ordinary row with a transparent background, so its titles line up with the
    // columns below.
    GameObject* header = MakeRow(frame->transform(), "Header", -100, {0, 0, 0, 0});
    FillRow(*header, "#", "PLAYER", "SCORE", "PING");
    auto* board = frame->gameObject().AddComponent<FullScoreboard>();
    for (int i = 0; i < MAX_ROWS; ++i) {
        // Rows are 64 high and 70 apart: row 0 lies at -170, row 1 at -240, leaving 6 between
        // them.
        GameObject* row =
            MakeRow(frame->transform(), "Row" + std::to_string(i), -170.f - 70.f * i, {1, 1, 1, 0.08f});
        row->SetActive(false);
        board->rowObjects_.push_back(row);
    }
    // The panel's own active flag is the open state that Show and Hide test, so it starts closed.
    frame->gameObject().SetActive(false);
    return board;
}

void FullScoreboard::Show() {
    // Refreshed first, so the event below carries current names. Calling Show on an open board
    // refreshes it again but emits nothing.
    Refresh();
    if (!gameObject().activeSelf()) {
        gameObject().SetActive(true);
        std::vector<std::string> names;
        for (const Row& r : rows_) names.push_back(r.name);
        app().events().Emit("panel_opened", {{"name", "scoreboard"}, {"players", names}});
    }
}

void FullScoreboard::Hide() {
    if (!gameObject().activeSelf()) return;
    gameObject().SetActive(false);
    app().events().Emit("panel_closed", {{"name", "scoreboard"}});
}

void FullScoreboard::Update() {
    Refresh();
}

void FullScoreboard::Refresh() {
    rows_.clear();
    net::Client* client = CurrentClient();
    if (client && client->InRoom()) {
        // Without a score the list is empty, and the range checks below then give every entry 0.
        const std::vector<int32_t> score = RoomExtensions::GetScore().value_or(std::vector<int32_t>{});
        for (const net::NetPlayer* p : client->PlayerList()) {
            if (p->inactive) continue;
            Row r;
            r.name = p->nickname;
            r.team = PlayerExtensions::GetTeam(*p);
            // Scores belong to teams, so teammates show the same number. With two teams scored, a
            // team of -1 or 2 gets 0.
            r.score = r.team >= 0 && r.team < static_cast<int>(score.size())
                          ? score[static_cast<std::size_t>(r.team)]
                          : 0;
            // The client measures its own ping; that of the others is read from their player data.
            r.ping = p->isLocal ? client->Ping() : PlayerExtensions::GetPing(*p);
            rows_.push_back(r);
        }
        // Offline, the bots play without network players: their tanks name them.
        if (client->OfflineMode())
            for (GameObject* g : app().AllObjects())
                if (auto* bot = g->GetComponent<BotValues>(); bot && !g->isPrefab() && !g->IsDestroyed()) {
                    Row r;
                    r.name = bot->myName;
                    r.team = bot->teamIndex;
                    r.score = r.team >= 0 && r.team < static_cast<int>(score.size())
                                  ? score[static_cast<std::size_t>(r.team)]
                                  : 0;
                    // Negative means no ping and is shown as "-".
                    r.ping = -1;
                    rows_.push_back(r);
                }
    }
    // Stable, so that ties, common among teammates, keep the order they were gathered in: scores
    // 3, 5, 3 become 5, 3, 3 with the first 3 still ahead of the other.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const Row& a, const Row& b) { return a.score > b.score; });
    GameManager* gm = GameManager::GetInstance();
    for (std::size_t i = 0; i < rowObjects_.size(); ++i) {
        GameObject* row = rowObjects_[i];
        // With 3 entries, the row objects from index 3 on are hidden. Entries beyond the pool stay
        // in rows_ but are not drawn.
        if (i >= rows_.size()) {
            row->SetActive(false);
            continue;
        }
        const Row& r = rows_[i];
        FillRow(*row, std::to_string(i + 1), r.name, std::to_string(r.score),
                r.ping < 0 ? "-" : std::to_string(r.ping) + " ms");
        // Starts from white on each refresh, because a row object may have shown a player of
        // another team before.
        Color c{1, 1, 1, 1};
        if (gm && r.team >= 0 && r.team < static_cast<int>(gm->teams.size()))
            c = gm->teams[static_cast<std::size_t>(r.team)].teamColor;
        row->transform().Find("Name")->gameObject().GetComponent<Label>()->color = c;
        row->SetActive(true);
    }
}

}  // namespace game
