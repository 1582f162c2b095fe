// The tile window as the render workers see it, letting a test note each
// picture handed to it and wait for the next one.
#pragma once

#include "ui/tiles/CDisplay.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class CNotedTiles : public CDisplay {
public:
    CNotedTiles() : CDisplay(nullptr) {}

    int32_t RenderFrame(const VideoPicture& picture) override
    {
        const int32_t result = CDisplay::RenderFrame(picture);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Note(picture, result);
        }
        m_changed.notify_all();
        return result;
    }

    // Returns on the next picture, or after at most the wait.
    void AwaitPicture(std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, wait);
    }

protected:
    // Called under m_mutex with what the tile window answered.
    virtual void Note(const VideoPicture& picture, int32_t result) = 0;

    std::mutex m_mutex;

private:
    std::condition_variable m_changed;
};
