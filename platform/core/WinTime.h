// The millisecond clock and sleep the program uses, under their platform names.
// All read platform::CurrentClock(), so a test's manual clock steers them.
#pragma once

#include <cstdint>

constexpr uint32_t INFINITE = 0xFFFFFFFFu;

uint32_t GetTickCount();
uint32_t timeGetTime();
void Sleep(uint32_t ms);
