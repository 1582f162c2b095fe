// What the viewer controller needs from the main dialog: the CD and split
// settings, the dewarp toolbar, the aspect button, the digital-zoom panel,
// the watermark and sound buttons, its window and a close request.
// Called on the user-interface thread, except SetDewarpView and
// PushZoomPicture, which render workers call on their threads: an
// implementation posts SetDewarpView to the user-interface thread and copies
// the picture under the zoom panel's lock, and neither ever blocks.
#pragma once

#include <cstdint>

struct VideoPicture;

class IMainDialog {
public:
    virtual ~IMainDialog() = default;

    // The window that owns the controller's dialogs and the engine port's.
    virtual void* GetWindow() const = 0;
    // 1 when the program runs from a CD-ROM drive (one tile only).
    virtual int32_t IsCdDrive() const = 0;
    // Large pictures in a set of more than four channels: no layout above four tiles.
    virtual void RestrictToQuadSplit() = 0;
    // Split mode 1, 4, 6, 9, 12 or 16 (the split buttons).
    virtual void SetSplitMode(int32_t tiles) = 0;
    // The Digital Zoom button (only the plain and panorama dewarp views zoom).
    virtual void EnableZoomButton(int32_t enable) = 0;
    // Posts the window's close (the end of loading when no pass phrase was given).
    virtual void RequestClose() = 0;

    virtual void SetDewarpLens(int32_t lens) = 0;
    virtual void SetDewarpMount(int32_t mount) = 0;
    // Any thread.
    virtual void SetDewarpView(int32_t view) = 0;
    // The aspect button: keep-aspect flag and whether the button is enabled.
    virtual void SetRatioMode(int32_t keepAspect, int32_t enabled) = 0;

    virtual int32_t IsZoomPanelEnabled() const = 0;
    virtual void EnableZoomPanel(int32_t enable) = 0;
    // The picture belongs to the caller; the panel copies what it keeps.
    virtual void DrawZoomPicture(const VideoPicture* picture) = 0;
    virtual void SetZoomRect(double x, double y, double width, double height, int32_t percent) = 0;
    // Any thread.
    virtual void PushZoomPicture(const VideoPicture& picture, int32_t viewChanged) = 0;

    // Unchecks the watermark button when it is checked (which clears the
    // controller's watermark-check flag).
    virtual void ResetWatermarkButton() = 0;
    virtual void ShowForgedWatermark() = 0;
    virtual void EnableSoundControls(int32_t enable) = 0;
};
