// The shop as data: purchases of each kind in their order, refusals that change nothing, skins
// owned, bought and selected, the guest's tabs, the catalogue's checks, and the mini-shop of a
// match that lets a player without hearts play on once one is bought.

#include <gtest/gtest.h>

#include "../hud/screen_fixture.h"
#include "account/lives_system.h"
#include "account/login_service.h"
#include "app/client_setup.h"
#include "engine/core/content.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "hud/game_over_panel.h"
#include "menus/information_panel.h"
#include "menus/item_panel.h"
#include "menus/main_menu/ui_main_menu.h"
#include "menus/shop/match_mini_shop.h"
#include "menus/shop/mini_shop_popup.h"
#include "menus/shop/powerup_shop_item.h"
#include "menus/shop/shop_catalogue.h"
#include "menus/shop/shop_panel.h"
#include "menus/shop/skin_shop_item.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "support/tank_room.h"

namespace {

using game::GameData;
using game::LoginService;
using game::LoginServiceType;

// A main menu with the shipped shop catalogue, for a guest or a signed-in player.
class Shop : public ::testing::Test {
  protected:
    // `before` runs once the player's values exist and before the menu is built.
    void Start(LoginServiceType who, const std::function<void()>& before = {}) {
        // The order of these steps matters. The kinds are registered before the App exists because
        // the catalogue it reads names the game's sprites, and the login type and `before` come
        // ahead of the menu, so that the menu is built for the right kind of player.
        app::RegisterAllKinds();
        engine::AppOptions o;
        o.clock = std::make_shared<engine::ManualClock>();
        o.contentDir = gametest::ContentDir();
        app = std::make_unique<engine::App>(o);
        app->log().SetEcho(false);
        // Calls such as SetCurLoginServiceType and ShopCatalogue::Instance() take no app argument,
        // so they need this scope to tell them which app they work on. It has to stay alive as
        // long as the test uses them.
        scope = std::make_unique<engine::AppScope>(*app);
        gametest::InstallScreen(*app);
        // Created before the menu, so events sent while the menu is being built are on record too.
        record = std::make_unique<gametest::EventRecord>(*app);
        LoginService::SetCurLoginServiceType(who);
        if (before) before();
        menu = app->CreateObject("UIMainMenu")->AddComponent<game::UIMainMenu>();
        Frames(2);
    }
    // The scope was built on *app, so it has to go before the app does.
    ~Shop() override {
        scope.reset();
        app.reset();
    }
    // Steps of a sixtieth of a second: the 20 frames used after opening or closing a panel are a
    // third of a second of game time.
    void Frames(int n) { app->StepFrames(n, 1.0 / 60); }
    // Runs a frame before the press, so changes made directly by the test reach the screen first,
    // and two after it, so the click's effects are there to check. The result is what Press
    // reported; tests assert it, or a missing button would look like a click without effect.
    bool Tap(const std::string& name) {
        Frames(1);
        const bool pressed = gametest::Press(*app, name);
        Frames(2);
        return pressed;
    }
    // Opens the full shop on a tab.
    void OpenShop(int tab) {
        // A fatal assertion needs a function returning void, and it leaves just this function: the
        // calling test carries on after a failure here.
        ASSERT_TRUE(Tap("menu.shop"));
        // Chosen directly on the panel and not through a tab button. Tab 0 holds hearts, 1
        // power-ups and 2 skins.
        menu->shopPanel->OnSelectTab(tab);
        Frames(20);
    }
    GameData& data() { return GameData::Of(*app); }
    game::PlayerSaveData& save() { return game::SaveGameManager::Of(*app).SavedPack().SaveData; }
    // Gives "title / message" of the information dialog, or an empty string while it is closed, so
    // comparing with "" checks that no dialog came up.
    std::string Info() {
        auto* p = menu->informationPanel;
        return p->IsOpen() ? p->titleTxt->text() + " / " + p->messageTxt->text() : "";
    }
    // The same for the dialog that hands over goods, with the amount as a third part, as in
    // "Success / You got 5 Lives / x 5".
    std::string Item() {
        auto* p = menu->itemPanel;
        return p->IsOpen()
                   ? p->titleTxt->text() + " / " + p->messageTxt->text() + " / " + p->numberTxt->text()
                   : "";
    }
    // Closes both dialogs, whichever of them the last purchase opened, and gives them time to go
    // before the next tap.
    void CloseDialogs() {
        menu->informationPanel->Close();
        menu->itemPanel->Close();
        Frames(20);
    }
    // Dereferences the instance unchecked, so Start() must have run first.
    const game::ShopCatalogue& catalogue() { return *game::ShopCatalogue::Instance(); }
    // The panel keeps ordinary and big skin tiles in two lists, while ids run on across both, so
    // each list is searched. Callers use the result unchecked and must pass an id that the
    // catalogue has.
    game::SkinShopItem* SkinItem(int id) {
        for (auto* list : {&menu->shopPanel->skinShopItems, &menu->shopPanel->skinBigProductShopItems})
            for (auto* item : *list)
                if (item->Id == id) return item;
        return nullptr;
    }

    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::AppScope> scope;
    std::unique_ptr<gametest::EventRecord> record;
    // Not owned here: the object is created through the app, and the pointer must not be used once
    // the app is reset.
    game::UIMainMenu* menu = nullptr;
};

TEST_F(Shop, APurchaseOneTokenShortIsRefusedAndChangesNothing) {
    Start(LoginServiceType::EMAIL);
    // One product of each kind, with the price read from the catalogue so that a new price in the
    // content does not break the test.
    struct Case {
        int tab;
        std::string element;
        int price;
    } cases[] = {{0, "shop.heart.1", catalogue().heartProducts[1].priceToken},
                 {1, "shop.powerup.0", catalogue().powerupProducts[0].priceToken},
                 {2, "shop.skin.3", catalogue().skinProducts[3].priceToken}};
    for (const Case& c : cases) {
        // The closest balance that must still be refused: for a price of 60 it would be 59.
        data().SetToken(c.price - 1);
        // Taken before the tap, to be compared with the values after the refusal.
        const int hearts = data().Heart(), shields = data().AmountPowerUpShield();
        const auto skins = save().SkinUnlocked();
        OpenShop(c.tab);
        ASSERT_TRUE(Tap(c.element)) << c.element;
        EXPECT_EQ(Info(), "Error / You don't have enough tokens to buy it!") << c.element;
        EXPECT_EQ(data().Token(), c.price - 1);
        EXPECT_EQ(data().Heart(), hearts);
        EXPECT_EQ(data().AmountPowerUpShield(), shields);
        EXPECT_EQ(save().SkinUnlocked(), skins);
        EXPECT_EQ(data().ActiveTank(), 0);
        // A successful purchase writes a memo, so an empty one shows that the refusal stopped
        // before that.
        EXPECT_EQ(data().TokenMemo(), "");
        // A refusal is recorded as well, under the same event name as a purchase; the result field
        // tells them apart.
        const auto& last = record->lines.back();
        EXPECT_EQ(last["event"], "purchase");
        EXPECT_EQ(last["result"], "refused");
        CloseDialogs();
        // The next round opens the shop by tapping the menu's button again, so the panel has to be
        // gone by then.
        menu->shopPanel->Close();
        Frames(20);
    }
}

TEST_F(Shop, EachKindGrantsItsGoodsAndTakesThePriceWithTheShopsMemo) {
    Start(LoginServiceType::EMAIL);
    const auto& five = catalogue().heartProducts[1];
    // The expected texts and sums below are written for five hearts, so the test stops here if the
    // catalogue's second heart product changes.
    ASSERT_EQ(five.Amount, 5);
    data().SetToken(five.priceToken);
    // Starting from 2 hearts, the purchase of 5 has to end at 7.
    data().SetHeart(2);
    // Hearts are added while the price is still on the balance.
    int tokensWhenHeartsCame = -1;
    // Adding hearts fires this event in the middle of the purchase, which lets the test read the
    // balance at that moment. The starting value of -1 is no possible balance, so the check below
    // also fails if the event never comes.
    game::LivesSystem::Instance().onCountdownFinished.Add(
        [&](int32_t) { tokensWhenHeartsCame = data().Token(); });
    OpenShop(0);
    ASSERT_TRUE(Tap("shop.heart.1"));
    EXPECT_EQ(tokensWhenHeartsCame, five.priceToken);
    EXPECT_EQ(data().Heart(), 7);
    EXPECT_EQ(data().Token(), 0) << "a balance equal to the price buys it";
    EXPECT_EQ(data().TokenMemo(), "GamePurchase Heart");
    EXPECT_EQ(Item(), "Success / You got 5 Lives / x 5");
    CloseDialogs();

    // `stock` reads the live count of the goods and `gain` is how much one purchase must add to
    // it. The single heart also covers the singular "1 Life".
    struct Case {
        int tab;
        std::string element;
        int price;
        std::string dialog;
        std::function<int()> stock;
        int gain;
    } cases[] = {
        {0, "shop.heart.0", catalogue().heartProducts[0].priceToken, "Success / You got 1 Life / x 1",
         [&] { return data().Heart(); }, 1},
        {1, "shop.powerup.0", catalogue().powerupProducts[0].priceToken, "Success / You got 3 Shields / x 3",
         [&] { return data().AmountPowerUpShield(); }, 3},
        {1, "shop.powerup.1", catalogue().powerupProducts[1].priceToken,
         "Success / You got 5 Bouncing Bullets / x 5", [&] { return data().AmountPowerUpBounceBullet(); }, 5},
        {1, "shop.powerup.2", catalogue().powerupProducts[2].priceToken,
         "Success / You got 5 Power Bullets / x 5", [&] { return data().AmountPowerUpPowerBullet(); }, 5},
    };
    for (const Case& c : cases) {
        data().SetToken(1000);
        // Cleared each round, or the memo of the previous purchase would satisfy the check below.
        data().SetTokenMemo("");
        const int before = c.stock();
        // The shop has stayed open since the first purchase, so changing the tab is enough.
        menu->shopPanel->OnSelectTab(c.tab);
        ASSERT_TRUE(Tap(c.element)) << c.element;
        EXPECT_EQ(Item(), c.dialog);
        EXPECT_EQ(c.stock(), before + c.gain) << c.element;
        EXPECT_EQ(data().Token(), 1000 - c.price);
        EXPECT_EQ(data().TokenMemo(), "GamePurchase Heart") << "the same memo for every kind";
        // Find returns an index, or -1 when no recorded event matches, so zero or more means that
        // a purchase at this price was recorded.
        EXPECT_GE(record->Find("purchase", "price", c.price), 0);
        CloseDialogs();
    }

    // A skin: owned, equipped, and every other tile deselected, the big ones included.
    data().SetToken(1000);
    menu->shopPanel->OnSelectTab(2);
    ASSERT_TRUE(Tap("shop.skin.3"));
    EXPECT_EQ(Info(), "Information / Successful");
    EXPECT_EQ(data().Token(), 1000 - catalogue().skinProducts[3].priceToken);
    // Skin 0 is owned from the start, and the new one is appended after it.
    EXPECT_EQ(save().SkinUnlocked(), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(data().ActiveTank(), 3);
    for (int id = 0; id < static_cast<int>(catalogue().skinProducts.size()); ++id)
        EXPECT_EQ(SkinItem(id)->IsSelected(), id == 3) << id;
    EXPECT_EQ(SkinItem(3)->priceTxt->text(), "Selected");
    EXPECT_EQ(SkinItem(0)->priceTxt->text(), "Select");
    EXPECT_GE(record->Find("skin_selected", "id", 3), 0);
}

TEST_F(Shop, AnOwnedSkinIsEquippedNotBoughtAgain) {
    Start(LoginServiceType::EMAIL, [this] {
        // Given before the menu is built, so the tile finds the skin already owned.
        save().AddNewSkin(4);  // a big tile
        data().SetToken(5000);
    });
    OpenShop(2);
    EXPECT_EQ(SkinItem(4)->priceTxt->text(), "Select");
    EXPECT_EQ(SkinItem(0)->priceTxt->text(), "Selected");
    ASSERT_TRUE(Tap("shop.skin.4"));
    EXPECT_EQ(Info(), "") << "no purchase dialog";
    EXPECT_EQ(data().Token(), 5000);
    EXPECT_EQ(save().SkinUnlocked(), (std::vector<int32_t>{0, 4})) << "not added twice";
    EXPECT_EQ(data().ActiveTank(), 4);
    EXPECT_TRUE(SkinItem(4)->IsSelected());
    EXPECT_FALSE(SkinItem(0)->IsSelected());
    EXPECT_EQ(record->Find("purchase", "id", 4), -1);
    // Tapping the selected skin does nothing; the selection survives closing and reopening.
    ASSERT_TRUE(Tap("shop.skin.4"));
    EXPECT_EQ(data().ActiveTank(), 4);
    menu->shopPanel->Close();
    Frames(20);
    OpenShop(2);
    EXPECT_TRUE(SkinItem(4)->IsSelected());
    EXPECT_FALSE(SkinItem(0)->IsSelected());
}

TEST_F(Shop, AGuestStartsOnThePowerUpsCannotGoBackToHeartsAndSeesTheGuestCoin) {
    Start(LoginServiceType::GUEST);
    ASSERT_TRUE(Tap("menu.shop"));
    Frames(20);
    auto& shop = *menu->shopPanel;
    EXPECT_EQ(shop.curTab(), 1);
    EXPECT_FALSE(gametest::Shown(*app, "shop.tab.hearts"));
    EXPECT_TRUE(shop.powerupTab->activeSelf());
    EXPECT_FALSE(shop.heartTab->activeSelf());
    EXPECT_FALSE(shop.backButton->interactable);
    EXPECT_EQ(
        shop.powerupShopItems[0]->priceTxt->text(),
        "<sprite=\"guest_coin\" index=0>  " + std::to_string(catalogue().powerupProducts[0].priceToken));
    // Tab 2 is the last, so the next arrow goes dead there and the back arrow comes alive; going
    // back to tab 1 reverses the latter, since that is a guest's first tab.
    ASSERT_TRUE(Tap("shop.next"));
    EXPECT_EQ(shop.curTab(), 2);
    EXPECT_FALSE(shop.nextButton->interactable);
    EXPECT_TRUE(shop.backButton->interactable);
    ASSERT_TRUE(Tap("shop.back"));
    EXPECT_EQ(shop.curTab(), 1);
    EXPECT_FALSE(shop.backButton->interactable);
    // Called directly, past the disabled button, and the tab does go from 1 to 0: what holds a
    // guest back is the button's state, not this method.
    shop.OnBackPopup();
    EXPECT_EQ(shop.curTab(), 0) << "the arrow moves on, as the tabs allow";
    // The mini-shop hides its page arrows from guests.
    shop.Close();
    menu->miniShopPopup->SetPopup(1, false);
    menu->miniShopPopup->Open();
    Frames(20);
    EXPECT_FALSE(gametest::Shown(*app, "minishop.next"));
    EXPECT_FALSE(gametest::Shown(*app, "minishop.back"));
}

TEST_F(Shop, AFreeSkinNotOwnedShowsSelectAndIsTakenForNothing) {
    Start(LoginServiceType::EMAIL);
    data().SetToken(0);
    game::SkinShopItem* item = SkinItem(5);
    // A copy, so that setting the price to zero leaves the catalogue itself as it was.
    game::SkinProduct free = catalogue().skinProducts[5];
    free.priceToken = 0;
    int selected = -1;
    // Fills the existing tile with the changed product; the callback reports which id was selected
    // after the click.
    item->InitData(free, false, [&](int id) { selected = id; });
    EXPECT_EQ(item->priceTxt->text(), "Select");
    item->OnClick();
    EXPECT_TRUE(save().HadSkin(5));
    EXPECT_EQ(data().Token(), 0);
    EXPECT_EQ(selected, 5);
    EXPECT_EQ(Info(), "Information / Successful");
}

TEST_F(Shop, TheMiniShopPagesAndTheHeartsBarOpenTheHeartPage) {
    Start(LoginServiceType::EMAIL);
    Frames(2);
    ASSERT_TRUE(Tap("stats.add_heart"));
    Frames(20);
    auto& mini = *menu->miniShopPopup;
    ASSERT_TRUE(mini.IsOpen());
    EXPECT_EQ(mini.titleTxt->text(), "Heart Shop");
    EXPECT_FALSE(gametest::Shown(*app, "stats.add_heart")) << "hidden while the shop is up";
    ASSERT_TRUE(Tap("minishop.next"));
    Frames(20);
    EXPECT_EQ(mini.titleTxt->text(), "Booster Shop");
    // The background fades between the pages, and 1 is the value it has reached once the second
    // page is fully in.
    EXPECT_FLOAT_EQ(mini.background->material->GetFloat(game::MiniShopPopup::LERP_FADE), 1.f);
    EXPECT_TRUE(mini.powerupTab->activeSelf());
    EXPECT_FALSE(mini.nextButton->interactable);
    ASSERT_TRUE(Tap("minishop.close"));
    Frames(20);
    EXPECT_TRUE(gametest::Shown(*app, "stats.add_heart"));
}

// Reads a catalogue block as the content would.
std::string CatalogueProblem(const std::string& skins, const std::string& powerups = "[]") {
    // With the defaults, skins of "[]" give {"hearts": [], "powerups": [], "skins": []}. Both
    // arguments must be complete JSON arrays, since a parse error is thrown outside the try block
    // and would not come back as a problem.
    const auto block =
        nlohmann::json::parse(R"({"hearts": [], "powerups": )" + powerups + R"(, "skins": )" + skins + "}");
    game::ShopCatalogue into;
    try {
        engine::ContentReader r(block, "shop.json", "catalogue", nullptr);
        game::ShopCatalogue::Read(r, into);
        // Kept inside the try block, so an error raised on finishing is returned just like one
        // raised while reading.
        r.Finish();
    } catch (const engine::ContentError& e) {
        return e.what();
    }
    return "";
}

TEST(ShopCatalogue, TheShippedOneReadsAndBrokenOnesAreRefusedNamingTheField) {
    app::RegisterAllKinds();  // the game's sprites, which the catalogue names
    const std::string skin0 = R"({"Id": 0, "priceToken": 0, "name": "A", "skin": "icon_tank"})";
    // Each broken block breaks one rule: an Id must equal its position, big skins come last, the
    // first skin costs nothing, prices are not below zero, sprites must exist, HEART is no
    // power-up type, and a missing Amount is refused. `problem` is a part of the expected message,
    // empty for a block that must be accepted.
    struct Case {
        std::string skins, powerups, problem;
    } cases[] = {
        {"[" + skin0 + "]", "[]", ""},
        {R"([{"Id": 1, "priceToken": 0, "name": "A", "skin": "icon_tank"}])", "[]", "its position"},
        {"[" + skin0 +
             R"(, {"Id": 1, "priceToken": 5, "name": "B", "skin": "icon_tank", "isBigProduct": true},
                         {"Id": 2, "priceToken": 5, "name": "C", "skin": "icon_tank"}])",
         "[]", "before the big ones"},
        {R"([{"Id": 0, "priceToken": 10, "name": "A", "skin": "icon_tank"}])", "[]", "free"},
        {R"([{"Id": 0, "priceToken": -1, "name": "A", "skin": "icon_tank"}])", "[]", "negative"},
        {R"([{"Id": 0, "priceToken": 0, "name": "A", "skin": "no_such_sprite"}])", "[]", "no sprite"},
        {"[" + skin0 + "]",
         R"([{"Id": 0, "priceToken": 5, "Amount": 1, "name": "X", "iconSprite": "shield", "type": "HEART"}])",
         "is not one of"},
        {"[" + skin0 + "]",
         R"([{"Id": 0, "priceToken": 5, "name": "X", "iconSprite": "shield", "type": "SHIELD"}])",
         "at least one"},
    };
    for (const Case& c : cases) {
        const std::string problem = CatalogueProblem(c.skins, c.powerups);
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }

