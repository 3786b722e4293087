/*
 * Keeps a MeshRenderer listed in its app's ComponentRegistry while enabled, and takes it out on
 * both disable and destroy.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/component_registry.h"

namespace engine {

void MeshRenderer::OnEnable() {
    ComponentRegistry<MeshRenderer>::Of(app()).Add(this);
}
void MeshRenderer::OnDisable() {
    ComponentRegistry<MeshRenderer>::Of(app()).Remove(this);
}
void MeshRenderer::OnDestroy() {
    ComponentRegistry<MeshRenderer>::Of(app()).Remove(this);
}

}  // namespace engine
