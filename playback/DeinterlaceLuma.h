// The render worker's comb filter on a luma plane: even rows from 2 on are
// replaced by the mean of their neighbours where the three rows disagree.
// Pure function; any thread, on a plane the caller owns.
#pragma once

#include <cstdint>

void DeinterlaceLuma(uint8_t* plane, int32_t stride, int32_t height);
