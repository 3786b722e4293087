#pragma once
// The 32 object layers and their names. The engine names its built-in layers; the game names
// its own at start-up (SetName) before its content is read.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Layers {
  public:
    static constexpr int kCount = 32;
    static constexpr int Default = 0;
    static constexpr int TransparentFX = 1;
    static constexpr int IgnoreRaycast = 2;
    static constexpr int Water = 4;
    static constexpr int UI = 5;
    static constexpr int PostProcessing = 9;

    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // "" for an unnamed layer.
    static const std::string& LayerToName(int layer);
    // Bit mask of the named layers.
    static std::uint32_t Mask(std::initializer_list<std::string_view> names);
    static void SetName(int layer, std::string name);
};

}  // namespace engine
