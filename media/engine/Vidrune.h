// The media engine's plain-function facade: engine life, the decoder facade
// and the picture converters. (The port facade joins it with the engine port.)
// Engine life is called from the user-interface thread; decoder functions from
// the channels' decode threads, one thread per handle at a time; the
// converters from any thread at once.
#pragma once

#include <cstdint>

#include "media/engine/VidruneTypes.h"

class CYMediaDecoder;

// An icon bitmap the engine holds for its ports from Vidrune_init on.
using VidruneBitmap = void*;

// Engine life. `folder` is the work folder the libraries were written to.
void Vidrune_init(VidruneBitmap* bitmap1, VidruneBitmap* bitmap2, VidruneBitmap* bitmap3,
                  VidruneBitmap* bitmap4, VidruneBitmap* bitmap5, VidruneBitmap* bitmap6,
                  const char* folder);
void Vidrune_term();

// Decoder facade.
void Vidrune_init_decoder();
void Vidrune_term_decoder();
CYMediaDecoder* Vidrune_create_decoder(void* callerValue);
void Vidrune_destroy_decoder(CYMediaDecoder* handle);
// On 0 the three planes are new buffers the caller owns and frees with delete[].
int Vidrune_decode_video(CYMediaDecoder* handle, const uint8_t* payload, int length, int width,
                         int height, int frameKind, int unused1, uint32_t codecFlag, int unused2,
                         int option, int maskBoxCount, const void* maskBoxes, uint8_t** outY,
                         int* outYStride, uint8_t** outV, int* outVStride, uint8_t** outU,
                         int* outUStride, int* outWidth, int* outHeight, int* outReserved,
                         uint32_t presentationTime, uint32_t decodeTime, int hardwareWanted,
                         int forceSoftware);
void Vidrune_get_timestamps(CYMediaDecoder* handle, uint32_t* presentationTime,
                            uint32_t* decodeTime);

// Picture converters: FFmpeg pixel-format numbers; 0 on success, -1 otherwise.
int Vidrune_convert_yuv_image(int width, int height, YuvPlanes* planes, int sourceFormat,
                              int destWidth, int destHeight, uint8_t** dest, int destFormat);
int Vidrune_convert_yuv_image_crop(int width, int height, YuvPlanes* planes, int sourceFormat,
                                   int destWidth, int destHeight, uint8_t** dest, int destFormat);
int Vidrune_scale_image_RGB24(const uint8_t* source, int sourceWidth, int sourceHeight,
                              uint8_t* dest, int destWidth, int destHeight);
