// The read-ahead thread: passes over every stream, and the pause that waits
// for a pass under way.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PipelineTestBase.h"
#include "support/WaitFor.h"
#include "PlaybackSets.h"
#include "playback/CBufferManager.h"
#include "playback/CKavPlayData.h"
#include "playback/IKavPlayControl.h"
#include "platform/core/WinTime.h"

namespace {

class BufferManagerTest : public PipelineTest {
protected:
    void AddStreams(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_groups.push_back(MakeGroup(m_folder, {.framesPerFile = 100}, i + 1));
            m_streams.push_back(
                std::make_unique<CKavPlayData>(m_groups.back().get(), &m_viewer, i + 1, true));
            m_control.map[i + 1] = m_streams.back().get();
        }
    }

    CTempFolder m_folder;
    std::vector<std::unique_ptr<CFileGroup>> m_groups;
    std::vector<std::unique_ptr<CKavPlayData>> m_streams;
    CFakePlayControl m_control;
};

TEST_F(BufferManagerTest, APassFillsEveryStreamOnlyWhileActive)
{
    AddStreams(3);
    CBufferManager manager(&m_control);
    manager.Pass();
    EXPECT_EQ(m_streams[0]->GetRawCount(), 0);
    manager.SetActive(1);  // as the play command does
    manager.Pass();
    for (auto& s : m_streams)
        EXPECT_EQ(s->GetRawCount(), 60);
    manager.Pass();
    // Reading stops once more than 60 wait: the first call of the second pass adds ten.
    for (auto& s : m_streams)
        EXPECT_EQ(s->GetRawCount(), 70);
}

// Holds the first read-ahead pass at its start (inside the pass, under the
// manager's lock) until the test opens it.
class CHeldPassControl : public IKavPlayControl {
public:
    explicit CHeldPassControl(const StreamMap& streams) : m_streams(streams) {}
    const StreamMap& GetStreamMap() const override
    {
        if (!m_entered.exchange(true))
            m_held = !WaitFor([this] { return m_open.load(); });
        return m_streams;
    }
    bool Entered() const { return m_entered.load(); }
    bool HeldTooLong() const { return m_held.load(); }
    void Open() { m_open = true; }

private:
    const StreamMap& m_streams;
    mutable std::atomic<bool> m_entered{false};
    mutable std::atomic<bool> m_held{false};
    std::atomic<bool> m_open{false};
};

TEST_F(BufferManagerTest, PauseWaitsForThePassUnderWayAndHoldsOffTheNext)
{
    platform::SetClockSource(nullptr);  // real threads, real sleeps
    AddStreams(2);
    CHeldPassControl control(m_control.map);
    CBufferManager manager(&control);
    manager.Pause();
    ASSERT_TRUE(manager.Start());
    manager.Resume();
    ASSERT_TRUE(WaitFor([&] { return control.Entered(); })) << "a pass begins";
    // Opened only once the pause has begun (it clears the active flag before
    // it waits): the pause must wait for the whole pass.
    std::thread opener([&] {
        WaitFor([&] { return manager.IsActive() == 0; });
        control.Open();
    });
    manager.Pause();
    opener.join();
    EXPECT_FALSE(control.HeldTooLong());
    const int32_t a = m_streams[0]->GetRawCount(), b = m_streams[1]->GetRawCount();
    EXPECT_EQ(a, 60) << "the pass under way ended before the pause returned";
    EXPECT_EQ(b, 60);
    // Woken while paused, the thread goes back to rest without reading.
    for (int wake = 0; wake < 2; ++wake) {
        const int64_t rests = manager.GetSleepCount();
        CBufferManager::NotifyRoom();
        ASSERT_TRUE(WaitFor([&] { return manager.GetSleepCount() > rests; }));
    }
    EXPECT_EQ(m_streams[0]->GetRawCount(), a);
    EXPECT_EQ(m_streams[1]->GetRawCount(), b);
    manager.Resume();
    ASSERT_TRUE(WaitFor([&] { return m_streams[1]->GetRawCount() == 70; })) << "reading goes on";
    manager.Stop(INFINITE);
}

}  // namespace
