/*
 * Shows the leaderboard in a fixed set of reusable rows. Opening subscribes to the API client's
 * answers, clones the rows if needed, raises the loading overlay and starts a coroutine that sends
 * the request and waits for a flag. The success handler stores the parsed answer and sets that
 * flag, after which the coroutine fills the rows and fades the overlay out. A failed or unreadable
 * answer closes the panel and shows a message on the main menu. Closing drops the subscriptions
 * and stops the coroutine.
 */
#include "menus/ranking/ranking_panel.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

#include "backend/api_manager.h"
#include "backend/json_fields.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_tweens.h"
#include "menus/dialog_popup.h"
#include "menus/main_menu/ui_main_menu.h"
#include "menus/ranking/ranking_list.h"
#include "menus/ui_style.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"

namespace game {
using namespace engine;
using Clock = std::chrono::system_clock;

namespace {
constexpr glm::vec2 kFrame{1300, 940};
constexpr float kListWidth = 1180;
}  // namespace

RankingPanel* RankingPanel::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "RankingPanel", false);
    auto* panel = root->AddComponent<RankingPanel>();
    panel->SetPanelName("ranking");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", kFrame);
    panel->popup_ = &frame->gameObject();
    Transform& f = frame->transform();
    Image* cup = CreateImage(f, "Trophy", "icon_trophy", {80, 80}, {1, 0.75f, 0.1f, 1});
    RectOf(cup->gameObject()).Place({0.5f, 0.5f}, {80, 80}, {-230, 410});
    style::Text(f, "Title", "RANKING", 64, {400, 90}, {40, 410});
    // The button's centre is at 1300 / 2 - 70 = 580, so its 90 units end at 625, inside the frame
    // edge at 650.
    Button* close = style::Action(f, "ranking.close", "X", {90, 90}, {kFrame.x / 2 - 70, 410}, style::kRed);
    close->onClick.Add([panel] { panel->Close(); });
    panel->TitleWarning =
        &style::Text(f, "Warning", "Weekly tokens from play", 28, {700, 40}, {0, 350}, style::kGrey)
             ->gameObject();
    panel->leaderboardEndTimeTxt = style::Text(f, "EndTime", "", 30, {700, 44}, {0, 310}, style::kBlue);
    NameElement(panel->leaderboardEndTimeTxt->gameObject(), "ranking.end_time");

    ScrollList* list = CreateScrollList(f, "List", {kListWidth + 40, 600});
    RectOf(list->gameObject()).Place({0.5f, 0.5f}, {kListWidth + 40, 600}, {0, -10});
    NameElement(list->gameObject(), "ranking.list");
    panel->content = &list->content->gameObject();
    // This row is only the template that CreateRows clones. It sits under the frame, outside the
    // scrolling content, and stays inactive.
    panel->pRankingList = &RankingList::Create(f, "RankingRow", kListWidth, false)->gameObject();
    panel->pRankingList->SetActive(false);
    panel->myRankingList = RankingList::Create(f, "MyRanking", kListWidth, true);
    RectOf(panel->myRankingList->gameObject()).Place({0.5f, 0.5f}, {kListWidth, 72}, {0, -380});
    NameElement(panel->myRankingList->gameObject(), "ranking.me");
    panel->myRankingList->gameObject().SetActive(false);

    // The loading overlay over the list, with its spinner.
    Image* cover = CreatePanel(f, "Loading", {kListWidth + 40, 700}, {1, 1, 1, 0.92f}, 18);
    // The overlay reaches from 290 down to -410, over the whole list (290 to -310) and nearly all
    // of the player's own row (-344 to -416).
    RectOf(cover->gameObject()).Place({0.5f, 0.5f}, {kListWidth + 40, 700}, {0, -60});
    panel->canvasGroupLoading = cover->gameObject().AddComponent<CanvasGroup>();
    NameElement(cover->gameObject(), "ranking.loading");
    Image* spinner = CreateImage(cover->transform(), "Spinner", "icon_spinner", {110, 110}, style::kBlue);
    panel->loading = &spinner->gameObject();
    cover->gameObject().SetActive(false);
    root->SetActive(false);
    return panel;
}

