#pragma once
// Group alpha: fades an element and everything under it, and can make it ignore input.
#include "engine/core/component.h"

namespace engine {

class CanvasGroup final : public Behaviour<CanvasGroup> {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

}  // namespace engine
