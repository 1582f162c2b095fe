// What the viewer controller needs from the tile container: which group each
// tile shows, the selection and layout, the zoom rectangle, the display timer,
// the tile window and its flashing. All calls on the user-interface thread;
// the controller mirrors the tile answers that worker threads read.
#pragma once

#include <cstdint>

class CFileGroup;
class ITileDisplay;

class ITileContainer {
public:
    virtual ~ITileContainer() = default;

    // The tile window the render workers draw into.
    virtual ITileDisplay* GetTileDisplay() = 0;
    virtual void SetTileStream(CFileGroup* group, int32_t tile) = 0;
    // -1 when none.
    virtual int32_t GetSelectedTile() const = 0;
    virtual void SelectTile(int32_t tile, int32_t update) = 0;
    // The channel id a tile shows, -1 for none.
    virtual int32_t GetTileChannel(int32_t tile) const = 0;
    virtual int32_t HasTileStream(int32_t tile) const = 0;
    virtual int32_t IsTileVisible(int32_t tile) const = 0;
    // Layout id (0 one tile, 1 four, 16 six, 5 nine, 6 twelve, 8 sixteen).
    virtual int32_t GetLayout() const = 0;
    virtual void SetLayout(int32_t layoutId, int32_t update) = 0;
    // The one-tile layout showing that tile.
    virtual void ShowSingleTile(int32_t tile) = 0;
    // Brings the page that holds the tile into view.
    virtual void ShowTileGroup(int32_t tile) = 0;
    // The tile forgets its group.
    virtual void ClearTileStream(int32_t tile) = 0;
    // Snapshot and print of the selected tile.
    virtual void Capture() = 0;
    virtual void Print() = 0;
    // Picture levels, -100 to 100.
    virtual int32_t GetBrightness() const = 0;
    virtual void SetBrightness(int32_t value) = 0;
    virtual int32_t GetContrast() const = 0;
    virtual void SetContrast(int32_t value) = 0;
    // The selected tile's zoom rectangle; the outputs are left as they are
    // when no tile is selected.
    virtual void GetZoomRect(double* x, double* y, double* width, double* height,
                             int32_t* percent) const = 0;
    // The selected tile's zoom rectangle; nothing while no tile is selected.
    virtual void SetZoomRect(double x, double y, double width, double height, int32_t percent) = 0;
    // Every tile back to the whole picture, 100 %.
    virtual void ResetZoomRects() = 0;
    virtual void DestroyDisplay() = 0;
    virtual void StopDisplayTimer() = 0;
    virtual void StartDisplayTimer() = 0;
    virtual void FlashTile(int32_t tile) = 0;
};
