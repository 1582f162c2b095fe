// Plain types of the media engine's facade: its result codes, the index that
// ports and decoders receive, and the plane set the converters take.
#pragma once

#include <cstdint>

// Results of the engine's functions; 0 is success.
enum VidruneError : int32_t {
    VIDRUNE_OK = 0,
    VIDRUNE_ERR_BAD_ARGUMENT = 2,
    VIDRUNE_ERR_NO_HANDLE = 3,
    VIDRUNE_ERR_BAD_SIZE = 4,
    VIDRUNE_ERR_HW_CANNOT_CREATE = 4099,
    VIDRUNE_ERR_NO_VIDEO_DECODER = 8192,
    VIDRUNE_ERR_NO_RENDERER = 8193,
    VIDRUNE_ERR_DDRAW_START = 8195,
    VIDRUNE_ERR_PORT_NO_RENDERER = 8196,
    VIDRUNE_ERR_DECODE_REJECTED = 8197,
    VIDRUNE_ERR_NO_PICTURE_DATA = 8198,
    VIDRUNE_ERR_DRAW_FAILED = 8199,
    VIDRUNE_ERR_EMPTY_DEST_RECT = 8200,
    VIDRUNE_ERR_NO_PICTURE_BUFFER = 8201,
    VIDRUNE_ERR_SURFACE = 8203,
    VIDRUNE_ERR_SURFACE_TOO_SMALL = 8205,
    VIDRUNE_ERR_SURFACES_RESTORED = 8208,
    VIDRUNE_ERR_NO_PICTURE_YET = 8209,
    VIDRUNE_ERR_NO_AUDIO_DECODER = 12288,
    VIDRUNE_ERR_NO_SOUND_RENDERER = 12289,
    VIDRUNE_ERR_DSOUND_START = 12290,
    VIDRUNE_ERR_SOUND_NOT_READY = 12291,
    VIDRUNE_ERR_AUDIO_NO_MEMORY = 12292,
    VIDRUNE_ERR_AUDIO_DECODE = 12293,
    VIDRUNE_ERR_NO_AUDIO_DATA = 12294,
    VIDRUNE_ERR_AUDIO_QUEUE = 12295,
    VIDRUNE_ERR_AUDIO_MODE = 12296,
    VIDRUNE_ERR_SOUND_NOT_RUNNING = 12297,
};

// Index of a port or decoder: 1 for the first, capped at 90.
using PortIndex = int32_t;

// A planar picture as the converters take it, planes in the engine's order
// Y, V, U; strides in bytes.
struct YuvPlanes {
    uint8_t* pY;
    uint8_t* pV;
    uint8_t* pU;
    int32_t strideY;
    int32_t strideV;
    int32_t strideU;
};
