// Helpers shared by the engine's tests: an engine started on the system
// FFmpeg for the duration of a test, and one decode call through the facade
// with its planes taken back into a packed picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "TestStreams.h"
#include "media/engine/Vidrune.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SilenceFfmpegLogs();
        Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
        Vidrune_init_decoder();
    }
    void TearDown() override
    {
        Vidrune_term_decoder();
        Vidrune_term();
    }
};

struct DecodeCall {
    uint32_t codecFlag = 64;
    int width = 0;
    int height = 0;
    int frameKind = 0;
    uint32_t seconds = 0;
    uint32_t milliseconds = 0;
    int hardwareWanted = 0;
    int forceSoftware = 0;
};

struct DecodeOutcome {
    int result = -1;
    PlanarPicture picture;
    int strideY = 0, strideV = 0, strideU = 0;
};

// Decodes one payload; on success the planes are copied out and freed.
DecodeOutcome DecodeThroughFacade(CYMediaDecoder* decoder, const uint8_t* data, int length,
                                  const DecodeCall& call);
// One picture the decoder still holds back, taken as DecodeThroughFacade does.
DecodeOutcome DrainThroughFacade(CYMediaDecoder* decoder);
