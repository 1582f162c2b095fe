/*
 * Drives playback through simulated time on one thread, from written test clips to a log of
 * delivered pictures. A test adds its channels first, then inserts them, which lays the shared
 * play order and hands each group to the play control. Ticks then move the pictures along until
 * the recording display logs them, and taking the log empties it. The groups, the play control and
 * the recorder are shared by all the steps, so channels have to exist before insertion and the
 * control is shut down while they are still alive.
 */
#include "PlaySimulation.h"

#include "backup/CPlayOrder.h"
#include "TurnWorkers.h"

#include "platform/core/MmTimer.h"
#include "playback/CBufferManager.h"
#include "playback/CKavPlayData.h"

int32_t CRecordingDisplay::RenderFrame(const VideoPicture& p)
{
    {
        // The inner block ends the lock before the base call, so the inherited mutex is free if
        // the base class takes it too.
        std::lock_guard<std::mutex> lock(mutex);
        // Erasing the tile's mark makes only the first picture after a clear count as afterBlank;
        // several clears in a row still mark one picture. A picture with no first plane is logged
        // as number 0.
        delivered.push_back({uint32_t(platform::CurrentClock().NowMs()), p.tile, p.frameTime2,
                             p.planes[0] ? p.planes[0][0] : uint8_t(0), blank.erase(p.tile) > 0});
    }
    return CFakeTileDisplay::RenderFrame(p);
}

void CRecordingDisplay::ClearTile(int32_t tile)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        blank.insert(tile);
    }
    CFakeTileDisplay::ClearTile(tile);
}

std::vector<Delivered> CRecordingDisplay::Take()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Delivered> out;
    out.swap(delivered);
    return out;
}

void PlaySimulationTest::SetUp()
{
    PipelineTest::SetUp();
    CChannelRenderer::SetTileDisplay(&m_recorder);
    m_control = std::make_unique<CKavPlayControl>(true);
    m_control->Init(&m_control_viewer);
}

void PlaySimulationTest::TearDown()
{
    m_control->Uninit();
    m_control.reset();
    PipelineTest::TearDown();
}

CFileGroup* PlaySimulationTest::AddChannel(int32_t id, const std::vector<ClipSpec>& clips)
{
    auto group = std::make_unique<CFileGroup>(id, id);
    // Runs on across the channel's files while i restarts in each, so two files of 10 frames carry
    // numbers 0 to 19. The payload byte wraps after 255.
    int n = 0;
    for (size_t file = 0; file < clips.size(); ++file) {
        const ClipSpec& clip = clips[file];
        CKavWriter writer(3);
        for (const KavWriterFrame& frame : clip.stored)
            writer.AddFrame(frame);
        // Stored frames were added above, so a count of 0 skips the generated video, sound and GPS
        // text.
        const int frames = !clip.stored.empty() ? 0
                           : clip.times.empty() ? clip.frames
                                                : int(clip.times.size());
        for (int i = 0; i < frames; ++i, ++n) {
            // At 5 fps, frame 7 falls in second start + 1 at msOffset + 2 * 200 = 400 ms. Nothing
            // carries from ms into the second.
            uint32_t second = clip.start + uint32_t(i / clip.fps);
            uint32_t ms = clip.msOffset + uint32_t(i % clip.fps) * uint32_t(1000 / clip.fps);
            if (!clip.times.empty()) {
                // A time of 1234 becomes start + 1 and 234 ms.
                second = clip.start + clip.times[size_t(i)] / 1000;
                ms = clip.times[size_t(i)] % 1000;
            }
            std::vector<uint8_t> payload(16, 0x11);
            payload[0] = uint8_t(n & 0xFF);
            payload[1] = uint8_t(id);
            writer.AddVideo(clip.codecCode, i % clip.gop == 0 ? 1 : 0, 0, second, ms, 64, 48,
                            std::move(payload));
            if (clip.audio && clip.times.empty() && i % clip.fps == 0)
                writer.AddAudio(clip.audioCode, 1, 16, 8, second, ms, std::vector<uint8_t>(size_t(16 + 8 * id), uint8_t(id)));
        }
        // A second begun counts: 11 frames at 5 fps give texts for seconds 0, 1 and 2.
        for (int s = 0; clip.gps && s * clip.fps < frames; ++s)
            writer.AddMetadata(2, clip.start + uint32_t(s),
                               "<format>GPRMC</format><content>fix " + std::to_string(s) +
                                   "</content>");
        if (clip.segmentEnd)
            writer.AddSegment(uint8_t(id), clip.start, clip.segmentEnd);
        for (const auto& [first, end] : clip.segments)
            writer.AddSegment(uint8_t(id), first, end);
        if (clip.risingIndex) {
            // Index times apart from the headers: the offsets come from a
            // first build, which the index at the file's end leaves in place.
            writer.Build();
            std::vector<KavIndexEntry> index;
            // With 10 frames and a gop of 5, frames 0 and 5 are indexed at start and start + 1, as
            // the index size is read before the entry is added.
            for (int i = 0; i < frames; i += clip.gop)
                index.push_back({writer.FrameOffsets()[size_t(i)],
                                 clip.start + uint32_t(index.size())});
            writer.SetIndex(std::move(index));
        }
        const std::string name = "c" + std::to_string(id) + "_" + std::to_string(file) + ".kav";
        auto kav = std::make_unique<CKavFile>(m_folder.Write(name, writer.Build()), name, id, id);
        EXPECT_TRUE(kav->Open());
        group->AddFile(std::move(kav));
    }
    m_groups.push_back(std::move(group));
    // Stays valid when more channels are added, since the vector moves the owning pointers and not
    // the groups.
    CFileGroup* made = m_groups.back().get();
    const std::vector<Segment> segments = made->GetMergedSegments();
    // The set's range is its earliest and latest second, as loading takes
    // it: segments need not rise (a clock set back). The writer's default
    // segment runs from the first header to the last only, so the key
    // frames' seconds count too.
    std::vector<Segment> spans = segments;
    for (const uint32_t key : made->GetPlayTimes().keyStamp)
        spans.push_back({key, key});
    for (const Segment& s : spans) {
        // A start of 0 means not set yet. Each channel can only widen the range, so it ends up
        // covering them all.
        if (m_control->GetStartTime() == 0 || s.start < m_control->GetStartTime())
            m_control->SetStartTime(s.start);
        if (s.end > m_control->GetEndTime())
            m_control->SetEndTime(s.end);
    }
    return made;
}

