/*
 * Publishes a scan's state from the loading thread and matches cancel requests to it by scan
 * number.
 */
#include "backup/CLoadProgress.h"

void CLoadProgress::BeginScan(int64_t totalBytes, const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(m_pathLock);
        m_scanPath = path;
    }
    m_scanDone = 0;
    m_scanTotal = totalBytes;
    ++m_scanNumber;
    // Set last, so a reader that sees it true finds the path and total already stored.
    m_scanning = true;
}

void CLoadProgress::ScanAdvanced(int64_t bytesDone)
{
    m_scanDone = bytesDone;
    if (onScanStep)
        onScanStep(*this);
}

void CLoadProgress::EndScan()
{
    m_scanning = false;
}

bool CLoadProgress::ScanCancelled() const
{
    // Both numbers start at 0, which must not read as cancelled.
    const uint64_t number = m_scanNumber.load();
    return number != 0 && m_cancelled.load() == number;
}

std::string CLoadProgress::GetScanPath() const
{
    std::lock_guard<std::mutex> lock(m_pathLock);
    return m_scanPath;
}
