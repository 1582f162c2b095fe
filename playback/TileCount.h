// The tiles of the main view: the most a layout shows, and what every tile
// table of the player and its window is sized by.
#pragma once

#include <cstdint>

constexpr int32_t kTileCount = 16;
