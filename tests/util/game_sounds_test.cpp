// The game's synthesised sounds, as its start-up registers them.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/synth.h"
#include "util/game_sounds.h"

namespace {

// Registers the game's sounds, checks that the expected names are among the stock clips, then
// synthesises each listed clip and inspects its samples. Registration comes first because the list
// is read right after it.
TEST(GameSounds, EveryStockClipIsAudible) {
    game::RegisterGameSounds();
    auto names = engine::StockClipNames();
    for (const char* name : {"shot", "hit", "explosion", "pickup", "button", "buy_success", "buy_failed",
                             "match_start", "wheel_tick", "win", "music_menu", "music_match"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto clip = engine::SynthesizeClip(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->length(), 0.02f);
        float peak = 0;
        for (float s : clip->samples) {
            // Checked before the peak is updated, because std::max(peak, NaN) returns the old peak
            // and a broken sample would go unnoticed.
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 1.0f);
    }
    EXPECT_GT(engine::SynthesizeClip("music_match")->length(), 5.0f);
}

}  // namespace
