// Renders the UI gallery without a display and checks the picture against the UI model.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "engine/core/app.h"
#include "engine/core/clock.h"
#include "engine/render/gallery.h"
#include "engine/render/presentation.h"
#include "engine/render/render_system.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/window/window.h"

namespace engine {
namespace {

Window* g_keepDriverLoaded = nullptr;

struct Box {
    int x0, y0, x1, y1;  // image pixels, rows from the top
};

Box ImageBox(const RectTransform& rt, const Bitmap& img) {
    glm::vec4 b = rt.screenBounds();  // pixels from the bottom
    return {static_cast<int>(b.x), img.height - static_cast<int>(b.w), static_cast<int>(b.z),
            img.height - static_cast<int>(b.y)};
}

// Share of pixels in the box within `tolerance` of the colour (per channel, 0..255).
double Share(const Bitmap& img, Box b, Color32 c, int tolerance) {
    long hits = 0, total = 0;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, img.height); ++y)
        for (int x = std::max(b.x0, 0); x < std::min(b.x1, img.width); ++x) {
            Color32 p = img.At(x, y);
            ++total;
            if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
                std::abs(p.b - c.b) <= tolerance)
                ++hits;
        }
    return total ? static_cast<double>(hits) / total : 0.0;
}

class GalleryScreenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // One window lives until the process ends, so the GL driver is not unloaded before the
        // leak check: its own small leaks then carry its library's name for the suppressions.
        if (!g_keepDriverLoaded) {
            WindowOptions wo;
            wo.hidden = true;
            wo.width = wo.height = 16;
            g_keepDriverLoaded = Window::Create(wo).release();
        }
        AppOptions ao;
        ao.clock = clock_;
        app_ = std::make_unique<App>(ao);
        path_ = (std::filesystem::temp_directory_path() / ("rf_gallery_" + std::to_string(getpid()) + ".png"))
                    .string();
        PresentationOptions po;
        po.width = 1280;
        po.height = 720;
        po.sound = false;
        po.screenshotPath = path_;
        po.screenshotFrame = 3;
        po.quitAfterScreenshot = false;
        std::string err = InstallPresentation(*app_, po);
        ASSERT_EQ(err, "") << "no off-screen OpenGL 3.3 context";
        AppScope scope(*app_);
        gallery_ = BuildGallery(*app_);
    }
    void TearDown() override {
        // RF_SCREENS_OUT=<folder> keeps the picture (docs/screens/gallery.png is made this way).
        if (const char* out = std::getenv("RF_SCREENS_OUT"); out && std::filesystem::exists(path_))
            std::filesystem::copy_file(path_, std::filesystem::path(out) / "gallery.png",
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(path_);
    }

    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    std::unique_ptr<App> app_;
    std::string path_;
    Gallery gallery_;
};

TEST_F(GalleryScreenshot, WritesPngAndDrawsElementsWhereTheModelPlacesThem) {
    app_->StepFrames(3);
    RenderSystem* render = RenderSystemOf(*app_);
    ASSERT_NE(render, nullptr);
    ASSERT_TRUE(render->screenshotDone());
    EXPECT_EQ(render->screenshotError(), "");

    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load(path_.c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr) << "the screenshot is not a readable PNG";
    stbi_image_free(png);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);

    Bitmap img = render->Capture();
    // The title label's rectangle holds white text pixels over the dark top bar.
    auto* titleRect = gallery_.title->gameObject().GetComponent<RectTransform>();
    Box title = ImageBox(*titleRect, img);
    EXPECT_GT(Share(img, title, {255, 255, 255, 255}, 30), 0.04);
    // The inactive panel's rectangle (at the screen's centre) shows none of its dark fill.
    Box centre{640 - 70, 360 - 40, 640 + 70, 360 + 40};
    EXPECT_LT(Share(img, centre, {26, 26, 26, 255}, 6), 0.01);

    // Shown, the same panel covers that rectangle.
    gallery_.hiddenPanel->SetActive(true);
    app_->StepFrames(1);
    Bitmap shown = render->Capture();
    EXPECT_GT(Share(shown, centre, {26, 26, 26, 255}, 6), 0.5);
}

}  // namespace
}  // namespace engine
