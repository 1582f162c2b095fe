/* The Warplens library's plain-function interface: one handle per tile that
 * shows a fisheye channel, made by FISHEYE_init and released by FISHEYE_term.
 * The library locks nothing: the caller serialises the calls on one handle;
 * different handles may be used from different threads at the same time.
 * Pixels cross as 32 bits each (blue, green, red, alpha), rows without padding. */
#pragma once

#include "dewarp/WarplensExport.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* FISHEYE_HANDLE;

enum eCameraType {
    CAMERA_TYPE_LARGE_SENSOR = 1, /* own engine, 2560 x 2048 sensor */
    CAMERA_TYPE_OWN_ENGINE = 2,
    CAMERA_TYPE_PANOMORPH_D4SST = 4,
    CAMERA_TYPE_PANOMORPH_D9SSV = 5,
    CAMERA_TYPE_PANOMORPH_E3VVV = 6,
    CAMERA_TYPE_PANOMORPH_E5VVT = 7,
    CAMERA_TYPE_PANOMORPH_F6WWT = 8,
};

enum eMountType { MOUNT_WALL = 1, MOUNT_CEILING = 2, MOUNT_GROUND = 3 };

enum eViewMode {
    VIEWMODE_OVERVIEW = 0,
    VIEWMODE_SINGLE_PANORAMA = 1,
    VIEWMODE_DOUBLE_PANORAMA = 2,
    VIEWMODE_QUAD = 3,
    VIEWMODE_SINGLE_RECT = 4,
    VIEWMODE_OVERVIEW_3RECT = 5,
    VIEWMODE_PANORAMA_2RECT = 6,
    VIEWMODE_EXTRA_7 = 7,
    VIEWMODE_EXTRA_8 = 8,
};

enum eMouseEvent { MOUSE_LEFT_DOWN = 0, MOUSE_LEFT_UP = 1, MOUSE_LEFT_DOUBLE = 2, MOUSE_MOVE = 3 };

#define PTZ_LIST_MAX 9

typedef struct tagPTZ_ENTRY {
    double pan;
    double tilt;
    double zoom;
} PTZ_ENTRY;

/* count valid entries (0..9); entry i belongs to sub-view i of the view. */
typedef struct tagPTZ_LIST {
    int32_t count;
    PTZ_ENTRY entries[PTZ_LIST_MAX];
} PTZ_LIST;

WARPLENS_API bool FISHEYE_IsResolution(int width, int height, int* sizeClass);
WARPLENS_API FISHEYE_HANDLE FISHEYE_init(int cameraType);
WARPLENS_API int FISHEYE_SetViewMode(FISHEYE_HANDLE handle, int mount, int view);
WARPLENS_API void FISHEYE_SetPosition(FISHEYE_HANDLE handle, const PTZ_LIST* list);
WARPLENS_API void FISHEYE_GetPosition(FISHEYE_HANDLE handle, PTZ_LIST* list);
WARPLENS_API void FISHEYE_MouseEvent(FISHEYE_HANDLE handle, int event, short x, short y, int left,
                                     int top, int right, int bottom);
WARPLENS_API bool FISHEYE_MouseWheel(FISHEYE_HANDLE handle, short steps, short x, short y, int left,
                                     int top, int right, int bottom);
WARPLENS_API void FISHEYE_GetOutputResolution(FISHEYE_HANDLE handle, int viewW, int viewH,
                                              int videoW, int videoH, int* inW, int* inH,
                                              int* outW, int* outH);
WARPLENS_API bool FISHEYE_Draw(FISHEYE_HANDLE handle, int viewW, int viewH, int inW, int inH,
                               void* in, int* outW, int* outH, void* out, int flag);
WARPLENS_API void FISHEYE_term(FISHEYE_HANDLE handle);

#ifdef __cplusplus
}
#endif
