// What the playback bar calls on the viewer controller: the loaded check,
// the transport commands, the speed it steps from, the seek of the time line
// and the forged-video notice. GUI thread only.
#pragma once

#include <cstdint>

class IPlaybackViewer {
public:
    virtual ~IPlaybackViewer() = default;

    virtual int32_t IsLoaded() const = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // The current speed as a signed 8-bit value; in slow mode the divisor.
    virtual int32_t GetSpeed() const = 0;
    virtual int32_t IsSlowMode() const = 0;
    virtual void SlowPlay(int8_t speed) = 0;
    virtual void ChangeSpeed(int8_t speed) = 0;
    // command 6 steps forward, 7 backward.
    virtual void Step(int8_t command) = 0;
    virtual void NextRecord() = 0;
    virtual void PreRecord() = 0;
    // A recorder-local second of the time line.
    virtual void SeekWithDst(int64_t local, int32_t unused) = 0;
    virtual void ShowForgedNotice(int32_t channelId) = 0;
};
