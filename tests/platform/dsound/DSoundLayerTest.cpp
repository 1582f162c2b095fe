/*
 * Tests the DirectSound layer mostly without an audio device: in test mode TestPlay takes the
 * place of the device and hands over the bytes that would be heard. A typical test creates a
 * secondary buffer, starts it, writes through Lock and Unlock, pulls bytes with TestPlay and
 * compares them with what was written. TestPlay moves the play cursor and clears what it passes,
 * so later steps depend on how many bytes earlier ones pulled. The last test switches test mode
 * off and runs a buffer on an SDL device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/CEvent.h"
#include "platform/dsound/IDirectSound8.h"
#include "platform/dsound/IDirectSoundNotify.h"

namespace {

// Derives the block and byte rates from the other fields: 2 channels, 48000 Hz and 16 bits give 4
// bytes a block and 192000 bytes a second. Nothing is checked, so the tests can also build formats
// that must be refused.
WAVEFORMATEX Pcm(int channels, int rate, int bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(channels);
    f.nSamplesPerSec = DWORD(rate);
    f.wBitsPerSample = WORD(bits);
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = DWORD(rate) * f.nBlockAlign;
    return f;
}

class DSoundLayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetDirectSoundTestMode(true);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &m_ds, nullptr), DS_OK);
        ASSERT_EQ(m_ds->SetCooperativeLevel(this, DSSCL_EXCLUSIVE), DS_OK);
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT in SetUp failed, and m_ds may then still be null.
        if (m_ds)
            m_ds->Release();
        SetDirectSoundTestMode(false);
    }

    // The caller releases the buffer. The position-notify flag is what lets a test set
    // notification positions on it.
    IDirectSoundBuffer* Secondary(WAVEFORMATEX format, DWORD bytes)
    {
        DSBUFFERDESC desc{sizeof(desc), DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY, bytes, 0,
                          &format};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(m_ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        return buffer;
    }

    // Writes bytes at offset through Lock/Unlock, across the end if need be.
    static void Put(IDirectSoundBuffer* b, DWORD offset, const std::vector<uint8_t>& bytes)
    {
        void *p1 = nullptr, *p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        // A failed ASSERT leaves only Put, not the test that called it.
        ASSERT_EQ(b->Lock(offset, DWORD(bytes.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
        ASSERT_EQ(n1 + n2, bytes.size());
        std::memcpy(p1, bytes.data(), n1);
        // The second region is empty unless the range runs past the end of the buffer, and its
        // pointer may then be null.
        if (n2)
            std::memcpy(p2, bytes.data() + n1, n2);
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }

    IDirectSound8* m_ds = nullptr;
};

// Each format is tried twice, on the primary buffer and for a new secondary one, and both must
// agree. The cases sit on the edges: 8 channels pass and 9 fail, 1000 Hz passes and 999 fails,
// 192000 Hz passes and 192001 fails.
TEST_F(DSoundLayerTest, FormatsOutsideTheRangesAreRefused)
{
    IDirectSoundBuffer* primary = nullptr;
    DSBUFFERDESC desc{sizeof(desc), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    ASSERT_EQ(m_ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    struct Case {
        int channels, rate, bits;
        bool playable;
    } cases[] = {
        {1, 8000, 16, true},  {8, 192000, 16, true},  {2, 1000, 8, true},  {0, 8000, 16, false},
        {9, 8000, 16, false}, {255, 8000, 16, false}, {1, 999, 16, false}, {1, 192001, 16, false},
        {1, 0, 16, false},    {1, 8000, 24, false},   {1, 8000, 0, false},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX f = Pcm(c.channels, c.rate, c.bits);
        EXPECT_EQ(primary->SetFormat(&f), c.playable ? DS_OK : DSERR_BADFORMAT)
            << c.channels << " " << c.rate << " " << c.bits;
        DSBUFFERDESC second{sizeof(second), 0, 32000, 0, &f};
        IDirectSoundBuffer* buffer = nullptr;
        const HRESULT hr = m_ds->CreateSoundBuffer(&second, &buffer, nullptr);
        EXPECT_EQ(SUCCEEDED(hr), c.playable) << c.channels << " " << c.rate;
        if (buffer)
            buffer->Release();
    }
    // Channels, rate and bits are all playable here; only the block size contradicts them, 0
    // instead of 2 * 16 / 8 = 4.
    WAVEFORMATEX inconsistent = Pcm(2, 8000, 16);
    inconsistent.nBlockAlign = 0;
    EXPECT_EQ(primary->SetFormat(&inconsistent), DSERR_BADFORMAT);
    EXPECT_EQ(primary->SetFormat(nullptr), DSERR_BADFORMAT);
    primary->Release();
}

TEST_F(DSoundLayerTest, LockAcrossTheEndGivesTwoRegions)
{
    IDirectSoundBuffer* b = Secondary(Pcm(1, 8000, 16), 1000);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // 900 + 300 is 200 past the end of 1000 bytes, so 100 bytes lie before the end and 200 at the
    // start.
    ASSERT_EQ(b->Lock(900, 300, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 200u);
    EXPECT_NE(p2, nullptr);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    // An offset equal to the size is already outside, and a length one above the size would
    // overlap itself.
    EXPECT_EQ(b->Lock(1000, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    b->Release();
}

TEST_F(DSoundLayerTest, PlayingCopiesFromTheCursorClearsAndSignalsPositions)
{
    IDirectSoundBuffer* b = Secondary(Pcm(1, 8000, 16), 1000);
    CEvent at499(false, false), at999(false, false);
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), DS_OK);
    DSBPOSITIONNOTIFY positions[] = {{499, &at499}, {999, &at999}};
    ASSERT_EQ(notify->SetNotificationPositions(2, positions), DS_OK);
    std::vector<uint8_t> pattern(1000);
    // The odd step repeats only every 256 bytes, so the two halves of the buffer differ and a read
    // from the wrong place shows up.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 7 + 1);
    Put(b, 0, pattern);

    std::vector<uint8_t> played;
    // These 100 silent bytes must neither move the cursor nor clear data: the whole pattern is
    // still expected from byte 0 below.
    ASSERT_EQ(b->TestPlay(100, &played), DS_OK);
    EXPECT_EQ(played, std::vector<uint8_t>(100, 0)) << "a stopped buffer plays silence";
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(notify->SetNotificationPositions(2, positions), DSERR_INVALIDCALL)
        << "positions are set while stopped";
    played.clear();
    // A position is signalled once its own byte has been played. Bytes 0 to 498 leave the event at
    // 499 unset, one more byte sets it, and the next 500 pass 999. TestPlay appends, so the three
    // pulls together make up the 1000 bytes compared with the pattern.
    ASSERT_EQ(b->TestPlay(499, &played), DS_OK);
    EXPECT_FALSE(at499.IsSet());
    ASSERT_EQ(b->TestPlay(1, &played), DS_OK);
    EXPECT_TRUE(at499.IsSet());
    ASSERT_EQ(b->TestPlay(500, &played), DS_OK);
    EXPECT_TRUE(at999.IsSet());
    EXPECT_EQ(played, pattern);

    // Starts at 1 so that a call which stores nothing cannot pass for a wrapped cursor.
    DWORD play = 1, write = 1;
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u) << "the cursor wrapped";
    played.clear();
    ASSERT_EQ(b->TestPlay(1000, &played), DS_OK);
    EXPECT_EQ(played, std::vector<uint8_t>(1000, 0)) << "what was played is never played again";
    notify->Release();
    b->Release();
}

TEST_F(DSoundLayerTest, VolumeIsAGainInHundredthsOfADecibel)
{
    IDirectSoundBuffer* b = Secondary(Pcm(1, 8000, 16), 8);
    const int16_t samples[4] = {10000, -10000, 32767, -32768};
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), samples, 8);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    for (LONG volume : {0, -1500, -2000, -10000}) {
        // Written again for each volume because playing clears the buffer. Each pull of 8 bytes is
        // one full lap, so the cursor is back at 0 every time.
        Put(b, 0, bytes);
        ASSERT_EQ(b->SetVolume(volume), DS_OK);
        LONG read = 1;
        ASSERT_EQ(b->GetVolume(&read), DS_OK);
        EXPECT_EQ(read, volume);
        std::vector<uint8_t> played;
        ASSERT_EQ(b->TestPlay(8, &played), DS_OK);
        int16_t out[4];
        std::memcpy(out, played.data(), 8);
        // 2000 units are a factor of ten: -2000 turns 10000 into 1000, and -1500 turns it into
        // about 1778. The lowest volume counts as full silence, not as the 0.00001 the formula
        // would give. The tolerance below allows for rounding to the nearest sample.
        const double gain = volume == -10000 ? 0.0 : std::pow(10.0, volume / 2000.0);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], samples[i] * gain, 0.5 + 1e-9) << volume << " " << i;
    }
    b->Release();
}

// Eight-bit PCM is unsigned, so cleared bytes must become 0x80, not 0. Two laps are pulled: the
// first gives the data, the second what clearing left behind.
TEST_F(DSoundLayerTest, EightBitSilenceIsTheMidpoint)
{
    IDirectSoundBuffer* b = Secondary(Pcm(1, 8000, 8), 16);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    Put(b, 0, std::vector<uint8_t>(16, 200));
    std::vector<uint8_t> played;
    ASSERT_EQ(b->TestPlay(32, &played), DS_OK);
    EXPECT_EQ(std::vector<uint8_t>(played.begin(), played.begin() + 16),
              std::vector<uint8_t>(16, 200));
    EXPECT_EQ(std::vector<uint8_t>(played.begin() + 16, played.end()),
              std::vector<uint8_t>(16, 0x80));
    b->Release();
}

TEST(DSoundDeviceTest, ASecondaryBufferPlaysOnAnSdlDevice)
{
    // SDL_AUDIODRIVER=dummy in the test environment.
    SetDirectSoundTestMode(false);
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    // Any non-null address serves as the window here.
    int window = 0;
    ASSERT_EQ(ds->SetCooperativeLevel(&window, DSSCL_EXCLUSIVE), DS_OK);
    WAVEFORMATEX f = Pcm(2, 48000, 16);
    // 19200 bytes at 192000 bytes a second hold a tenth of a second.
    DSBUFFERDESC desc{sizeof(desc), DSBCAPS_CTRLVOLUME, 19200, 0, &f};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    EXPECT_EQ(b->TestPlay(4, nullptr), DSERR_INVALIDCALL) << "the device plays it, not the test";
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(b->Stop(), DS_OK);
    b->Release();
    ds->Release();
}

}  // namespace
