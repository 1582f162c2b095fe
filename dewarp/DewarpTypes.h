// The plain types of the dewarp engine's interface: pictures, pan/tilt/zoom
// records, views, camera positions and result codes. Shared by the exported
// class CDewarping and the engine behind it; plain data, no threads.
#pragma once

#include <cstdint>

// A picture handed to the engine: rows of width * bytesPerPixel bytes, top to
// bottom, no padding. The engine never owns the bytes.
struct tagBuffer {
    unsigned char* data;
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;
    int32_t extra;  // carried along, never read
};

// Pan and tilt are fractions (pan 0..1 is one turn), zoom a factor. The two
// int32 values are kept with presets and handed back, never used.
struct tagPTZ_VALUE {
    double pan;
    double tilt;
    double zoom;
    int32_t value1;
    int32_t value2;
};

enum eView : int32_t {
    VIEW_OVERVIEW = 0,
    VIEW_SINGLE_PANORAMA = 1,
    VIEW_DOUBLE_PANORAMA = 2,
    VIEW_QUAD = 3,
    VIEW_SINGLE_RECT = 4,
    VIEW_OVERVIEW_3RECT = 5,
    VIEW_PANORAMA_2RECT = 6,
    VIEW_OVERVIEW_8RECT = 7,
    VIEW_PANORAMA_3RECT = 8,
};

enum ePosition : int32_t {
    POSITION_CEILING = 0,
    POSITION_GROUND = 1,
    POSITION_WALL = 2,
};

enum eLensType : int32_t {
    LENS_TYPE_DEFAULT = 0,
};

enum eDewarpError : int32_t {
    DEWARP_SUCCESS = 1,
    DEWARP_NULL_POINTER = 100,
    DEWARP_INVALID_INPUT = 1001,
    DEWARP_INVALID_COLOR_FORMAT = 1002,
    DEWARP_INVALID_PARAMETER_TYPE = 1003,
    DEWARP_INVALID_IMAGE_RANGE = 1004,
    DEWARP_INVALID_CAMERA_POSITION = 1005,
    DEWARP_INVALID_VIEW_TYPE = 1006,
    DEWARP_INVALID_DISPLAY_INDEX = 1007,
    DEWARP_FILE_READ_FAIL = 10001,
    DEWARP_FILE_WRITE_FAIL = 10002,
};
