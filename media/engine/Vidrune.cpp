/*
 * Turns the plain Vidrune functions into calls on C++ objects. Engine life and the making and
 * destroying of decoders go to the single CVidruneEngine instance; decoding, draining and
 * timestamps go straight to the decoder handle. Decode and drain first pass through
 * CheckPictureCall, which refuses null pointers and gathers the output pointers into one
 * DecodedPlanesOut.
 */
#include "media/engine/Vidrune.h"

#include "media/engine/CVidruneEngine.h"
#include "media/engine/CYMediaDecoder.h"

void Vidrune_init(VidruneBitmap* bitmap1, VidruneBitmap* bitmap2, VidruneBitmap* bitmap3,
                  VidruneBitmap* bitmap4, VidruneBitmap* bitmap5, VidruneBitmap* bitmap6,
                  const char* folder)
{
    // Keeps the parameter order, bitmap1 at index 0. The array itself lasts only for this call.
    VidruneBitmap* const bitmaps[6] = {bitmap1, bitmap2, bitmap3, bitmap4, bitmap5, bitmap6};
    CVidruneEngine::Instance().Init(bitmaps, folder);
}

void Vidrune_term() { CVidruneEngine::Instance().Term(); }

void Vidrune_init_decoder() { CVidruneEngine::Instance().InitDecoder(); }

void Vidrune_term_decoder() { CVidruneEngine::Instance().TermDecoder(); }

CYMediaDecoder* Vidrune_create_decoder(void* callerValue)
{
    return CVidruneEngine::Instance().CreateDecoder(callerValue);
}

void Vidrune_destroy_decoder(CYMediaDecoder* handle)
{
    CVidruneEngine::Instance().DestroyDecoder(handle);
}

namespace {

// The handle and outputs of a decode or drain call: VIDRUNE_OK with the
// outputs gathered, or the call's answer when one is null.
int CheckPictureCall(const CYMediaDecoder* handle, uint8_t** outY, int* outYStride,
                     uint8_t** outV, int* outVStride, uint8_t** outU, int* outUStride,
                     int* outWidth, int* outHeight, int* outReserved, DecodedPlanesOut* out)
{
    // Tested first, so a call with both a null handle and a null output answers
    // VIDRUNE_ERR_NO_HANDLE.
    if (!handle)
        return VIDRUNE_ERR_NO_HANDLE;
    // All nine outputs are required, even outReserved. A refused call writes none of them, so the
    // caller's variables keep their old values.
    if (!outY || !outYStride || !outV || !outVStride || !outU || !outUStride || !outWidth ||
        !outHeight || !outReserved)
        return VIDRUNE_ERR_BAD_ARGUMENT;
    *out = {outY, outYStride, outV, outVStride, outU, outUStride, outWidth, outHeight, outReserved};
    return VIDRUNE_OK;
}

}  // namespace

// The V plane comes before the U plane in the parameters. Their types are the same, so a swapped
// pair compiles and exchanges the two colour planes. The parameters without names are accepted and
// ignored, mask boxes included.
int Vidrune_decode_video(CYMediaDecoder* handle, const uint8_t* payload, int length, int width,
                         int height, int frameKind, int /*unused1*/, uint32_t codecFlag,
                         int /*unused2*/, int /*option*/, int /*maskBoxCount*/,
                         const void* /*maskBoxes*/, uint8_t** outY, int* outYStride,
                         uint8_t** outV, int* outVStride, uint8_t** outU, int* outUStride,
                         int* outWidth, int* outHeight, int* outReserved,
                         uint32_t presentationTime, uint32_t decodeTime, int hardwareWanted,
                         int forceSoftware)
{
    DecodedPlanesOut out{};
    // Any non-zero answer ends the call, which relies on VIDRUNE_OK being 0.
    if (const int refused = CheckPictureCall(handle, outY, outYStride, outV, outVStride, outU,
                                             outUStride, outWidth, outHeight, outReserved, &out))
        return refused;
    // Only the handle and the output pointers have been checked by now; payload, length and sizes
    // reach Decode as the caller gave them.
    return handle->Decode(payload, length, width, height, frameKind, codecFlag, out,
                          presentationTime, decodeTime, hardwareWanted, forceSoftware);
}

// Has the same output order and the same refusals as Vidrune_decode_video, but takes no input
// frame.
int Vidrune_drain_video(CYMediaDecoder* handle, uint8_t** outY, int* outYStride, uint8_t** outV,
                        int* outVStride, uint8_t** outU, int* outUStride, int* outWidth,
                        int* outHeight, int* outReserved)
{
    DecodedPlanesOut out{};
    if (const int refused = CheckPictureCall(handle, outY, outYStride, outV, outVStride, outU,
                                             outUStride, outWidth, outHeight, outReserved, &out))
        return refused;
    return handle->Drain(out);
}

void Vidrune_get_timestamps(CYMediaDecoder* handle, uint32_t* presentationTime,
                            uint32_t* decodeTime)
{
    // With a null handle nothing is written and nothing is reported, so callers should set both
    // times beforehand.
    if (handle)
        handle->GetTimestamps(presentationTime, decodeTime);
}
