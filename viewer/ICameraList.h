// What the viewer controller needs from the camera list: its entries, their
// shown marks, the selection, the GPS panel's flag and track.
// Called on the user-interface thread, except ParseGpsSentence, which the
// scheduler thread calls: the list queues the sentence under its own lock.
#pragma once

#include <cstdint>
#include <string>

#include "backup/TimeZoneInformation.h"

class ICameraList {
public:
    virtual ~ICameraList() = default;

    virtual void SetGpsAvailable(int32_t available) = 0;
    // title in UTF-8.
    virtual void AddCamera(const std::string& title, int32_t channelId) = 0;
    virtual void MarkChannelShown(int32_t channelId) = 0;
    virtual void MarkChannelHidden(int32_t channelId) = 0;
    // -1 selects no entry.
    virtual void SelectChannel(int32_t channelId) = 0;
    virtual void ClearPolyline() = 0;
    // Any thread.
    virtual void ParseGpsSentence(uint32_t second, const TIME_ZONE_INFORMATION& zone,
                                  std::string format, std::string content) = 0;
};
