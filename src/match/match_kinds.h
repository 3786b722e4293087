#pragma once
// Registers the content kinds of the match folder (pools, ...); call once at start-up.

namespace game {
void RegisterMatchKinds();
}
