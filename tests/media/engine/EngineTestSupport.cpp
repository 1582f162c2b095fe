/*
 * Wraps the facade's decode and drain calls so that a test gets one value back instead of ten
 * output arguments. Both wrappers hand their outputs to TakePicture, which packs the planes and
 * frees them, so no caller ever owns a plane.
 */
#include "EngineTestSupport.h"

namespace {

// Takes the planes a decode or drain call handed out into a packed picture
// and frees them.
DecodeOutcome TakePicture(int result, uint8_t* y, int sy, uint8_t* v, int sv, uint8_t* u, int su,
                          int w, int h, int reserved)
{
    DecodeOutcome out;
    out.result = result;
    // On any other result the planes are left alone and the outcome keeps an empty picture and
    // zero strides.
    if (out.result == 0) {
        EXPECT_EQ(reserved, 0);
        // The facade's order is Y, V, U, while PackPlanes takes Y, U, V, hence the swap.
        out.picture = PackPlanes(w, h, y, sy, u, su, v, sv);
        out.strideY = sy;
        out.strideV = sv;
        out.strideU = su;
        delete[] y;
        delete[] v;
        delete[] u;
    }
    return out;
}

}  // namespace

DecodeOutcome DecodeThroughFacade(CYMediaDecoder* decoder, const uint8_t* data, int length,
                                  const DecodeCall& call)
{
    uint8_t *y = nullptr, *v = nullptr, *u = nullptr;
    // Starts at -1 so that the check for 0 in TakePicture proves the call wrote it.
    int sy = 0, sv = 0, su = 0, w = 0, h = 0, reserved = -1;
    const int result = Vidrune_decode_video(
        decoder, data, length, call.width, call.height, call.frameKind, 1, call.codecFlag, 0, 0,
        0, nullptr, &y, &sy, &v, &sv, &u, &su, &w, &h, &reserved, call.seconds,
        call.milliseconds, call.hardwareWanted, call.forceSoftware);
    return TakePicture(result, y, sy, v, sv, u, su, w, h, reserved);
}

DecodeOutcome DrainThroughFacade(CYMediaDecoder* decoder)
{
    uint8_t *y = nullptr, *v = nullptr, *u = nullptr;
    int sy = 0, sv = 0, su = 0, w = 0, h = 0, reserved = -1;
    const int result = Vidrune_drain_video(decoder, &y, &sy, &v, &sv, &u, &su, &w, &h, &reserved);
    return TakePicture(result, y, sy, v, sv, u, su, w, h, reserved);
}
