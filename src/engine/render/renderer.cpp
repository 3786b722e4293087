/*
 * Draws a frame in passes into a multisampled target, then resolves it for the window and for
 * read-back. BeginFrame comes first, as it sizes the target, refreshes the sprite texture and
 * clears. DrawShadowMap must precede the DrawMeshes call it is to shade, and the sky must precede
 * the meshes because it ignores depth. EndFrame fills the single-sampled copy that ReadPixels
 * reads. The passes share GL state, so the mesh and UI passes put back the depth mask and the
 * active texture unit that later work relies on.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include <epoxy/gl.h>
#include <glm/geometric.hpp>

#include "engine/render/gl_program.h"
#include "engine/render/shaders.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font.h"
#include "engine/ui/sprite_atlas.h"

namespace engine {

// The vertex buffer of one mesh, owned by meshes_ and filled by Upload. The weak source lets
// Upload tell whether a cached address still belongs to the same mesh, without keeping that mesh
// alive. The destructor calls GL, so the context must be current whenever a slot is reset or the
// map is cleared.
struct Renderer::GpuMesh {
    std::weak_ptr<const Mesh> source;
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
    ~GpuMesh() {
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
    }
};

Renderer::Renderer(std::shared_ptr<SpriteAtlas> sprites, std::shared_ptr<Font> font)
    : sprites_(std::move(sprites)), font_(std::move(font)) {
    meshProgram_ = std::make_unique<GlProgram>(shaders::kMeshVertex, shaders::kMeshFragment);
    skyProgram_ = std::make_unique<GlProgram>(shaders::kSkyVertex, shaders::kSkyFragment);
    uiProgram_ = std::make_unique<GlProgram>(shaders::kUiVertex, shaders::kUiFragment);
    shadowProgram_ = std::make_unique<GlProgram>(shaders::kShadowVertex, shaders::kShadowFragment);
    // Core profile draws need a bound vertex array even when the shader reads no attributes, as is
    // the case for the sky.
    glGenVertexArrays(1, &emptyVao_);

    // The sun's depth map, compared in the shader for soft-edged shadows.
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The mesh shader reads this through a sampler2DShadow, which needs compare mode: a lookup
    // returns 1 where the reference depth is at or before the stored one, and linear filtering can
    // blend neighbouring results.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // There is no colour attachment; with a colour draw or read buffer still selected, OpenGL 3.3
    // would report the target as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("renderer: the shadow map target is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiIbo_);
    glBindVertexArray(uiVao_);
    // Each glVertexAttribPointer call records the array buffer bound at that moment, and the
    // vertex array itself keeps the index buffer binding, so both are bound before the layout is
    // described.
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, uv));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, local));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, shape));
    glEnableVertexAttribArray(4);
    // Colour is four bytes scaled to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(UiVertex, color));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, fill));
    glBindVertexArray(0);

    glGenTextures(1, &spriteTex_);
    glGenTextures(1, &fontTex_);
    glBindTexture(GL_TEXTURE_2D, fontTex_);
    // Glyph rows are packed at one byte per texel. With the default alignment of 4, a 510-texel
    // row would be read as 512 bytes and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_->atlasWidth(), font_->atlasHeight(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, font_->atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = std::clamp(maxSamples, 0, 4);
}

Renderer::~Renderer() {
    meshes_.clear();
    ReleaseTarget();
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    glDeleteTextures(1, &spriteTex_);
    glDeleteTextures(1, &fontTex_);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteBuffers(1, &uiIbo_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteVertexArrays(1, &emptyVao_);
}

// Zeroing the names makes EnsureTarget build anew. GL ignores deletion of name 0, so this also
// works before any target exists.
void Renderer::ReleaseTarget() {
    glDeleteFramebuffers(1, &msFbo_);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &msColor_);
    glDeleteRenderbuffers(1, &msDepth_);
    glDeleteTextures(1, &color_);
    msFbo_ = fbo_ = msColor_ = msDepth_ = color_ = 0;
}

// Rebuilds both targets only when the size changes or none exists yet. A rebuild leaves fbo_
// bound, so the caller has to bind msFbo_ before drawing.
void Renderer::EnsureTarget(int width, int height) {
    if (width == width_ && height == height_ && msFbo_) return;
    ReleaseTarget();
    width_ = width;
    height_ = height;
    glGenFramebuffers(1, &msFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glGenRenderbuffers(1, &msColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
    glGenRenderbuffers(1, &msDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
    // The sample count must equal the colour buffer's, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("renderer: the multisampled frame target is incomplete");

    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("renderer: the frame target is incomplete");
}

// Sends the atlas again only when its version differs from the last one sent, so a pixel change
// that keeps the version would not show. The stored version starts at the largest 64-bit value to
// force the first upload.
void Renderer::UploadTextures() {
    if (sprites_->version() == spriteVersion_) return;
    spriteVersion_ = sprites_->version();
    glBindTexture(GL_TEXTURE_2D, spriteTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprites_->width(), sprites_->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, sprites_->pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Sampling stops at level 3, where one texel covers 8 by 8 atlas texels; smaller levels would
    // mix in more of the neighbouring sprites.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Renderer::BeginFrame(int width, int height) {
    // A size of 0 would make the attachments incomplete, so a 0 by 0 request gets a 1 by 1 target.
    EnsureTarget(std::max(width, 1), std::max(height, 1));
    UploadTextures();
    drawCalls_ = 0;
    // A shadow map counts for one frame: unless DrawShadowMap runs again, DrawMeshes tells the
    // shader to ignore the old one.
    shadowsReady_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glViewport(0, 0, width_, height_);
    // glClear obeys the scissor box and the depth mask, so leftover state from an earlier draw
    // could keep old pixels or depth in the target.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Covers the screen with a vertical gradient. With the depth test off nothing is written to depth
// either, so meshes drawn later cover the sky, while a sky drawn after them would paint over them.
void Renderer::DrawSky(glm::vec4 top, glm::vec4 bottom) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    skyProgram_->Use();
    skyProgram_->Set("uTop", top);
    skyProgram_->Set("uBottom", bottom);
    skyProgram_->Set("uDirectional", 0);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
}

void Renderer::DrawSky(glm::vec4 top, glm::vec4 bottom, const glm::mat4& viewProj, glm::vec3 cameraPos,
                       glm::vec3 sunDirection, float time) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    skyProgram_->Use();
    skyProgram_->Set("uTop", top);
    skyProgram_->Set("uBottom", bottom);
    skyProgram_->Set("uDirectional", 1);
    // The shader uses the inverse to turn each pixel into a world-space view ray. Matrix and
    // camera position must be those the meshes are drawn with, or the sky would drift against the
    // scene.
    skyProgram_->Set("uInvViewProj", glm::inverse(viewProj));
    skyProgram_->Set("uCamPos", cameraPos);
    skyProgram_->Set("uSunDir", sunDirection);
    skyProgram_->Set("uTime", time);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
}

// Stores depth as seen by the light and keeps the matrix, since DrawMeshes must look the map up
// with the same one. Call it after BeginFrame, which clears the ready flag. It ends by binding the
// frame's target and viewport again, so the next pass does not draw into the map.
void Renderer::DrawShadowMap(const glm::mat4& lightViewProj, const std::vector<MeshDraw>& draws) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light by 1.5 times the polygon's depth slope plus
    // three smallest depth steps, so that rounding does not make a surface shade itself.
    glPolygonOffset(1.5f, 3.0f);
    shadowProgram_->Use();
    shadowProgram_->Set("uLightViewProj", lightViewProj);
    for (const auto& d : draws) {
        if (!d.mesh || !d.material || d.mesh->vertices.empty()) continue;
        // Unlit, lava and transparent shading cast nothing, nor does a lit material with an alpha
        // of, say, 0.5. The alpha limit matches the one DrawMeshes uses to pick blended draws.
        if (d.material->shading != Shading::Lit || d.material->color.a < 0.999f) continue;
        GpuMesh& gpu = Upload(d);
        shadowProgram_->Set("uModel", d.model);
        glBindVertexArray(gpu.vao);
        glDrawArrays(GL_TRIANGLES, 0, gpu.count);
        ++drawCalls_;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glViewport(0, 0, width_, height_);
    shadowMatrix_ = lightViewProj;
    shadowsReady_ = true;
}

// Returns the GPU copy of a mesh, creating it on first use. Vertices are sent once per owner, so
// later edits to a live mesh's vertices are not picked up. Creation changes the bound vertex
// array, which is why callers bind gpu.vao afterwards.
Renderer::GpuMesh& Renderer::Upload(const MeshDraw& draw) {
    auto& slot = meshes_[draw.mesh];
    // A freed mesh's address can be reused by a new one, so the pointer key alone proves nothing:
    // a slot whose source has died or has a different owner is dropped and rebuilt.
    if (slot && (slot->source.expired() || slot->source.lock() != draw.owner)) slot.reset();
    if (!slot) {
        slot = std::make_unique<GpuMesh>();
        slot->source = draw.owner;
        glGenVertexArrays(1, &slot->vao);
        glGenBuffers(1, &slot->vbo);
        glBindVertexArray(slot->vao);
        glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
        glBufferData(GL_ARRAY_BUFFER, draw.mesh->vertices.size() * sizeof(MeshVertex),
                     draw.mesh->vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              (void*)offsetof(MeshVertex, position));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              (void*)offsetof(MeshVertex, normal));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              (void*)offsetof(MeshVertex, color));
        slot->count = static_cast<GLsizei>(draw.mesh->vertices.size());
    }
    return *slot;
}

void Renderer::DrawMeshes(const glm::mat4& viewProj, glm::vec3 cameraPos, const SceneLighting& light,
                          std::vector<MeshDraw>& draws, float time) {
    // Opaque first, then transparent surfaces from far to near.
    auto transparent = [](const MeshDraw& d) {
        return d.material->shading == Shading::Transparent || d.material->color.a < 0.999f;
    };
    // Measured to the model's origin, held in the matrix's translation column, not to its nearest
    // triangle.
    auto distance = [&](const MeshDraw& d) { return glm::length(glm::vec3(d.model[3]) - cameraPos); };
    // Reorders the caller's vector. Opaque draws are grouped by mesh address. Of two transparent
    // draws at distances 5 and 12, the one at 12 goes first, because blending needs whatever lies
    // behind to be drawn already. Ties keep their submitted order.
    std::stable_sort(draws.begin(), draws.end(), [&](const MeshDraw& a, const MeshDraw& b) {
        bool ta = transparent(a), tb = transparent(b);
        if (ta != tb) return !ta;
        return ta ? distance(a) > distance(b) : a.mesh < b.mesh;
    });
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    // Views are left-handed: a triangle whose winding normal faces the camera turns clockwise
    // on screen, and the shader flips normals of back faces by this.
    glFrontFace(GL_CW);
    meshProgram_->Use();
    meshProgram_->Set("uViewProj", viewProj);
    meshProgram_->Set("uSunDir", glm::normalize(light.sunDirection));
    meshProgram_->Set("uSunColor", light.sunColor);
    meshProgram_->Set("uSky", light.sky);
    meshProgram_->Set("uGround", light.ground);
    meshProgram_->Set("uCamPos", cameraPos);
    meshProgram_->Set("uFogColor", light.fogColor);
    glUniform2f(meshProgram_->Uniform("uFog"), light.fog.x, light.fog.y);
    meshProgram_->Set("uTime", time);
    meshProgram_->Set("uShadows", shadowsReady_ ? 1 : 0);
    meshProgram_->Set("uShadowMatrix", shadowMatrix_);
    // Unit 2 stays clear of units 0 and 1, which DrawUi uses for sprites and font. Unit 0 is
    // selected again below because texture uploads bind to whichever unit is active.
    meshProgram_->Set("uShadowMap", 2);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);
    for (auto& d : draws) {
        if (!d.mesh || !d.material || d.mesh->vertices.empty()) continue;
        bool blend = transparent(d);
        if (blend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Blended surfaces are still tested against opaque depth but write none, so they
            // cannot hide other transparent surfaces drawn after them.
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        GpuMesh& gpu = Upload(d);
        meshProgram_->Set("uModel", d.model);
        meshProgram_->Set("uColor", d.material->color);
        meshProgram_->Set("uEmission", d.material->emission);
        // Transparent maps to 0 and so gets the lit shading; its see-through look comes from
        // blending with the colour's alpha.
        int shading = d.material->shading == Shading::Unlit  ? 1
                      : d.material->shading == Shading::Lava ? 2
                                                             : 0;
        meshProgram_->Set("uShading", shading);
        meshProgram_->Set("uPattern", static_cast<int>(d.material->pattern));
        glBindVertexArray(gpu.vao);
        glDrawArrays(GL_TRIANGLES, 0, gpu.count);
        ++drawCalls_;
    }
    // The last draw may have been transparent, and a depth mask left off would block later depth
    // writes and clears.
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

// Streams the whole list into shared buffers and draws its batches in list order, so later ones
// land on top. World batches are tested against mesh depth, but no batch writes depth. An empty
// list returns before touching any state.
void Renderer::DrawUi(const UiDrawList& list, const glm::mat4& screenProj, const glm::mat4& worldViewProj,
                      bool additive) {
    if (list.indices().empty()) return;
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, list.vertices().size() * sizeof(UiVertex), list.vertices().data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, list.indices().size() * sizeof(uint32_t), list.indices().data(),
                 GL_STREAM_DRAW);
    uiProgram_->Use();
    uiProgram_->Set("uSprites", 0);
    uiProgram_->Set("uFont", 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, spriteTex_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fontTex_);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // Additive draws only brighten what is there. Otherwise colour is mixed by alpha, while the
    // separate alpha factors keep an opaque target opaque: 0.5 over 1 gives 0.5 + 1 * 0.5 = 1.
    if (additive)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const auto& b : list.batches()) {
        if (b.indexCount == 0) continue;
        if (b.world) {
            glEnable(GL_DEPTH_TEST);
            uiProgram_->Set("uViewProj", worldViewProj);
        } else {
            glDisable(GL_DEPTH_TEST);
            uiProgram_->Set("uViewProj", screenProj);
        }
        if (b.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // Rounds outwards so partly covered pixels stay: a clip of 10.4, 20.2 to 50.1, 60.7
            // becomes origin 10, 20 and size 41 by 41. glScissor measures from the lower left. An
            // inverted clip gets size 0 and draws nothing, where a negative size would be a GL
            // error.
            int x0 = static_cast<int>(std::floor(b.clip.x)), y0 = static_cast<int>(std::floor(b.clip.y));
            int x1 = static_cast<int>(std::ceil(b.clip.z)), y1 = static_cast<int>(std::ceil(b.clip.w));
            glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // With an index buffer bound, the pointer argument is a byte offset: firstIndex 6 means
        // 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       (void*)(static_cast<size_t>(b.firstIndex) * sizeof(uint32_t)));
        ++drawCalls_;
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

void Renderer::EndFrame() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    // Averages the samples into fbo_. A multisampled source allows no scaling, so both rectangles
    // have the same size.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads the resolved copy, so it returns the frame of the last EndFrame, not draws made since.
// Four bytes per pixel make every row a multiple of 4, so the pack alignment adds no padding.
Bitmap Renderer::ReadPixels() const {
    Bitmap img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows start at the bottom; images start at the top.
    const size_t row = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in; with 5 rows, 0 and 4 then 1 and 3 trade places, and the
    // middle row stays.
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = &img.rgba[y * row];
        uint8_t* b = &img.rgba[(height_ - 1 - y) * row];
        std::copy(a, a + row, tmp.begin());
        std::copy(b, b + row, a);
        std::copy(tmp.begin(), tmp.end(), b);
    }
    // Blending can leave other alpha values in the target; the image is made fully opaque.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

}  // namespace engine
