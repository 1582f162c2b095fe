// Encodes a camera's numbered pictures for the demo sets: 320x240 H.264, 20
// a second, each picture carrying its number as a row of 16-pixel blocks 48
// pixels below its top (bit n lit in block n from the left, clear of the
// player's text over a tile) over a background that moves with the number.
// A run of consecutive numbers is one stream that starts on a key frame and
// has one every 20 pictures, so a camera's key frames lie wherever its
// pictures start (at any phase of the second) and a camera that stops and
// starts again begins on a key frame. Runs on the tool's main thread.
#pragma once

#include <vector>

#include "support/CTestVideoEncoder.h"

class CNumberedVideo {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr int kFps = 20;

    // hue picks the background's colour (a channel's own).
    explicit CNumberedVideo(int hue) : m_hue(hue) {}
    // One packet per number, in the order given (rising); false with a
    // message on stderr when the encoder is missing or fails.
    bool Encode(const std::vector<int>& numbers, std::vector<EncodedPicture>* out) const;

private:
    // The picture of a number: 4:2:0 planes Y, U, V one after the other.
    std::vector<uint8_t> Paint(int number) const;

    int m_hue;
};
