// What the camera list asks of the viewer controller: the tiles' channels,
// tile selection, showing a channel, the play speed, and the file-drop hook.
// GUI thread only. CCameraListViewerAdapter forwards to the controller;
// tests record the calls.
#pragma once

#include <cstdint>
#include <string>

class ICameraListViewer {
public:
    virtual ~ICameraListViewer() = default;

    // The channel id tile 0-15 shows, or -1.
    virtual int32_t GetTileChannel(int32_t tile) const = 0;
    virtual void SelectTile(int32_t tile, int32_t update) = 0;
    virtual void ShowChannelGroup(int32_t tile) = 0;
    // Puts the channel into a free tile from the given second (0: now).
    virtual void ShowChannel(int32_t channelId, uint32_t second) = 0;
    // The signed play speed (the speed field's low byte).
    virtual int32_t GetSpeed() const = 0;
    // The path of the last file dropped on the list (UTF-8).
    virtual void DropFile(const std::string& path) = 0;
};
