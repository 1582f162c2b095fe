// A picture one thread writes and the GUI thread paints: a window's last
// frame behind one mutex, so a paint never meets a half-written one. State
// that must change together with the picture (its memory, the window's size)
// is kept by the owner and touched only inside Change and Read, under the
// same lock. The changed callback runs on the writing thread after the lock is
// released and must only post to the GUI thread. Thread-safe.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <mutex>

class CGuardedImage {
public:
    void SetOnChanged(std::function<void()> onChanged);

    // Runs change under the lock. When it answers true the picture counts as
    // changed: the count rises and the changed callback runs once the lock is
    // released. Answers what change answered.
    bool Change(const std::function<bool(QImage&)>& change);
    // Runs read under the lock, without copying the picture.
    void Read(const std::function<void(const QImage&)>& read) const;

    QImage Copy() const;
    uint64_t ChangeCount() const;

private:
    mutable std::mutex m_mutex;
    QImage m_image;
    uint64_t m_changes = 0;
    std::function<void()> m_onChanged;
};
