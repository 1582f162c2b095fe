/*
 * Builds a fresh viewer controller on recording fakes for each test and writes the recordings it
 * loads into the test's own folder. A test either passes the written paths to Load, or writes a
 * list set and loads with no paths. The controller is handed pointers into the fakes, so it is
 * destroyed before them and created after them. Some results are read back from captured debug
 * lines rather than from the controller.
 */
#include "ViewerTestBase.h"

#include <algorithm>
#include <cstdio>

#include "backup/TimeZone.h"

void ViewerTest::SetUp()
{
    PipelineTest::SetUp();
    {
        // Small decoded pictures, whatever size the files claim.
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        FakeEngine().outWidth = 16;
        FakeEngine().outHeight = 16;
    }
    Restart();
}

void ViewerTest::TearDown()
{
    m_core.reset();
    m_ui.reset();
    // Checked once the controller is gone, so calls made during its shutdown count too.
    EXPECT_EQ(TakeOffGuiCalls(), std::vector<std::string>{}) << "user-interface calls off its thread";
    PipelineTest::TearDown();
}

// Puts the program path back, so a list set has to be written after a restart, not before.
void ViewerTest::Restart(int32_t wow64)
{
    m_core.reset();
    m_ui = std::make_unique<ViewerFakes>();
    m_core = std::make_unique<CViewerCore>(true);
    m_core->SetDialogs(&m_ui->dialogs, &m_ui->strings);
    m_core->SetWow64(wow64);
    // No set beside the test program: only the paths given count.
    m_core->GetFileSet().SetProgramPath(m_folder.Path() + "/nothing.exe");
}

std::string ViewerTest::Write(const ChannelSpec& spec)
{
    CKavWriter writer(3);
    for (int i = 0; i < spec.seconds * 5; ++i) {
        // At least one byte, because the frame number goes into the first; it wraps to 0 at frame
        // 256.
        std::vector<uint8_t> payload(std::max<size_t>(spec.payloadBytes, 1), 0x11);
        payload[0] = uint8_t(i);
        // Frame 7 lands at start + 1 second and 400 ms; frames 0, 5 and 10 are key frames.
        writer.AddVideo(spec.codecCode, i % 5 == 0 ? 1 : 0, 0, spec.start + uint32_t(i / 5),
                        uint32_t(i % 5) * 200, spec.width, spec.height, std::move(payload));
        if (spec.soundCode != 0 && i % 5 == 0)
            writer.AddAudio(spec.soundCode, 1, 16, 8, spec.start + uint32_t(i / 5), 0,
                            std::vector<uint8_t>(16, 0x55));
    }
    for (const auto& [s, e] : spec.segments)
        writer.AddSegment(0, s, e);
    if (spec.gps)
        writer.AddMetadata(2, spec.start, "<format>GPRMC</format><content>fix</content>");
    writer.passPhrase = spec.passPhrase;
    writer.channelTitle = spec.title;
    writer.mapKey = spec.mapKey;
    writer.timeZone = spec.zone;
    writer.viewIndex = spec.viewIndex;
    writer.lensType = spec.lensType;
    writer.mountType = spec.mountType;
    return m_folder.Write("set" + std::to_string(m_written++) + ".kav", writer.Build());
}

std::vector<std::string> ViewerTest::WriteAll(const std::vector<ChannelSpec>& specs)
{
    std::vector<std::string> paths;
    for (const ChannelSpec& spec : specs)
        paths.push_back(Write(spec));
    return paths;
}

void ViewerTest::WriteListSet(const std::vector<std::pair<int, ChannelSpec>>& groups)
{
    int highest = 0;
    std::string sections;
    for (const auto& [number, spec] : groups) {
        const std::string path = Write(spec);
        char header[32];
        std::snprintf(header, sizeof(header), "[group%03d]\r\n", number);
        sections += header + std::string("num=1\r\nkav0001=") + path.substr(path.rfind('/') + 1) + "\r\n";
        // The highest number, not the count: groups 2 and 5 give group=5 with no sections between
        // them.
        highest = std::max(highest, number);
    }
    m_folder.WriteList("player.kavlist",
                       "[general]\r\ngroup=" + std::to_string(highest) + "\r\n" + sections);
    m_core->GetFileSet().SetProgramPath(m_folder.Path() + "/player");
}

int32_t ViewerTest::Load(const std::vector<std::string>& paths)
{
    return m_core->LoadSet(&m_ui->main, &m_ui->cameras, &m_ui->tiles, &m_ui->bar, paths,
                           m_folder.Path());
}

int64_t ViewerTest::LastLoggedSecond(const std::string& label)
{
    int64_t second = -1;
    for (const std::string& line : platform::CDebugSink::TakeCaptured()) {
        const size_t at = line.find(label);
        int y, mo, d, h, mi, s;
        // A label without all six numbers after it leaves the earlier result standing. Months
        // count from 0 and years from 1900, so 2023-11 is passed as 10 and 123.
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at + label.size(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6)
            second = CalendarToSeconds(s, mi, h, d, mo - 1, y - 1900);
    }
    return second;
}
