// The camera list's GPS queue: sentences parsed on the play control's
// scheduler thread, taken by the list's timer on the user-interface thread.
// The timer only ever shows the newest record, so the queue keeps just that
// one: a hidden GPS tab in fast play would otherwise pile up records without
// bound. m_gpsLock guards the record and its flag, held only to copy; no Qt.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/CLock.h"
#include "ui/cameras/GpsRecord.h"

class CGpsQueue {
public:
    // Scheduler thread: parses the content text and keeps the record as the
    // newest; a sentence that does not parse leaves the queue as it was. The
    // format text is not read.
    void ParseGpsSentence(uint32_t second, const TIME_ZONE_INFORMATION& zone,
                          const std::string& format, const std::string& content);
    void Push(const GpsRecord& record);
    // Takes the newest record out; false when none arrived since the last take.
    bool TakeNewest(GpsRecord* record);

private:
    CLock m_gpsLock;
    bool m_hasRecord = false;
    GpsRecord m_newest;
};
