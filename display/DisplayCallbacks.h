// The callbacks through which the tile renderer tells the display's user
// about its device (created, destroyed, lost, reset) and lets it draw the OSD
// layer, with the context handed to the OSD callback. They run on the
// renderer's thread or on the window thread; see CD3DRender2.
#pragma once

#include "platform/d3d9/D3D9Types.h"

class IDirect3DDevice9;
class IDirect3DSurface9;
class ID3DXSprite;

struct OsdDrawContext {
    IDirect3DDevice9* device = nullptr;
    ID3DXSprite* sprite = nullptr;
    IDirect3DSurface9* surface = nullptr;  // the OSD layer, current render target
    int32_t tile = -1;                     // always the whole layer
    const RECT* rect = nullptr;            // the client rectangle
    void* user = nullptr;
};

using DeviceCreatedCallback = HRESULT (*)(IDirect3DDevice9* device, ID3DXSprite* sprite,
                                          const D3DSURFACE_DESC* description, void* user);
using DeviceResetCallback = DeviceCreatedCallback;
using DeviceEventCallback = void (*)(void* user);
using OsdDrawCallback = void (*)(const OsdDrawContext* context);
