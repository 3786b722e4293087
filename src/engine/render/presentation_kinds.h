#pragma once
// Content kinds of the presentation layer, so scene and template files can name them:
// "MeshRenderer" {"mesh", "color", "emission", "shading", "material"}, "ParticleSystem",
// "Camera", "AudioSource" {"clip" (a stock clip name), ...}, and the UI kinds "RectTransform",
// "Canvas", "CanvasGroup", "Image", "Label".
namespace engine {

// Safe to call more than once.
void RegisterPresentationKinds();

}  // namespace engine
