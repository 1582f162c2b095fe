/*
 * Frees a picture copy, whose planes must come from new[] or be null.
 */
#include "playback/VideoPicture.h"

void VideoPictureDeleter::operator()(VideoPicture* picture) const
{
    if (!picture)
        return;
    for (uint8_t* plane : picture->planes)
        delete[] plane;
    delete picture;
}
