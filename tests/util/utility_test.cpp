// Colour texts, thousands separators, sprite lookup, shuffling, connectivity and the frame-time
// read-out.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/recorder.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite_atlas.h"
#include "util/fps_display.h"
#include "util/utility.h"

namespace {

using game::Utility;

TEST(UtilityColours, HexTextsReadAndWrite) {
    struct Case {
        const char* text;
        engine::Color32 want;
    } cases[] = {
        {"#FF8000", {255, 128, 0, 255}},       // six digits: opaque
        {"0x11223380", {17, 34, 51, 128}},     // eight digits after "0x": alpha 0x80
        {"#0x#AbCdEf", {171, 205, 239, 255}},  // every prefix removed, either case
        {"FFFFFFF", {255, 255, 255, 255}},     // seven digits: no alpha pair
        {"", {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        // Color holds its channels as floats from 0 to 1, so they are multiplied by 255 to compare
        // them with the byte values in the table.
        engine::Color got = Utility::HexToColor(c.text);
        EXPECT_NEAR(got.r * 255, c.want.r, 0.01) << c.text;
        EXPECT_NEAR(got.g * 255, c.want.g, 0.01) << c.text;
        EXPECT_NEAR(got.b * 255, c.want.b, 0.01) << c.text;
        EXPECT_NEAR(got.a * 255, c.want.a, 0.01) << c.text;
    }
    // Writing gives eight upper-case digits with no prefix and includes alpha even when the colour
    // is opaque.
    EXPECT_EQ(Utility::ColorToHex({1, 1, 1, 1}), "FFFFFFFF");
    EXPECT_EQ(Utility::ColorToHex(Utility::HexToColor("0x11223380")), "11223380");
    // 2 is limited to FF and -1 to 00. The middle channel shows the rounding: 0.5 * 255 = 127.5 is
    // written as 80, which is 128.
    EXPECT_EQ(Utility::ColorToHex({2, -1, 0.5f, 0}), "FF008000") << "channels clamp";
}

TEST(UtilityNumbers, ThousandsSeparators) {
    // Covers both sides of the first separator (999 and 1000), two separators, and a minus sign
    // that isn't counted as a digit.
    std::pair<long long, const char*> cases[] = {
        {0, "0"},           {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-45000, "-45,000"},
        {100000, "100,000"}};
    for (auto [n, want] : cases) EXPECT_EQ(Utility::ChangeThousandsSeparator(n), want) << n;
}

TEST(UtilityLists, ShuffleTakesEveryElementOnceAndEmptiesTheInput) {
    enginetest::TestApp t;
    std::vector<int> empty;
    EXPECT_TRUE(Utility::ShuffleList(*t.app, empty).empty());
    std::vector<int> list{1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<int> out = Utility::ShuffleList(*t.app, list);
    // The function takes the elements out of the list it is given, so a caller that still needs
    // the original order must keep a copy.
    EXPECT_TRUE(list.empty());
    // Sorting a copy shows that nothing was lost or repeated, whatever order the shuffle produced.
    std::vector<int> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    int firstSeen[8] = {};
    for (int i = 0; i < 400; ++i) {
        // Built anew in every round because the call empties it.
        std::vector<int> l{0, 1, 2, 3, 4, 5, 6, 7};
        ++firstSeen[Utility::ShuffleList(*t.app, l)[0]];
    }
    // An even shuffle puts each of the 8 elements first about 400 / 8 = 50 times. A bound of 20
    // leaves wide room for chance and still catches an element that rarely or never leads.
    for (int n : firstSeen) EXPECT_GT(n, 20) << "every element can come first";
}

TEST(UtilityLookups, SpritesByNameAndConnectivity) {
    enginetest::TestApp t;
    engine::Sprite a{"coin"}, b{"heart"};
    // The list holds the same sprite twice, and a repeated name still gives that sprite. A name
    // that isn't found gives null, which callers have to check.
    std::vector<const engine::Sprite*> sprites{&a, &b, &b};
    EXPECT_EQ(Utility::GetItemSprite(sprites, "heart"), &b);
    EXPECT_EQ(Utility::GetItemSprite(sprites, "gem"), nullptr);
    t->device().SetForcedOffline(false);
    EXPECT_TRUE(Utility::CheckInternet(*t.app));
    t->device().SetForcedOffline(true);
    EXPECT_FALSE(Utility::CheckInternet(*t.app));
}

TEST(FpsDisplayReadout, SmoothsTheFrameTimeTowardsTheFramesAndShowsIt) {
    enginetest::TestApp t;
    engine::GameObject* go = t->CreateObject("Fps");
    auto* label = go->AddComponent<engine::Label>();
    auto* fps = go->AddComponent<game::FpsDisplay>();
    fps->FpsTxt = label;
    // Frames of a fiftieth of a second last 20 ms. The read-out is smoothed, so it takes many of
    // them to settle before the exact text can be compared.
    t.Frames(200, 1.0 / 50);
    EXPECT_NEAR(fps->msec, 20, 0.1);
    EXPECT_NEAR(fps->fps, 50, 0.3);
    EXPECT_EQ(label->text(), "20.0 ms (50 fps)");
    t.Frames(1, 1.0 / 25);
    // One frame of 40 ms moves the average from 20 to 20 + 0.1 * (40 - 20) = 22.
    EXPECT_NEAR(fps->msec, 22, 0.1) << "a tenth of the way to the new frame time";
}

}  // namespace
