#pragma once
// Keeps a nine-sliced image's borders at a target share of its size: on its first frame it
// rescales and resizes the element around the middle of its anchors, then removes itself.

#include "engine/core/component.h"

namespace game {

class UIScaleKeepSliceImg : public engine::Behaviour<UIScaleKeepSliceImg> {
  public:
    float LeftSlice = 10, TargetLeftPercent = 0.1f;
    bool ExpandHeightToKeepPercent = false;
    float TopSlice = 10, TargetTopPercent = 0.1f;

    void Start() override;
};

}  // namespace game
