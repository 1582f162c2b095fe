/*
 * Feeds a constant payload to the port's audio calls and checks the answers, mostly result codes
 * and the segment size of the sound buffer that was opened. The segment size tells which format is
 * in use. The fixture records the ports it creates and destroys them after each test, so tests
 * that end a port themselves take it off that list. The last two tests turn to the engine behind
 * the ports: how port numbers are given out and reused, and how paired init and term calls decide
 * when the remaining ports go.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <set>
#include <vector>

#include "SoundTestSupport.h"
#include "media/engine/CMedia.h"
#include "media/engine/CVidruneEngine.h"
#include "media/engine/FfmpegBinding.h"
#include "media/engine/Vidrune.h"

namespace {

// Only the addresses matter: they stand in for the child and parent window handles.
int g_child, g_parent;

class PortSoundTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (CMedia* port : m_ports) Vidrune_destroy(port);
    }
    // A refused creation returns nullptr and is not recorded, so m_ports holds real ports only.
    CMedia* Create()
    {
        CMedia* port = Vidrune_create(&g_child, &g_parent);
        if (port)
            m_ports.push_back(port);
        return port;
    }
    // Answers 0 both when there is no renderer and when the renderer has no open buffer.
    static int Segment(CMedia* port)
    {
        CDSAudioRenderer* r = port->GetAudioRenderer();
        return r && r->SecondBuffer() ? r->SegmentSize() : 0;
    }

    // As a member it exists before the test body starts and until after TearDown, so the ports are
    // also destroyed in this mode.
    soundtest::CSteppedSoundMode m_mode;
    std::vector<CMedia*> m_ports;
    const std::vector<uint8_t> m_payload = std::vector<uint8_t>(160, 0x5A);
};

TEST_F(PortSoundTest, ResultsOfTheFirstFrames)
{
    CMedia* port = Create();
    ASSERT_NE(port, nullptr);
    const uint8_t* data = m_payload.data();
    EXPECT_EQ(Vidrune_set_volume(port, 70), 12291) << "no sound renderer before the first frame";
    EXPECT_EQ(Vidrune_get_volume(port), 0);
    // With no renderer yet these three must do nothing, and above all not create one.
    Vidrune_play_audio(port);
    Vidrune_flush_audio(port);
    Vidrune_restart_audio(port);
    EXPECT_EQ(port->GetAudioRenderer(), nullptr);

    // The steps run in order on one port, so each starts from the format the last one left. A
    // segment is a tenth of a second of 16-bit sound: 8000 / 10 x 1 channel x 2 bytes = 1600, and
    // 16000 / 10 x 2 x 2 = 6400.
    struct Step {
        const uint8_t* data;
        int length;
        uint32_t flag;
        int channels, rate, bits;
        int result;
        int segment;  // of the open buffer afterwards; 0: none
    } steps[] = {
        {nullptr, 160, 0x20000, 1, 8000, 16, 12294, 0},
        {data, 0, 0x20000, 1, 8000, 16, 12294, 0},
        {data, 160, 0x1, 1, 8000, 16, 12288, 0},       // unknown flag
        {data, 160, 0x20000, 1, 8000, 16, 0, 1600},    // the next frame retries
        {data, 160, 0x20000, 2, 48000, 16, 0, 1600},   // the table's format, not the frame's
        {data, 160, 0x8000000, 2, 16000, 2, 0, 6400},  // the frame's channels and rate
        {data, 160, 0x800000, 1, 8000, 16, 0, 3200},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(Vidrune_decode_audio(port, s.data, s.length, s.flag, s.channels, s.rate, s.bits),
                  s.result)
            << std::hex << s.flag << std::dec << " " << s.channels << " " << s.rate;
        EXPECT_EQ(Segment(port), s.segment) << std::hex << s.flag;
    }
    EXPECT_EQ(Vidrune_set_volume(port, 70), 0);
    EXPECT_EQ(Vidrune_get_volume(port), 70);
    // A null port answers 3 from the calls that return a result, but 0 from the volume query,
    // which has no room for an error.
    EXPECT_EQ(Vidrune_decode_audio(nullptr, data, 160, 0x20000, 1, 8000, 16), 3);
    EXPECT_EQ(Vidrune_set_volume(nullptr, 70), 3);
    EXPECT_EQ(Vidrune_get_volume(nullptr), 0);
}

TEST_F(PortSoundTest, FrameFormatsOutsideTheRangesAnswerNoDecoder)
{
    // Channels come from a header byte and the rate from a code x 1000.
    struct Case {
        uint32_t flag;
        int channels, rate;
    } cases[] = {{0x8000000, 0, 8000},      {0x8000000, 255, 8000}, {0x8000000, 1, 0},
                 {0x8000000, 1, 999000000}, {0x20000000, 1, 0},     {0x8000000, 9, 8000}};
    for (const Case& c : cases) {
        // A new port for each case, so that no buffer opened by an earlier case can hide a
        // failure.
        CMedia* port = Create();
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(Vidrune_decode_audio(port, m_payload.data(), 160, c.flag, c.channels, c.rate, 2),
                  12288)
            << c.channels << " " << c.rate;
        EXPECT_EQ(Segment(port), 0);
        Vidrune_restart_audio(port);  // the format never opened
        EXPECT_EQ(Segment(port), 0);
        // A good frame of the same flag opens at once.
        EXPECT_EQ(Vidrune_decode_audio(port, m_payload.data(), 160, 0x8000000, 1, 8000, 2), 0);
        EXPECT_EQ(Segment(port), 1600);
    }
}

TEST_F(PortSoundTest, ADecodeBufferBeyondReachIsOutOfMemory)
{
    CMedia* port = Create();
    ASSERT_NE(port, nullptr);
    // A normal frame first, so that the format is open and only the size stands in the way of the
    // next call. Cut to 32 bits, INT_MAX x 12 would come out as -12.
    ASSERT_EQ(Vidrune_decode_audio(port, m_payload.data(), 160, 0x800000, 1, 8000, 16), 0);
    // INT_MAX x 12 needs 64 bits; the payload is never read.
    EXPECT_EQ(Vidrune_decode_audio(port, m_payload.data(), INT_MAX, 0x800000, 1, 8000, 16), 12292);
}

TEST_F(PortSoundTest, IndicesAreTheLowestFreeAndCreationStopsAt31)
{
    EXPECT_EQ(Vidrune_create(nullptr, &g_parent), nullptr);
    std::set<int> indices;
    for (int i = 0; i < CVidruneEngine::kMaxPorts; ++i) {
        CMedia* port = Create();
        ASSERT_NE(port, nullptr) << i;
        indices.insert(port->GetPortIndex());
    }
    // 31 different numbers with 1 as the lowest and 31 as the highest leave no gap.
    EXPECT_EQ(indices.size(), 31u);
    EXPECT_EQ(*indices.begin(), 1);
    EXPECT_EQ(*indices.rbegin(), 31);
    EXPECT_EQ(Vidrune_create(&g_child, &g_parent), nullptr) << "31 ports alive";

    CMedia* seventh = m_ports[6];
    CMedia* twelfth = m_ports[11];
    // The twelfth goes before the seventh on purpose: handing numbers out again in the order they
    // were freed would give 12 first, while the lowest free number is 7.
    Vidrune_destroy(twelfth);
    Vidrune_destroy(seventh);
    Vidrune_destroy(seventh);  // gone already: ignored
    // An address that never was a port: destroy has to find the pointer among its ports before it
    // touches it.
    int unknown = 0;
    Vidrune_destroy(reinterpret_cast<CMedia*>(&unknown));
    Vidrune_destroy(nullptr);
    // Taken off the list because the ports created below may get the same addresses.
    std::erase(m_ports, seventh);
    std::erase(m_ports, twelfth);
    EXPECT_EQ(CVidruneEngine::Instance().PortCount(), 29u);
    EXPECT_EQ(Create()->GetPortIndex(), 7);
    EXPECT_EQ(Create()->GetPortIndex(), 12);
    EXPECT_EQ(Vidrune_create(&g_child, &g_parent), nullptr);
}

TEST_F(PortSoundTest, TheLastTermDestroysThePortsStillListed)
{
    // FFmpeg's libraries stay loaded after the engine lets them go, as in a
    // program: what their start-up allocates is not a leak of ours.
    for (const char* name : {"libavutil.so.57", "libswscale.so.6", "libavcodec.so.59"})
        dlopen(name, RTLD_NOW | RTLD_LOCAL);
    VidruneBitmap none = nullptr;
    // No FFmpeg from the system: unloading it again at the last term leaves
    // the library's own allocations behind, which LeakSanitizer reports.
    SetFfmpegSystemFallback(false);
    Vidrune_init(&none, &none, &none, &none, &none, &none, "/nonexistent/");
    // The second init means that the first term only lowers the count and the port survives it;
    // the second term destroys the port.
    Vidrune_init(&none, &none, &none, &none, &none, &none, "/nonexistent/");
    CMedia* port = Create();
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(Vidrune_decode_audio(port, m_payload.data(), 160, 0x20000, 1, 8000, 16), 0);
    Vidrune_term();
    EXPECT_EQ(CVidruneEngine::Instance().PortCount(), 1u);
    Vidrune_term();
    EXPECT_EQ(CVidruneEngine::Instance().PortCount(), 0u);
    SetFfmpegSystemFallback(true);
    // The engine has already destroyed the port, so TearDown must not be handed the old pointer.
    m_ports.clear();
}

}  // namespace
