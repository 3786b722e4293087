/*
 * Copies the main camera's rotation, so the object parallels the view plane; without a camera it
 * keeps its own.
 */
#include "engine/ui/face_camera.h"

#include "engine/core/app.h"
#include "engine/core/camera.h"

namespace engine {

void FaceCamera::LateUpdate() {
    if (Camera* cam = Camera::Main(app())) transform().SetRotation(cam->transform().rotation());
}

}  // namespace engine
