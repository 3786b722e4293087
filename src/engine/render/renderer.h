#pragma once
// The OpenGL 3.3 renderer: draws a frame of meshes, UI and particle quads into an
// anti-aliased off-screen target, shows it in the window and reads it back for screenshots.
// Needs a current OpenGL 3.3 core context.
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/bitmap.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class UiDrawList;
class SpriteAtlas;
class Font;
class GlProgram;

struct SceneLighting {
    glm::vec3 sunDirection{0.35f, 0.85f, 0.4f};  // towards the sun
    glm::vec3 sunColor{0.62f, 0.6f, 0.55f};
    glm::vec3 sky{0.62f, 0.7f, 0.82f};
    glm::vec3 ground{0.42f, 0.38f, 0.36f};
    glm::vec3 fogColor{0.78f, 0.86f, 0.95f};
    glm::vec2 fog{60.0f, 160.0f};
};

struct MeshDraw {
    const Mesh* mesh = nullptr;
    MeshPtr owner;  // keeps the mesh alive and identifies it in the upload cache
    const Material* material = nullptr;
    glm::mat4 model{1};
};

class Renderer {
  public:
    Renderer(std::shared_ptr<SpriteAtlas> sprites, std::shared_ptr<Font> font);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void BeginFrame(int width, int height);
    void DrawSky(glm::vec4 top, glm::vec4 bottom);
    // The sky seen through a camera: gradient by view direction, the sun and clouds.
    void DrawSky(glm::vec4 top, glm::vec4 bottom, const glm::mat4& viewProj, glm::vec3 cameraPos,
                 glm::vec3 sunDirection, float time);
    // Renders the opaque draws into the sun's depth map; the next DrawMeshes casts their shadows.
    void DrawShadowMap(const glm::mat4& lightViewProj, const std::vector<MeshDraw>& draws);
    void DrawMeshes(const glm::mat4& viewProj, glm::vec3 cameraPos, const SceneLighting& light,
                    std::vector<MeshDraw>& draws, float time);
    // Screen batches use `screenProj`, world batches `worldViewProj` (with the depth test).
    void DrawUi(const UiDrawList& list, const glm::mat4& screenProj, const glm::mat4& worldViewProj,
                bool additive = false);
    // Resolves the frame and copies it to the window's framebuffer.
    void EndFrame();
    Bitmap ReadPixels() const;

    int width() const { return width_; }
    int height() const { return height_; }
    int drawCalls() const { return drawCalls_; }

  private:
    static constexpr int kShadowSize = 2048;  // texels per side of the sun's depth map
    struct GpuMesh;
    void EnsureTarget(int width, int height);
    void ReleaseTarget();
    void UploadTextures();
    GpuMesh& Upload(const MeshDraw& draw);

    std::shared_ptr<SpriteAtlas> sprites_;
    std::shared_ptr<Font> font_;
    std::unique_ptr<GlProgram> meshProgram_, skyProgram_, uiProgram_, shadowProgram_;
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    glm::mat4 shadowMatrix_{1};
    bool shadowsReady_ = false;  // a depth map was drawn this frame
    std::unordered_map<const Mesh*, std::unique_ptr<GpuMesh>> meshes_;
    unsigned spriteTex_ = 0, fontTex_ = 0;
    uint64_t spriteVersion_ = ~0ull;
    unsigned emptyVao_ = 0, uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    unsigned msFbo_ = 0, msColor_ = 0, msDepth_ = 0, fbo_ = 0, color_ = 0;
    int width_ = 0, height_ = 0, samples_ = 4, drawCalls_ = 0;
};

}  // namespace engine
