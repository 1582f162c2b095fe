/*
 * Keeps a list of texture and font descriptions and builds their Direct3D objects from them
 * whenever a device is there. Adding an entry without a device only records it; SetDevice later
 * walks both lists and creates what they describe. ReleaseDevice drops the objects but keeps the
 * descriptions, so indexes handed out earlier still hold for the next device. Public methods take
 * the same recursive lock, which lets ResetDevice call SetDevice while holding it.
 */
#include "display/CDX3DResourceManager.h"

#include "platform/d3d9/D3DXTexture.h"
#include "platform/d3d9/ID3DXFont.h"
#include "platform/d3d9/ID3DXSprite.h"
#include "platform/d3d9/IDirect3DTexture9.h"

#include <cstring>

namespace DX3DUTIL {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

HRESULT TextureFromBytes(IDirect3DDevice9* device, const void* bytes, uint32_t size, D3DCOLOR colorKey,
                         D3DXIMAGE_INFO* info, IDirect3DTexture9** texture)
{
    if (FAILED(D3DXGetImageInfoFromFileInMemory(bytes, size, info)))
        return E_FAIL;
    // The image's own width and height are passed because D3DX_DEFAULT there would round up to
    // powers of two: a 100 x 30 picture would become 128 x 32.
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes, size, info->Width, info->Height, D3DX_DEFAULT, 0,
                                               D3DFMT_FROM_FILE, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               colorKey, nullptr, nullptr, texture);
}

}  // namespace

CDX3DResourceManager::CDX3DResourceManager() = default;

CDX3DResourceManager::~CDX3DResourceManager()
{
    Guard guard(m_lock);
    for (auto& entry : m_textures)
        ReleaseTexture(*entry);
    for (auto& entry : m_fonts)
        SafeRelease(entry->font);
}

int CDX3DResourceManager::AddTexture(int32_t resourceId, const char* resourceType, HINSTANCE module,
                                     D3DCOLOR colorKey)
{
    Guard guard(m_lock);
    const std::string key = std::to_string(resourceId);
    // Only the id is compared: resource 130 has the key "130", and asking for it again with
    // another module, type or colour key still returns the first entry.
    for (size_t i = 0; i < m_textures.size(); ++i)
        if (m_textures[i]->key == key)
            return static_cast<int>(i);
    auto entry = std::make_unique<TextureEntry>();
    entry->module = module;
    entry->resourceId = resourceId;
    entry->key = key;
    entry->resourceType = resourceType ? resourceType : "";
    entry->colorKey = colorKey;
    // A failed creation is not reported. The entry is added and its index returned either way, so
    // callers must expect a null texture.
    if (m_device)
        CreateTexture(*entry);
    m_textures.push_back(std::move(entry));
    return static_cast<int>(m_textures.size() - 1);
}

// Unlike AddTexture this does not search for duplicates: two equal calls give two fonts and two
// indexes.
int CDX3DResourceManager::AddFont(const char* faceName, int32_t height, int32_t weight, int32_t italic)
{
    Guard guard(m_lock);
    auto entry = std::make_unique<FontEntry>();
    entry->faceName = faceName ? faceName : "";
    entry->height = height;
    entry->weight = weight;
    entry->italic = italic;
    if (m_device)
        CreateFont(*entry);
    m_fonts.push_back(std::move(entry));
    return static_cast<int>(m_fonts.size() - 1);
}

TextureEntry* CDX3DResourceManager::GetTexture(int index)
{
    Guard guard(m_lock);
    // The sign is tested before the cast, since -1 as size_t would be huge. The pointer survives
    // growth of the vector because the entry itself lives on the heap.
    return index >= 0 && static_cast<size_t>(index) < m_textures.size() ? m_textures[index].get() : nullptr;
}

FontEntry* CDX3DResourceManager::GetFont(int index)
{
    Guard guard(m_lock);
    return index >= 0 && static_cast<size_t>(index) < m_fonts.size() ? m_fonts[index].get() : nullptr;
}

int CDX3DResourceManager::TextureCount()
{
    Guard guard(m_lock);
    return static_cast<int>(m_textures.size());
}

int CDX3DResourceManager::FontCount()
{
    Guard guard(m_lock);
    return static_cast<int>(m_fonts.size());
}

