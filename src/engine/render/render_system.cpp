/*
 * In the Render phase, OnPhase draws a frame, presents it and then saves a pending screenshot.
 * DrawFrame collects meshes and particles from the App's component registries, filters them by the
 * main camera's layers and hands them to the renderer. Its order matters: sky, shadow map, meshes,
 * blended particles, additive particles, then UI on top. Without a main camera only a plain sky
 * and the UI are drawn.
 */
#include "engine/render/render_system.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/app.h"
#include "engine/core/camera.h"
#include "engine/core/component_registry.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/screen.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_system.h"
#include "engine/window/window.h"

namespace engine {

RenderSystem::RenderSystem(App& app, Window* window, std::unique_ptr<Renderer> renderer)
    : app_(app), window_(window), renderer_(std::move(renderer)) {}

RenderSystem::~RenderSystem() = default;

// Clearing the done flag and the error lets a new request follow a finished one. A negative frame
// never triggers a capture.
void RenderSystem::RequestScreenshot(std::string path, long frame, bool quitAfter) {
    screenshotPath_ = std::move(path);
    screenshotFrame_ = frame;
    quitAfter_ = quitAfter;
    screenshotDone_ = false;
    screenshotError_.clear();
}

namespace {

Color32 Mix32(const Color& a, const Color& b, float t) {
    auto c = [&](float x, float y) {
        // Clamping before the conversion keeps out-of-range colours from wrapping: 1.5 gives 255,
        // and halfway from 0 to 1 gives 127.5, rounded to 128.
        return static_cast<uint8_t>(std::lround(std::clamp(x + (y - x) * t, 0.0f, 1.0f) * 255));
    };
    return {c(a.r, b.r), c(a.g, b.g), c(a.b, b.b), c(a.a, b.a)};
}

void AddParticles(const ParticleSystem& ps, const Camera& cam, UiDrawList& list) {
    const Sprite* sprite = SpriteAtlas::Default()->Find(ps.sprite);
    glm::vec4 uv = sprite ? sprite->uv : glm::vec4(0, 0, 1, 1);
    glm::vec3 right = cam.transform().right(), up = cam.transform().up();
    glm::mat4 local = ps.worldSpace ? glm::mat4(1) : ps.transform().localToWorld();
    list.SetState(true, false, {});
    for (const Particle& p : ps.particles()) {
        float t = p.age / p.lifetime;
        // Half the quad's side, since corners are offset from the centre. With size 2,
        // endSizeFactor 0.5 and t 0.5 it is 2 * 0.75 * 0.5 = 0.75, a quad 1.5 wide.
        float size = p.size * (1 + (ps.endSizeFactor - 1) * t) * 0.5f;
        glm::vec3 centre = glm::vec3(local * glm::vec4(p.position, 1));
        float c = std::cos(p.rotation), s = std::sin(p.rotation);
        // Turns the camera's axes within its view plane, so the quad keeps facing the camera; at
        // 90 degrees r points along up and u along -right.
        glm::vec3 r = (right * c + up * s) * size, u = (up * c - right * s) * size;
        const glm::vec3 corners[4] = {centre - r - u, centre + r - u, centre + r + u, centre - r + u};
        list.Quad(corners, uv, Mix32(ps.startColor, ps.endColor, t), UiFill::Sprite);
    }
}

// The sun's view of the ground the camera looks at: an orthographic box around that point.
glm::mat4 SunViewProjection(const Camera& cam, glm::vec3 sun) {
    glm::vec3 eye = cam.transform().position(), fwd = cam.transform().forward();
    glm::vec3 focus = eye;
    // Follows the view ray down to y = 0: from height 10 with fwd.y = -0.5 that is 20 units along.
    // A nearly level or upward view would meet the ground too far away or not at all, so the focus
    // stays below the eye.
    if (fwd.y < -0.05f) focus = eye + fwd * (eye.y / -fwd.y);
    focus.y = 0;
    const float half = 32, reach = 60;
    // lookAt breaks down when up is parallel to the view direction, so a sun almost overhead uses
    // Z instead.
    glm::vec3 up = std::abs(sun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 view = glm::lookAt(focus + sun * reach, focus, up);
    return glm::ortho(-half, half, -half, half, 1.0f, reach * 2) * view;
}

}  // namespace

void RenderSystem::DrawFrame() {
    glm::ivec2 size = window_ ? window_->drawableSize()
                              : glm::ivec2(app_.device().screenWidth(), app_.device().screenHeight());
    renderer_->BeginFrame(size.x, size.y);
    glm::vec2 screen(size);
    Camera* cam = Camera::Main(app_);
    glm::mat4 viewProj(1);
    if (cam) {
        viewProj = cam->viewProjection(screen);
        glm::vec3 sun = glm::normalize(lighting.sunDirection);
        renderer_->DrawSky(cam->skyTop, cam->skyBottom, viewProj, cam->transform().position(), sun,
                           app_.time().time);
        std::vector<MeshDraw> draws;
        for (MeshRenderer* mr : ComponentRegistry<MeshRenderer>::Of(app_).items()) {
            GameObject& go = mr->gameObject();
            if (!mr->mesh || !mr->material || !go.activeInHierarchy() || !cam->ShowsLayer(go.layer()))
                continue;
            // The size is applied before the object's own transform, so it stretches only this
            // mesh and is not passed on to child objects.
            draws.push_back({mr->mesh.get(), mr->mesh, mr->material.get(),
                             glm::scale(go.transform().localToWorld(), mr->size)});
        }
        // Must come before DrawMeshes, which uses the depth map and may also change the draw list.
        if (shadows) renderer_->DrawShadowMap(SunViewProjection(*cam, sun), draws);
        renderer_->DrawMeshes(viewProj, cam->transform().position(), lighting, draws, app_.time().time);
        // Additive blending is chosen per DrawUi call, so the two sorts of particles need separate
        // lists.
        UiDrawList additive, blended;
        for (ParticleSystem* ps : ComponentRegistry<ParticleSystem>::Of(app_).items()) {
            if (!ps->gameObject().activeInHierarchy() || !cam->ShowsLayer(ps->gameObject().layer())) continue;
            AddParticles(*ps, *cam, ps->additive ? additive : blended);
        }
        renderer_->DrawUi(blended, glm::mat4(1), viewProj, false);
        renderer_->DrawUi(additive, glm::mat4(1), viewProj, true);
    } else {
        renderer_->DrawSky({0.93f, 0.95f, 0.98f, 1}, {0.85f, 0.89f, 0.95f, 1});
    }
    if (auto* ui = app_.GetSystem<UiSystem>()) {
        // Maps pixels with the origin at the bottom left and y upwards.
        glm::mat4 ortho = glm::ortho(0.0f, screen.x, 0.0f, screen.y, -1.0f, 1.0f);
        renderer_->DrawUi(ui->drawList(), ortho, viewProj, false);
    }
    renderer_->EndFrame();
}

void RenderSystem::OnPhase(Phase phase) {
    if (phase != Phase::Render) return;
    DrawFrame();
    if (window_) window_->Present();
    // The >= still catches a frame number that has already passed: asking for 10 at frame 25
    // captures the next frame drawn.
    if (screenshotFrame_ >= 0 && !screenshotDone_ && app_.time().frameCount >= screenshotFrame_) {
        // Set before saving, so a failed write is not retried every frame. The quit below happens
        // even then, leaving the reason in screenshotError_.
        screenshotDone_ = true;
        if (Capture().SavePng(screenshotPath_)) {
            app_.log().Info("screenshot written to " + screenshotPath_);
        } else {
            screenshotError_ = "cannot write the screenshot " + screenshotPath_;
            app_.log().Error(screenshotError_);
        }
        if (quitAfter_) app_.Quit();
    }
}

}  // namespace engine
