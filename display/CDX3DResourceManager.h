// DX3DUTIL::CDX3DResourceManager: the textures and fonts the tile window's OSD
// panels draw with, by fixed index, and the device and sprite they are made
// on. Owns the entries and their Direct3D objects; the device and sprite are
// the renderer's (not owned). Follows the device through creation, loss,
// reset and destruction, re-creating every object on the new device.
//
// Threads: the device callbacks (renderer thread or GUI thread), the OSD pass
// (renderer thread) and registration (GUI thread). One re-entrant lock guards
// the lists and the device; the OSD pass holds it (Lock/Unlock) around all
// panels. Entries are never removed, so an entry pointer stays valid.
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/resource/WinResource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IDirect3DDevice9;
class IDirect3DSurface9;
class IDirect3DTexture9;
class ID3DXFont;
class ID3DXSprite;

namespace DX3DUTIL {

struct FontEntry {
    std::string faceName;
    int32_t height = 0;  // negative: character height in pixels
    int32_t weight = 0;
    int32_t italic = 0;
    ID3DXFont* font = nullptr;
};

struct TextureEntry {
    int32_t fromFile = 0;
    HINSTANCE module = nullptr;
    int32_t resourceId = 0;
    std::string key;  // the id in decimal
    std::string resourceType;
    const void* memory = nullptr;
    uint32_t memorySize = 0;
    int32_t width = 0;
    int32_t height = 0;
    D3DCOLOR colorKey = 0;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
};

class CDX3DResourceManager {
public:
    CDX3DResourceManager();
    virtual ~CDX3DResourceManager();
    CDX3DResourceManager(const CDX3DResourceManager&) = delete;
    CDX3DResourceManager& operator=(const CDX3DResourceManager&) = delete;

    // An entry with the same key answers its index and changes nothing.
    int AddTexture(int32_t resourceId, const char* resourceType, HINSTANCE module, D3DCOLOR colorKey);
    int AddFont(const char* faceName, int32_t height, int32_t weight, int32_t italic);
    // Null outside the lists.
    TextureEntry* GetTexture(int index);
    FontEntry* GetFont(int index);
    int TextureCount();
    int FontCount();

    void SetDevice(IDirect3DDevice9* device, ID3DXSprite* sprite);
    void ResetDevice(IDirect3DDevice9* device, ID3DXSprite* sprite);
    void LoseDevice();
    void ReleaseDevice();
    IDirect3DDevice9* GetDevice();
    ID3DXSprite* GetSprite();

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

private:
    bool CreateTexture(TextureEntry& entry);
    void CreateFont(FontEntry& entry);
    static void ReleaseTexture(TextureEntry& entry);

    ID3DXSprite* m_sprite = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    std::vector<std::unique_ptr<FontEntry>> m_fonts;
    std::vector<std::unique_ptr<TextureEntry>> m_textures;
    std::recursive_mutex m_lock;
};

}  // namespace DX3DUTIL