void RankingPanel::Open() {
    // A second pass would add both handlers again and overwrite their ids, leaving the first pair
    // impossible to remove.
    if (_isOpen) return;
    BasePanel::Open();
    if (popup_) PopIn(popup_->transform(), restScale_);
    if (!_apiManager) _apiManager = APIManager::Instance();
    if (_apiManager) {
        // The handlers are added before ShowRanking sends the request, so that its answer finds
        // them in place.
        ok_ = _apiManager->OnRequestLeaderboardDataSuccess.Add(
            [this](std::string body) { OnRequestLeaderboardDataSuccess(body); });
        failed_ = _apiManager->OnRequestLeaderboardDataFailed.Add(
            [this](std::string msg) { OnRequestLeaderboardDataFailed(msg); });
    }
    CreateRows();
    ShowRanking();
    if (leaderboardEndTimeTxt) leaderboardEndTimeTxt->gameObject().SetActive(false);
}

void RankingPanel::CreateRows() {
    // Rows are cloned once and kept for later openings. The flag is set only when both the content
    // and the template exist, so an early call does not block a later one.
    if (_isInit || !content || !pRankingList) return;
    _isInit = true;
    for (int i = 0; i < ROWS; ++i) {
        GameObject* row = app().Instantiate(*pRankingList, &content->transform());
        // Keeps the order on screen equal to the order in rankingLists, where index i stands for
        // place i + 1.
        row->transform().SetAsLastSibling();
        row->SetName("Row" + std::to_string(i + 1));
        NameElement(*row, "ranking.row." + std::to_string(i + 1));
        row->SetActive(false);
        rankingLists.push_back(row->GetComponent<RankingList>());
    }
}

void RankingPanel::ShowRanking() {
    Loading(true);
    if (content) content->SetActive(false);
    // Stops an earlier load, so that two coroutines never fill the same rows.
    StopRoutine(load_);
    load_ = StartRoutine(LoadRankingScoreCo());
}

Routine RankingPanel::LoadRankingScoreCo() {
    GetData();
    auto loaded = [this] { return isRankingDataLoad; };
    co_await WaitUntil(loaded);
    UpdateLeaderboardEndTime();
    const CurrentPlayerRankingData& me = leaderBoardData.current_player;
    // The player's own rank comes from the answer, while the rows below take theirs from their
    // position in it, so the entries must arrive already sorted.
    if (myRankingList) myRankingList->SetList(me.rank, "", GameData::Instance().NickName(), me.score, 0);
    // Entries beyond the available rows are dropped. With 7 entries, rows 1 to 7 are filled and
    // the rest are hidden below, including any still active from a longer list.
    const std::size_t shown = std::min(leaderBoardData.leaderboard.size(), rankingLists.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const RankingData& entry = leaderBoardData.leaderboard[i];
        rankingLists[i]->SetList(static_cast<std::int64_t>(i) + 1, "", entry.user.first_name, entry.score, 0);
    }
    for (std::size_t i = shown; i < rankingLists.size(); ++i) rankingLists[i]->gameObject().SetActive(false);
    co_await NextFrame();
    if (myRankingList) myRankingList->gameObject().SetActive(true);
    if (content) content->SetActive(true);
    Loading(false);
    // The first name is read only when at least one row is shown, since an empty leaderboard has
    // no element 0.
    app().events().Emit("ranking_shown",
                        {{"rows", shown},
                         {"rank", me.rank},
                         {"score", me.score},
                         {"first", shown ? leaderBoardData.leaderboard[0].user.first_name : ""},
                         {"end", leaderboardEndTimeTxt && leaderboardEndTimeTxt->gameObject().activeSelf()
                                     ? leaderboardEndTimeTxt->text()
                                     : ""}});
}

void RankingPanel::GetData() {
    if (_apiManager) _apiManager->RequestLeaderboardData();
}

void RankingPanel::OnRequestLeaderboardDataSuccess(const std::string& jsonData) {
    // An answer that arrives after closing must not touch the panel.
    if (!_isOpen) return;
    RequestLeaderboardData answer;
    try {
        // Parsing goes into a local record, so unreadable data leaves the previous leaderboard
        // untouched and takes the same path as a failed request.
        answer = FromJson<RequestLeaderboardData>(jsonData);
    } catch (const JsonRecordError& e) {
        app().log().Error(std::string("Leaderboard answer cannot be read: ") + e.what());
        OnRequestLeaderboardDataFailed("");
        return;
    }
    leaderBoardData = std::move(answer.data);
    // Set after the data is in place, because the waiting coroutine reads leaderBoardData once
    // this is true.
    isRankingDataLoad = true;
}

void RankingPanel::OnRequestLeaderboardDataFailed(const std::string&) {
    if (!_isOpen) return;
    // Closing first also stops the coroutine, which would otherwise go on waiting for data. The
    // error text passed in is not shown; the player gets one fixed message.
    Close();
    if (UIMainMenu* menu = UIMainMenu::Instance())
        menu->ShowInformationPanel(Constants::ERROR_TITTLE, DOWNLOAD_ERROR, {});
}