void CDX3DResourceManager::SetDevice(IDirect3DDevice9* device, ID3DXSprite* sprite)
{
    Guard guard(m_lock);
    m_device = device;
    m_sprite = sprite;
    for (auto& entry : m_textures)
        CreateTexture(*entry);
    for (auto& entry : m_fonts)
        CreateFont(*entry);
}

void CDX3DResourceManager::ResetDevice(IDirect3DDevice9* device, ID3DXSprite* sprite)
{
    Guard guard(m_lock);
    for (auto& entry : m_fonts)
        if (entry->font)
            entry->font->OnResetDevice();
    // Replaces the stored pointers and builds every texture and font anew, releasing the former
    // objects first.
    SetDevice(device, sprite);
}

void CDX3DResourceManager::LoseDevice()
{
    Guard guard(m_lock);
    if (m_sprite)
        m_sprite->OnLostDevice();
    for (auto& entry : m_fonts)
        if (entry->font)
            entry->font->OnLostDevice();
}

void CDX3DResourceManager::ReleaseDevice()
{
    Guard guard(m_lock);
    // With m_device null, entries added from here on are only recorded until SetDevice supplies a
    // device.
    m_device = nullptr;
    m_sprite = nullptr;
    for (auto& entry : m_textures)
        ReleaseTexture(*entry);
    for (auto& entry : m_fonts)
        SafeRelease(entry->font);
}

IDirect3DDevice9* CDX3DResourceManager::GetDevice()
{
    Guard guard(m_lock);
    return m_device;
}

ID3DXSprite* CDX3DResourceManager::GetSprite()
{
    Guard guard(m_lock);
    return m_sprite;
}

void CDX3DResourceManager::ReleaseTexture(TextureEntry& entry)
{
    SafeRelease(entry.surface);
    SafeRelease(entry.texture);
}

bool CDX3DResourceManager::CreateTexture(TextureEntry& entry)
{
    // Released before the device check, so a call without a device leaves the entry empty.
    ReleaseTexture(entry);
    if (!m_device)
        return false;
    D3DXIMAGE_INFO info;
    HRESULT hr = E_FAIL;
    if (entry.fromFile) {
        if (SUCCEEDED(D3DXGetImageInfoFromFileA(entry.key.c_str(), &info)))
            hr = D3DXCreateTextureFromFileExA(m_device, entry.key.c_str(), info.Width, info.Height, D3DX_DEFAULT, 0,
                                              D3DFMT_FROM_FILE, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                              entry.colorKey, nullptr, nullptr, &entry.texture);
    } else if (entry.memory && entry.memorySize > 0) {
        hr = TextureFromBytes(m_device, entry.memory, entry.memorySize, entry.colorKey, &info, &entry.texture);
    } else {
        // Windows identifies its standard bitmap type by a number disguised as a pointer; the
        // string "BITMAP" would look for a custom type of that name.
        const char* type = entry.resourceType == "BITMAP" ? RT_BITMAP : entry.resourceType.c_str();
        HRSRC found = FindResourceA(entry.module, static_cast<uint32_t>(entry.resourceId), type);
        if (!found)
            return false;
        HGLOBAL loaded = LoadResource(entry.module, found);
        const void* bytes = LockResource(loaded);
        // If the resource cannot be locked, hr keeps its initial E_FAIL and the check below
        // returns false.
        if (bytes)
            hr = TextureFromBytes(m_device, bytes, SizeofResource(entry.module, found), entry.colorKey, &info,
                                  &entry.texture);
        FreeResource(loaded);
    }
    if (FAILED(hr) || !entry.texture)
        return false;
    // The surface holds its own reference, so ReleaseTexture gives back both. Without a surface
    // the texture is dropped too: an entry has both or neither.
    if (FAILED(entry.texture->GetSurfaceLevel(0, &entry.surface))) {
        SafeRelease(entry.texture);
        return false;
    }
    // Set only on success; after a failed re-creation the entry still shows its earlier size.
    entry.width = static_cast<int32_t>(info.Width);
    entry.height = static_cast<int32_t>(info.Height);
    return true;
}

void CDX3DResourceManager::CreateFont(FontEntry& entry)
{
    SafeRelease(entry.font);
    if (!m_device)
        return;
    // Default character set, precision, quality, pitch and family.
    D3DXCreateFontA(m_device, entry.height, 0, static_cast<uint32_t>(entry.weight), 1, entry.italic, 1, 0, 0, 0,
                    entry.faceName.c_str(), &entry.font);
}

}  // namespace DX3DUTIL
