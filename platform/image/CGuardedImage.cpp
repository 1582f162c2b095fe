/*
 * Runs the callers' functions on the picture under one mutex, and calls back after a change once
 * that mutex is free.
 */
#include "platform/image/CGuardedImage.h"

void CGuardedImage::SetOnChanged(std::function<void()> onChanged)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onChanged = std::move(onChanged);
}

bool CGuardedImage::Change(const std::function<bool(QImage&)>& change)
{
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!change(m_image))
            return false;
        ++m_changes;
        // Copied under the lock, so SetOnChanged may replace the callback while this one runs.
        notify = m_onChanged;
    }
    if (notify)
        notify();
    return true;
}

void CGuardedImage::Read(const std::function<void(const QImage&)>& read) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    read(m_image);
}

QImage CGuardedImage::Copy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // copy() duplicates the pixels, so the result does not depend on memory the picture may
    // borrow.
    return m_image.copy();
}

uint64_t CGuardedImage::ChangeCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_changes;
}
