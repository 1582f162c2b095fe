#include "EngineTestSupport.h"

DecodeOutcome DecodeThroughFacade(CYMediaDecoder* decoder, const uint8_t* data, int length,
                                  const DecodeCall& call)
{
    DecodeOutcome out;
    uint8_t *y = nullptr, *v = nullptr, *u = nullptr;
    int sy = 0, sv = 0, su = 0, w = 0, h = 0, reserved = -1;
    out.result = Vidrune_decode_video(decoder, data, length, call.width, call.height,
                                      call.frameKind, 1, call.codecFlag, 0, 0, 0, nullptr, &y,
                                      &sy, &v, &sv, &u, &su, &w, &h, &reserved, call.seconds,
                                      call.milliseconds, call.hardwareWanted, call.forceSoftware);
    if (out.result == 0) {
        EXPECT_EQ(reserved, 0);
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
