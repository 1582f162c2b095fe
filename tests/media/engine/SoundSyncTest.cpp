// The sound renderer keeps its sound with the picture's clock, in the sound
// layer's test mode: the test is the device (it moves the play cursor), the
// scheduler (it shows pictures and queues stamped sound ahead) and the clock.
// Every sample carries its own media position, so what is heard can be set
// against the picture shown at that moment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "SoundTestSupport.h"
#include "media/engine/CDSAudioRenderer.h"

namespace {

using soundtest::WaitFor;

int g_window;

constexpr int kRate = 16000;
constexpr int kSegment = 3200;  // bytes: 100 ms of 16-bit mono
constexpr int kRing = kSegment * CDSAudioRenderer::kSegments;
constexpr int kChunkMs = 40;
constexpr int64_t kPeriod = 30000;  // samples before the values repeat

int16_t ValueOf(int64_t sample)
{
    return int16_t(sample % kPeriod + 1);
}

// The media sample a played value stands for, the one nearest `near`.
int64_t SampleOf(int16_t value, int64_t near)
{
    const int64_t base = near - near % kPeriod + (value - 1);
    int64_t best = base;
    for (int64_t c : {base - kPeriod, base + kPeriod})
        if (std::llabs(c - near) < std::llabs(best - near))
            best = c;
    return best;
}

// The device, the scheduler and the clock of one play.
class SyncedPlay {
public:
    explicit SyncedPlay(soundtest::CSteppedSoundMode& mode) : m_mode(mode)
    {
        EXPECT_EQ(m_r.Init(), 0);
        EXPECT_EQ(m_r.Open(1, kRate, 16), 1);
        m_r.SetVolume(100);
        m_start = m_mode.Clock().NowMs();
    }

    // One 10 ms step of the clock: pictures and sound are handed over, and
    // the device plays `deviceMs` worth of sound (0: stalled). The played
    // samples are checked against the picture's media time.
    void Step(double deviceMs)
    {
        m_mode.Clock().Advance(10);
        m_now += 10;
        if (!m_paused) {
            m_pictureMs += 10;
            if (m_now % 40 == 0)
                m_r.ShowPicture(m_pictureMs * 1000);
            // Sound goes out up to a second ahead of the picture.
            while (m_queuedMs < m_pictureMs + 1000) {
                std::vector<uint8_t> chunk;
                for (int64_t s = m_queuedMs * 16; s < (m_queuedMs + kChunkMs) * 16; ++s) {
                    const int16_t v = ValueOf(s);
                    chunk.push_back(uint8_t(v & 0xFF));
                    chunk.push_back(uint8_t(v >> 8));
                }
                ASSERT_EQ(m_r.WriteAt(chunk.data(), int(chunk.size()), m_queuedMs * 1000), 0);
                m_queuedMs += kChunkMs;
            }
        }
        m_owed += deviceMs * kRate * 2 / 1000;
        const int bytes = int(m_owed / 2) * 2;
        m_owed -= bytes;
        if (bytes > 0)
            Play(bytes);
    }

    // The device plays `bytes` at once (a late wake when they reach past the
    // next segment's start).
    void Play(int bytes)
    {
        std::vector<uint8_t> out;
        ASSERT_EQ(m_r.SecondBuffer()->TestPlay(DWORD(bytes), &out), DS_OK);
        if (!m_playing)
            return;
        // Notifications in the middle of each segment that this play passed.
        for (int64_t p = m_played; p < m_played + bytes; ++p)
            m_notifications += p % kSegment == kSegment / 2 - 1;
        m_played += bytes;
        ASSERT_TRUE(WaitFor([&] { return m_r.WakesAnswered() >= m_notifications; }));
        const size_t samples = out.size() / 2;
        for (size_t i = 0; i < samples; ++i) {
            const int16_t v = int16_t(uint16_t(out[2 * i] | (out[2 * i + 1] << 8)));
            if (v == 0)
                continue;
            // Heard at this point of the step, with the picture of then.
            const double at = double(m_pictureMs) - 10.0 * double(samples - i) / double(samples);
            const int64_t heard = SampleOf(v, int64_t(at * 16));
            const double lagMs = at - double(heard) / 16.0;
            if (m_now >= m_settleUntil)
                m_worstMs = std::max(m_worstMs, std::abs(lagMs));
            m_worstAnyMs = std::max(m_worstAnyMs, std::abs(lagMs));
            ++m_heard;
        }
    }

    // The feeder hears of a notification only once the device is 90 ms past
    // it, in the next segment: the device runs on at once up to there, then
    // waits for the clock to catch up.
    void LateWake()
    {
        // Whole samples: up to the one holding the notification, then on.
        const int toSample = int((kSegment / 2 - 2 - m_played % kSegment + kSegment) % kSegment);
        const int bytes = toSample + kSegment / 2 + 2 + kSegment * 2 / 5;
        Play(bytes);
        for (int ms = 0; ms < bytes / 32; ms += 10) Step(0);
    }

