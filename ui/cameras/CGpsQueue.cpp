/*
 * Parses each sentence into a local record before taking the lock, then passes it on through a
 * single slot that Push overwrites and TakeNewest empties.
 */
#include "ui/cameras/CGpsQueue.h"

#include "platform/core/CAutoLock.h"

void CGpsQueue::ParseGpsSentence(uint32_t second, const TIME_ZONE_INFORMATION& zone,
                                 const std::string& /*format*/, const std::string& content)
{
    GpsRecord record;
    if (ParseGpsRecord(second, zone, content, &record))
        Push(record);
}

void CGpsQueue::Push(const GpsRecord& record)
{
    CAutoLock lock(m_gpsLock);
    m_newest = record;
    m_hasRecord = true;
}

// On false the caller's record is left untouched.
bool CGpsQueue::TakeNewest(GpsRecord* record)
{
    CAutoLock lock(m_gpsLock);
    if (!m_hasRecord)
        return false;
    *record = m_newest;
    // Clearing the flag is enough: m_newest keeps its old value, unread until the next Push.
    m_hasRecord = false;
    return true;
}