void RankingPanel::GetExampleData() {
    if (auto text = app().content().ReadText("SampleRankingData.json"))
        OnRequestLeaderboardDataSuccess(*text);
}

// Reads a UTC time with an optional fraction and an optional "Z". After the seconds of
// "18:30:00.250Z" the rest is ".250Z", which is cut to "Z" and accepted. An offset such as
// "+02:00" is refused, so it cannot be mistaken for UTC.
std::optional<Clock::time_point> RankingPanel::ParseDate(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // The %n stores how many characters were read but does not count as a field, so a full match
    // returns 6.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6)
        return std::nullopt;
    std::string rest = text.substr(static_cast<std::size_t>(used));
    if (!rest.empty() && rest[0] == '.') {
        std::size_t digits = 1;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
        rest = rest.substr(digits);
    }
    if (!(rest.empty() || rest == "Z")) return std::nullopt;
    // A second of 60 is let through for leap seconds.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0. timegm then takes the fields as UTC, where
    // mktime would shift them by the device's time zone.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return Clock::from_time_t(timegm(&tm));
}

// Minutes are cut off, not rounded: 2 days, 5 hours and 40 minutes left are 53 whole hours, shown
// as "2 days 5 hours remaining".
std::string RankingPanel::RemainingText(Clock::time_point end, Clock::time_point now) {
    const auto left = std::chrono::duration_cast<std::chrono::hours>(end - now).count();
    return fmt::format("{0} days {1} hours remaining", left / 24, left % 24);
}

void RankingPanel::UpdateLeaderboardEndTime() {
    if (!leaderboardEndTimeTxt) return;
    const auto end = ParseDate(leaderBoardData.leaderboard_end_date);
    // An unreadable date costs only this line of text; the ranking itself is still shown.
    if (!end) {
        leaderboardEndTimeTxt->gameObject().SetActive(false);
        app().log().Info("Leaderboard End Time: cannot read \"" + leaderBoardData.leaderboard_end_date +
                         "\"");
        return;
    }
    _leaderboardEndTime = *end;
    leaderboardEndTimeTxt->SetText(RemainingText(_leaderboardEndTime, GameData::Instance().UTCNow()));
    leaderboardEndTimeTxt->gameObject().SetActive(true);
}

// Only the code is lowered, so a flag sprite needs a lower-case name to be found: "EN" matches a
// sprite named "en". The result is null when none matches.
const Sprite* RankingPanel::GetLangFlag(const std::string& code) const {
    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Sprite* s : flagSprites)
        if (s && s->name == lower) return s;
    return nullptr;
}

void RankingPanel::Loading(bool value) {
    if (!canvasGroupLoading) return;
    GameObject& cover = canvasGroupLoading->gameObject();
    // A fade-out still running would hide the overlay on completion, even if it had just been
    // raised again.
    fade_.Kill();
    if (value) {
        cover.SetActive(true);
        spin_.Kill();
        if (loading) {
            loading->transform().localRotation = glm::quat(1, 0, 0, 0);
            // The turn repeats without end, so it has to be killed explicitly.
            spin_ = DoLocalRotateZBy(loading->transform(), -360, 1)
                        .SetEase(Ease::Linear)
                        .SetLoops(-1)
                        .SetUpdate(true);
        }
        fade_ = DoFade(*canvasGroupLoading, 1, 0.25f).SetEase(Ease::OutSine).SetUpdate(true);
        return;
    }
    // The spinner keeps turning until the fade is over, so it does not freeze while still visible.
    fade_ = DoFade(*canvasGroupLoading, 0, 0.15f).SetEase(Ease::OutSine).SetUpdate(true).OnComplete([this] {
        spin_.Kill();
        canvasGroupLoading->gameObject().SetActive(false);
    });
}

void RankingPanel::Unsubscribe() {
    if (!_apiManager) return;
    if (ok_) _apiManager->OnRequestLeaderboardDataSuccess.Remove(ok_);
    if (failed_) _apiManager->OnRequestLeaderboardDataFailed.Remove(failed_);
    // Clearing the ids makes a second call harmless, as when the panel is closed and later
    // destroyed.
    ok_ = failed_ = 0;
}

void RankingPanel::Close() {
    if (!_isOpen) return;
    BasePanel::Close();
    Unsubscribe();
    StopRoutine(load_);
}

void RankingPanel::OnDestroy() {
    // The API client outlives the menu.
    if (APIManager::Instance() == _apiManager) Unsubscribe();
}

}  // namespace game