    void Pause()
    {
        m_r.Restart();
        m_paused = true;
        m_playing = false;
    }
    void Resume()
    {
        m_r.Play();
        m_paused = false;
        m_playing = true;
        m_r.ShowPicture(m_pictureMs * 1000);
    }
    // A seek: the queue and the buffer are flushed; picture and sound go on
    // from the new place.
    void Seek(int64_t toMs)
    {
        m_r.Flush();
        m_pictureMs = toMs;
        m_queuedMs = toMs;
        m_r.ShowPicture(m_pictureMs * 1000);
    }
    // The sound may be off for this long from now on (after a stall).
    void Settle(int64_t ms) { m_settleUntil = m_now + ms; }
    // Restart and Play move the cursor back to the buffer's start.
    void Rewound() { m_played = 0; m_owed = 0; }

    int64_t Now() const { return m_now; }
    double WorstMs() const { return m_worstMs; }
    double WorstAnyMs() const { return m_worstAnyMs; }
    size_t Heard() const { return m_heard; }
    CDSAudioRenderer& Renderer() { return m_r; }

private:
    soundtest::CSteppedSoundMode& m_mode;
    CDSAudioRenderer m_r{&g_window};
    uint64_t m_start = 0;
    int64_t m_now = 0;
    int64_t m_pictureMs = 0;
    int64_t m_queuedMs = 0;
    int64_t m_played = 0;  // bytes since the buffer started
    int m_notifications = 0;
    double m_owed = 0;
    bool m_paused = false;
    bool m_playing = true;
    int64_t m_settleUntil = 0;
    double m_worstMs = 0;
    double m_worstAnyMs = 0;
    size_t m_heard = 0;
};

class SoundSyncTest : public testing::Test {
protected:
    soundtest::CSteppedSoundMode m_mode;
};

TEST_F(SoundSyncTest, ADeviceClockOffTheWallClockStaysWithThePicture)
{
    // A minute on a device 2.2 % slow (uncorrected, the sound would fall 1.3 s
    // behind), and on one 3 % fast (it would run ahead).
    for (double pace : {0.978, 1.03}) {
        SyncedPlay play(m_mode);
        play.Settle(300);
        while (play.Now() < 60'000) play.Step(10 * pace);
        RecordProperty("worst_lag_ms_" + std::to_string(int(pace * 1000)), int(play.WorstMs()));
        EXPECT_LE(play.WorstMs(), 80.0) << pace;
        EXPECT_GT(play.Heard(), size_t(kRate) * 55) << "the sound played";
    }
}

TEST_F(SoundSyncTest, StallsAndLateWakesAreMadeUp)
{
    SyncedPlay play(m_mode);
    play.Settle(300);
    while (play.Now() < 5'000) play.Step(10);
    // A driver stall of half a second: the sound is back with the picture
    // within a second.
    for (int i = 0; i < 50; ++i) play.Step(0);
    play.Settle(1000);
    while (play.Now() < 10'000) play.Step(10);
    // Late wakes: the device runs on 90 ms past a notification before the
    // feeder hears of it, a few times.
    for (int k = 0; k < 5; ++k) {
        while (play.Now() < 10'000 + k * 2000) play.Step(10);
        play.Settle(1000);
        play.LateWake();
    }
    while (play.Now() < 25'000) play.Step(10);
    // A stall longer than the feeder's wait: the queue is emptied and the
    // sound starts again from what comes next.
    for (int i = 0; i < 150; ++i) play.Step(0);
    play.Settle(1000);
    while (play.Now() < 35'000) play.Step(10);
    RecordProperty("worst_lag_ms", int(play.WorstMs()));
    EXPECT_LE(play.WorstMs(), 80.0) << "outside a second after each stall";
    EXPECT_LE(play.WorstAnyMs(), 1700.0);
    EXPECT_GT(play.Heard(), size_t(kRate) * 28);
}

TEST_F(SoundSyncTest, PauseAndSeekLeaveNoSoundFromBefore)
{
    SyncedPlay play(m_mode);
    play.Settle(300);
    while (play.Now() < 3'000) play.Step(10);
    play.Pause();
    play.Rewound();
    for (int i = 0; i < 100; ++i) play.Step(10);
    play.Resume();
    play.Settle(300);
    while (play.Now() < 7'000) play.Step(10);
    // Forward and back: whatever was queued or written before is never heard,
    // since it would be seconds off the picture.
    play.Seek(20'000);
    play.Settle(300);
    while (play.Now() < 10'000) play.Step(10);
    play.Seek(2'000);
    play.Settle(300);
    while (play.Now() < 13'000) play.Step(10);
    RecordProperty("worst_lag_ms", int(play.WorstMs()));
    EXPECT_LE(play.WorstMs(), 80.0);
    EXPECT_LE(play.WorstAnyMs(), 300.0) << "nothing from before a seek or pause";
}

}  // namespace