void PlaySimulationTest::BuildPlayOrder()
{
    // The channels on one play time line, as loading a set lays them.
    std::vector<CFileGroup*> groups;
    for (const auto& g : m_groups)
        groups.push_back(g.get());
    CPlayOrder::Build(groups);
}

void PlaySimulationTest::InsertAll(uint32_t t, int32_t forward)
{
    BuildPlayOrder();
    for (size_t i = 0; i < m_groups.size(); ++i) {
        // Tiles follow the order of the AddChannel calls, not the ids. The viewer holds 16 tiles,
        // which limits the channels.
        m_control->Insert(m_groups[i].get(), int32_t(i), t, forward);
        m_control_viewer.tileChannel[i] = m_groups[i]->GetId();
    }
}

void PlaySimulationTest::ShowPaused(const ClipSpec& clip, int32_t layout)
{
    AddChannel(1, {clip});
    AddChannel(2, {clip});
    m_control_viewer.layout = layout;
    InsertAll(clip.start);
    m_control->Pause();
    RunTicks(2);
    // Drops what the insertion and the two ticks delivered, so the test sees only later pictures.
    m_recorder.Take();
}

CKavPlayData* PlaySimulationTest::Stream(int32_t id) const
{
    auto it = m_control->GetStreamMap().find(id);
    return it == m_control->GetStreamMap().end() ? nullptr : it->second;
}

void PlaySimulationTest::Tick(int32_t resting) { TurnWorkers(m_clock, *m_control, resting); }

// The slow stream's picture comes out at once and its cost is charged afterwards, by withholding
// turns. One busy time is kept for the fixture, so only one stream can be slow at a time.
void PlaySimulationTest::TickWithSlowDecoder(CKavPlayData* slow, uint32_t decodeMs)
{
    m_clock.Advance(1);
    m_control->GetBufferManager()->Pass();
    for (const auto& [id, stream] : m_control->GetStreamMap()) {
        if (stream != slow) {
            stream->RunTurn();
            continue;
        }
        if (Now() < m_slowBusyUntil)
            continue;
        const int32_t before = slow->GetDecodedCount() + slow->GetHeldCount();
        slow->RunTurn();
        // The sum ignores a picture that merely passes from held to decoded. A turn that adds none
        // costs nothing; one that adds a picture at 100 with decodeMs 40 blocks turns until 140.
        if (slow->GetDecodedCount() + slow->GetHeldCount() > before)
            m_slowBusyUntil = Now() + decodeMs;
    }
    m_control->RunTurn();
    for (const auto& [id, stream] : m_control->GetStreamMap()) {
        CChannelRenderer* renderer = stream->GetMediaStream().GetRenderer();
        if (renderer->IsThreadRunning())
            renderer->RunTurn();
    }
}

void PlaySimulationTest::RunTicks(int ticks)
{
    for (int i = 0; i < ticks; ++i)
        Tick();
}

// Whole ticks are drained, so more than n can come back, and fewer once maxTicks is reached.
// Pictures logged earlier and not yet taken count as well.
std::vector<Delivered> PlaySimulationTest::RunUntil(size_t n, int maxTicks)
{
    std::vector<Delivered> out;
    for (int i = 0; i < maxTicks && out.size() < n; ++i) {
        Tick();
        for (const Delivered& d : m_recorder.Take())
            out.push_back(d);
    }
    return out;
}
