// Shared set-up of the viewer controller's tests: a controller whose play
// control runs no thread, the user interface as recording fakes, and Kav
// files written by the test writer into a private folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PipelineTestBase.h"
#include "PlaybackSets.h"
#include "ViewerFakes.h"
#include "viewer/CViewerCore.h"

// One channel in one file: frames five a second from start, a key frame a
// second; without segments the file's one segment spans its frames.
struct ChannelSpec {
    uint32_t start = 1'700'000'000;
    int seconds = 2;
    int32_t width = 64, height = 48;
    uint8_t codecCode = 3;  // H.264
    std::optional<std::string> passPhrase;
    std::string title;
    std::string mapKey;
    std::vector<std::pair<uint32_t, uint32_t>> segments;
    KavTimeZone zone;
    int32_t viewIndex = 1, lensType = 0, mountType = 0;
    bool gps = false;
    // When not 0: one sound frame a second with this codec code (1: G.711).
    uint8_t soundCode = 0;
    // Bytes of each video payload.
    size_t payloadBytes = 16;
};

class ViewerTest : public PipelineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the channel's file and answers its path.
    std::string Write(const ChannelSpec& spec);
    std::vector<std::string> WriteAll(const std::vector<ChannelSpec>& specs);
    // A set named by a list file beside the program, one file per group:
    // {group number (1-64), channel}; load it with no paths.
    void WriteListSet(const std::vector<std::pair<int, ChannelSpec>>& groups);
    // A fresh controller (and fresh fakes), as if the program started again.
    void Restart(int32_t wow64 = 1);
    int32_t Load(const std::vector<std::string>& paths);
    // The UTC second of the last seek the play control logged, -1 for none.
    int64_t LastSeekSecond() { return LastLoggedSecond("SEEK: "); }
    // The same for the last line that gives a calendar time after the label.
    static int64_t LastLoggedSecond(const std::string& label);

    CTempFolder m_folder;
    int m_written = 0;
    std::unique_ptr<ViewerFakes> m_ui;
    std::unique_ptr<CViewerCore> m_core;
};