    engine::AppOptions o;
    o.contentDir = gametest::ContentDir();
    engine::App app(o);
    app.log().SetEcho(false);
    engine::AppScope scope(app);
    const game::ShopCatalogue* shipped = game::ShopCatalogue::Instance();
    ASSERT_NE(shipped, nullptr);
    EXPECT_EQ(shipped->heartProducts.size(), 4u);
    EXPECT_EQ(shipped->powerupProducts.size(), 3u);
    // Fatal, because the lookup of skin 4 below is dereferenced.
    ASSERT_EQ(shipped->skinProducts.size(), 6u);
    EXPECT_EQ(shipped->GetSkinProduct(4)->name, "Rose");
    EXPECT_EQ(shipped->GetHeartProduct(9), nullptr);
}

TEST(MatchShop, WithoutHeartsPlayAgainAppearsOnceAHeartIsBoughtInTheMiniShop) {
    gametest::TankRoom t(2);
    t.AddTank(0, {-10, 0, 0}, 0);
    t.AddTank(1, {10, 0, 0}, 1);
    // Player 1 is the one who dies and shops; player 0's app serves to cause the death.
    engine::App& me = t.room.app(1);
    gametest::InstallScreen(me);
    game::UIGame& ui = *t.Manager(1)->ui.get();
    {
        // Two apps live in this test, so the login type and the shop object are set up under the
        // scope of the one they belong to.
        engine::AppScope s(me);
        LoginService::SetCurLoginServiceType(LoginServiceType::EMAIL);
        auto* shop = me.CreateObject("MiniShop")->AddComponent<game::MatchMiniShop>();
        shop->ui = &ui;
    }
    // Set before the death, since the panel shown then depends on having no hearts.
    t.Data(1).SetHeart(0);
    t.Data(1).SetToken(100);
    {
        engine::AppScope s(t.room.app(0));
        // The fall is started on player 0's copy of player 1's tank, so player 1 learns of it
        // through the room. That takes some frames, hence the wait below.
        t.Tank(0, t.Actor(1))->FallToLava();
    }
    t.Until([&] { return t.Tank(1, t.Actor(1))->isDeath; });
    t.room.Frames(3);
    ASSERT_TRUE(ui.dontHaveEnoughTokenPanel->IsOpen());
    EXPECT_FALSE(gametest::Shown(me, "death.play_again"));
    // Like the fixture's Tap, but it steps the whole room, so both clients keep running, and waits
    // long enough for panels to open or close.
    auto tap = [&](const std::string& name) {
        t.room.Frames(1);
        const bool pressed = gametest::Press(me, name);
        t.room.Frames(20);
        return pressed;
    };
    ASSERT_TRUE(tap("death.buy_heart"));
    ASSERT_TRUE(ui.miniShopPopup->IsOpen());
    ASSERT_TRUE(tap("minishop.heart.0"));
    EXPECT_EQ(t.Data(1).Heart(), 1);
    // One heart costs 60 here, which leaves 40.
    EXPECT_EQ(t.Data(1).Token(), 100 - 60);
    ASSERT_TRUE(ui.itemPanel->IsOpen()) << "the HUD's dialog inside a match";
    EXPECT_EQ(ui.itemPanel->messageTxt->text(), "You got 1 Life");
    ASSERT_TRUE(tap("item.ok"));
    EXPECT_FALSE(gametest::Shown(me, "death.play_again")) << "not before the shop closes";
    ASSERT_TRUE(tap("minishop.close"));
    EXPECT_TRUE(gametest::Shown(me, "death.play_again"));
    // The booster page from the same panel, in front of it.
    ASSERT_TRUE(tap("death.buy_booster"));
    EXPECT_EQ(static_cast<game::MiniShopPopup*>(ui.miniShopPopup)->titleTxt->text(), "Booster Shop");
}

}  // namespace
