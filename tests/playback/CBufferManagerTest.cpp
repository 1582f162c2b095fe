// The read-ahead thread: passes over every stream, and the pause that waits
// for a pass under way.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PipelineTestBase.h"
#include "PlaybackSets.h"
#include "playback/CBufferManager.h"
#include "playback/CKavPlayData.h"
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

TEST_F(BufferManagerTest, PauseWaitsForThePassUnderWayAndHoldsOffTheNext)
{
    platform::SetClockSource(nullptr);  // real threads, real sleeps
    AddStreams(2);
    CBufferManager manager(&m_control);
    manager.Pause();
    ASSERT_TRUE(manager.Start());
    manager.Resume();
    while (m_streams[1]->GetRawCount() == 0)
        std::this_thread::yield();
    manager.Pause();
    const int32_t a = m_streams[0]->GetRawCount(), b = m_streams[1]->GetRawCount();
    // Passes are whole: both streams got the same share.
    EXPECT_TRUE(a == 60 || a == 70) << a;
    EXPECT_EQ(a, b);
    ::Sleep(20);
    EXPECT_EQ(m_streams[0]->GetRawCount(), a);
    manager.Resume();
    manager.Stop(INFINITE);
}

}  // namespace
