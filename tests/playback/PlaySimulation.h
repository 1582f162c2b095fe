// A play control with every worker turned by hand in simulated time, its
// channels written by the test Kav writer, and a tile window that records
// when each picture arrived. One Tick: advance the clock (the 1 ms timer
// fires), a read-ahead pass, each stream's decode turn, a scheduler turn
// (which waits for the timer event), then each render worker's turn. The
// workers' own sleeps move the clock too, so a tick lasts a few ms.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "PipelineTestBase.h"
#include "PlaybackSets.h"
#include "playback/CKavPlayControl.h"

struct Delivered {
    uint32_t at;
    int32_t tile;
    uint32_t second;
    uint8_t number;
    // The tile was cleared since the picture before it.
    bool afterBlank = false;
};

class CRecordingDisplay : public CFakeTileDisplay {
public:
    int32_t RenderFrame(const VideoPicture& p) override;
    void ClearTile(int32_t tile) override;
    std::vector<Delivered> Take();

    std::vector<Delivered> delivered;
    std::set<int32_t> blank;
};

class CControlViewer : public CFakeViewer {
public:
    std::array<std::atomic<int32_t>, 16> tileChannel{};
    std::atomic<uint32_t> currentTime{0};

    CControlViewer()
    {
        for (auto& c : tileChannel)
            c = -1;
    }
    int32_t GetTileChannel(int32_t tile) const override
    {
        return tile >= 0 && tile < 16 ? tileChannel[size_t(tile)].load() : -1;
    }
    uint32_t GetCurrentTime() const override { return currentTime; }
    void ForwardGpsText(uint32_t second, const TIME_ZONE_INFORMATION&, std::string format,
                        std::string content) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        gpsTexts.push_back({second, format + "|" + content});
    }

    std::vector<std::pair<uint32_t, std::string>> gpsTexts;
};

// One file of a channel: frames at fps from start, first payload byte the
// frame's number in the group, second byte the channel id.
struct ClipSpec {
    uint32_t start;
    int frames = 10;
    int fps = 5;
    int gop = 5;
    uint8_t codecCode = 3;
    // One sound frame a second, 16 + 8 * channel id bytes long.
    bool audio = false;
    uint32_t msOffset = 0;
    // When set, one recording segment from start to here.
    uint32_t segmentEnd = 0;
    // Recording segments beside it, each [first second, end].
    std::vector<std::pair<uint32_t, uint32_t>> segments = {};
    // A GPS format text for every second ("fix <second offset>").
    bool gps = false;
    // When not empty, the frames' media times in ms after start (frames and
    // fps are then unused): frame rates that are not whole numbers, cameras
    // whose frame times wander.
    std::vector<uint32_t> times = {};
    // Codec code of the sound frames (0: none named).
    uint8_t audioCode = 0;
    // The key-frame index times rise one second a key frame from start,
    // whatever the frame headers say (a recorder whose clock was set back
    // while its index kept counting on).
    bool risingIndex = false;
    // When not empty, the file's video frames exactly as given, in stored
    // order (frames, fps, gop, msOffset and times are then unused).
    std::vector<KavWriterFrame> stored = {};
};

constexpr uint32_t kT0 = 1'700'000'000;

class PlaySimulationTest : public PipelineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CFileGroup* AddChannel(int32_t id, const std::vector<ClipSpec>& clips);
    // Called once every channel is added and before they are inserted.
    void BuildPlayOrder();
    // Inserts every channel made so far, channel i in tile i, at second t.
    void InsertAll(uint32_t t, int32_t forward = 1);
    // Channels 1 and 2 from the same clip in the given layout, inserted at
    // the clip's start, paused, the still frames taken away.
    void ShowPaused(const ClipSpec& clip, int32_t layout);
    // resting: a channel whose decode thread takes no turn.
    void Tick(int32_t resting = -1);
    // A tick in which `slow`'s decoder takes decodeMs for each picture: it
    // gets no turn until that much simulated time has passed.
    void TickWithSlowDecoder(CKavPlayData* slow, uint32_t decodeMs);
    // Ticks until n pictures more arrived or the limit passed.
    std::vector<Delivered> RunUntil(size_t n, int maxTicks = 5000);
    void RunTicks(int ticks);
    CKavPlayData* Stream(int32_t id) const;
    uint32_t Now() { return uint32_t(m_clock.NowMs()); }

    CTempFolder m_folder;
    std::vector<std::unique_ptr<CFileGroup>> m_groups;
    CControlViewer m_control_viewer;
    CRecordingDisplay m_recorder;
    std::unique_ptr<CKavPlayControl> m_control;
    uint32_t m_slowBusyUntil = 0;
};
