// The port facade's picture functions, in an object file of their own so a
// sound-only fake of the port functions can still be linked in their place.
#include "media/engine/CMedia.h"
#include "media/engine/Vidrune.h"

// The result tells only whether there was a port: 1 once Draw has been called, 0 for a null
// handle. It does not say that a picture appeared.
int Vidrune_draw_image(CMedia* handle, const uint8_t* bytes, int count, int width, int height)
{
    if (!handle)
        return 0;
    handle->Draw(bytes, count, width, height);
    return 1;
}

void Vidrune_redraw_image(CMedia* handle)
{
    if (handle)
        handle->ShowLastVideo();
}

// The handle is tested before the bitmap, so when both are null the caller gets
// VIDRUNE_ERR_NO_HANDLE.
int Vidrune_draw_image_region(CMedia* handle, VidruneBitmap bitmap, int anchor, int x, int y,
                              int width, int height, int sourceX, int sourceY, int sourceWidth,
                              int sourceHeight, uint32_t fillColour)
{
    if (!handle)
        return VIDRUNE_ERR_NO_HANDLE;
    if (!bitmap)
        return VIDRUNE_ERR_BAD_ARGUMENT;
    // The source rectangle goes on as edges, not as origin and size: sourceX 10 with sourceWidth
    // 100 becomes 10 and 110. The destination keeps its width and height.
    return handle->DrawImageRegion(bitmap, anchor, x, y, width, height, sourceX, sourceY,
                                   sourceX + sourceWidth, sourceY + sourceHeight, fillColour);
}

OsdRectItem* Vidrune_add_osd_rect(CMedia* handle, int x, int y, int width, int height,
                                  uint32_t colour, int penWidth, int enabled)
{
    // Passes a null id, the one difference from the call an update makes.
    return handle ? handle->SetOsdRect(nullptr, x, y, width, height, colour, penWidth, enabled)
                  : nullptr;
}

OsdRectItem* Vidrune_update_osd_rect(CMedia* handle, OsdRectItem* id, int x, int y, int width,
                                     int height, uint32_t colour, int penWidth, int enabled)
{
    // A null id has to stop here, because passed on it would make the same call as
    // Vidrune_add_osd_rect.
    if (!handle || !id)
        return nullptr;
    return handle->SetOsdRect(id, x, y, width, height, colour, penWidth, enabled);
}

void Vidrune_set_dest_rect(CMedia* handle, int left, int top, int right, int bottom)
{
    if (handle)
        handle->SetDestRect(left, top, right, bottom);
}
