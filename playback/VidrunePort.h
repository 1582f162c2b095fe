// The media engine's port facade as far as sound goes. The engine port lands
// with its own issue; until then these declarations are what the audio
// output is built against, and tests link a recording fake of them.
#pragma once

#include <cstdint>

class CMedia;

CMedia* Vidrune_create(void* childWindow, void* parentWindow);
void Vidrune_destroy(CMedia* handle);
int Vidrune_decode_audio(CMedia* handle, const uint8_t* data, int length, uint32_t codecFlag,
                         int channels, int sampleRate, int bitsPerSample);
void Vidrune_play_audio(CMedia* handle);
void Vidrune_flush_audio(CMedia* handle);
void Vidrune_restart_audio(CMedia* handle);
int Vidrune_get_volume(CMedia* handle);
int Vidrune_set_volume(CMedia* handle, int volume);
