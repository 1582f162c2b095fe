// The media engine's plain-function facade: engine life, the port facade (its
// sound functions so far), the decoder facade and the picture converters.
// Engine life is called from the user-interface thread; port functions from a
// port's owner (the audio output: scheduler and command thread); decoder
// functions from the channels' decode threads, one thread per handle at a
// time; the converters from any thread at once.
#pragma once

#include <cstdint>

#include "media/engine/VidruneTypes.h"

class CMedia;
class CYMediaDecoder;
class QImage;
struct OsdRectItem;

// An icon bitmap: an image the caller made with new. From Vidrune_init on the
// engine owns the six it is given and deletes them at the last Vidrune_term.
using VidruneBitmap = QImage*;

// Engine life. `folder` is the work folder the libraries were written to.
void Vidrune_init(VidruneBitmap* bitmap1, VidruneBitmap* bitmap2, VidruneBitmap* bitmap3,
                  VidruneBitmap* bitmap4, VidruneBitmap* bitmap5, VidruneBitmap* bitmap6,
                  const char* folder);
void Vidrune_term();

// Port facade. A port gets the lowest free index from 1 to 31; creation
// answers null for a null child window or while 31 ports are alive. Unknown
// handles are ignored by Vidrune_destroy. The port functions live in an object
// file of their own (VidrunePort.cpp), so a test fake can replace them.
CMedia* Vidrune_create(void* childWindow, void* parentWindow);
void Vidrune_destroy(CMedia* handle);
int Vidrune_decode_audio(CMedia* handle, const uint8_t* data, int length, uint32_t codecFlag,
                         int channels, int sampleRate, int bitsPerSample);
// Sound kept with the picture: the frame's media time (milliseconds; negative:
// not known), and the media time of the picture being shown now.
int Vidrune_decode_audio_at(CMedia* handle, const uint8_t* data, int length, uint32_t codecFlag,
                            int channels, int sampleRate, int bitsPerSample, int64_t mediaMs);
void Vidrune_sync_audio(CMedia* handle, int64_t pictureMs);
void Vidrune_play_audio(CMedia* handle);
void Vidrune_flush_audio(CMedia* handle);
void Vidrune_restart_audio(CMedia* handle);
int Vidrune_get_volume(CMedia* handle);
// Bytes of decoded sound the port let go unheard (to keep with the picture,
// or at a flush or stop); 0 before its first sound.
uint64_t Vidrune_get_audio_dropped(CMedia* handle);
int Vidrune_set_volume(CMedia* handle, int volume);

// The port facade's picture functions (VidrunePicture.cpp). A rectangle item's
// id is only compared, never dereferenced by callers.
int Vidrune_draw_image(CMedia* handle, const uint8_t* bytes, int count, int width, int height);
void Vidrune_redraw_image(CMedia* handle);
int Vidrune_draw_image_region(CMedia* handle, VidruneBitmap bitmap, int anchor, int x, int y, int width, int height,
                              int sourceX, int sourceY, int sourceWidth, int sourceHeight, uint32_t fillColour);
OsdRectItem* Vidrune_add_osd_rect(CMedia* handle, int x, int y, int width, int height, uint32_t colour, int penWidth,
                                  int enabled);
OsdRectItem* Vidrune_update_osd_rect(CMedia* handle, OsdRectItem* id, int x, int y, int width, int height,
                                     uint32_t colour, int penWidth, int enabled);
void Vidrune_set_dest_rect(CMedia* handle, int left, int top, int right, int bottom);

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
// After the last frame of a run (the reader stands at its edge): one picture
// the decoder still holds back, planes as Vidrune_decode_video's and times by
// Vidrune_get_timestamps. VIDRUNE_ERR_NO_PICTURE_YET once none is left; the
// decoder then takes frames again (from a key frame).
int Vidrune_drain_video(CYMediaDecoder* handle, uint8_t** outY, int* outYStride, uint8_t** outV,
                        int* outVStride, uint8_t** outU, int* outUStride, int* outWidth,
                        int* outHeight, int* outReserved);
void Vidrune_get_timestamps(CYMediaDecoder* handle, uint32_t* presentationTime,
                            uint32_t* decodeTime);

// Picture converters: FFmpeg pixel-format numbers; 0 on success, -1 otherwise.
int Vidrune_convert_yuv_image(int width, int height, YuvPlanes* planes, int sourceFormat,
                              int destWidth, int destHeight, uint8_t** dest, int destFormat);
int Vidrune_convert_yuv_image_crop(int width, int height, YuvPlanes* planes, int sourceFormat,
                                   int destWidth, int destHeight, uint8_t** dest, int destFormat);
int Vidrune_scale_image_RGB24(const uint8_t* source, int sourceWidth, int sourceHeight,
                              uint8_t* dest, int destWidth, int destHeight);
