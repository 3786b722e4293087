#pragma once
// Clips the children of an element to its rectangle (scroll list viewports).
#include "engine/core/component.h"

namespace engine {

class RectMask final : public Behaviour<RectMask> {};

}  // namespace engine
