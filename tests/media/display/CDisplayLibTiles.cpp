/*
 * Hands tile calls to the CDisplayLib given at construction, which must outlive this object
 * because only a raw pointer is kept.
 */
#include "CDisplayLibTiles.h"

#include "media/display/CDisplayLib.h"

int32_t CDisplayLibTiles::GetTileFrameTime(int32_t tile) { return m_display->GetTileFrameTime(tile); }

void CDisplayLibTiles::GetTileZoomRect(int32_t, VideoPicture*) {}

void CDisplayLibTiles::SetTileText(int32_t tile, const char*) { m_display->InvalidateOsd(tile); }

TileRect CDisplayLibTiles::GetTileRect(int32_t tile)
{
    // Zeroed first, so the result is defined even if the display leaves it untouched.
    RECT r{};
    m_display->GetTileRect(tile, &r);
    return {r.left, r.top, r.right, r.bottom};
}

void CDisplayLibTiles::ClearTile(int32_t tile) { m_display->ClearTile(tile); }

void CDisplayLibTiles::ResetTileFrameTime(int32_t tile) { m_display->ResetTileFrameTime(tile); }

void CDisplayLibTiles::SetKeepAspect(int32_t tile, int32_t on) { m_display->SetKeepAspect(tile, on); }

// The leading :: selects the global function; the bare name would find this member.
int32_t CDisplayLibTiles::RenderFrame(const VideoPicture& picture) { return ::RenderFrame(&picture, m_display); }
