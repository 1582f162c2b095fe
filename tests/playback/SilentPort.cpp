// The engine port's sound functions for tests that link the real decoders
// before the port lands: no sound device, every call succeeds and plays
// nothing.
#include "playback/VidrunePort.h"

namespace {
int g_token;
}  // namespace

CMedia* Vidrune_create(void*, void*) { return reinterpret_cast<CMedia*>(&g_token); }
void Vidrune_destroy(CMedia*) {}
int Vidrune_decode_audio(CMedia*, const uint8_t*, int, uint32_t, int, int, int) { return 0; }
void Vidrune_play_audio(CMedia*) {}
void Vidrune_flush_audio(CMedia*) {}
void Vidrune_restart_audio(CMedia*) {}
int Vidrune_get_volume(CMedia*) { return 0; }
int Vidrune_set_volume(CMedia*, int) { return 0; }
