// CPresentationStamps: the stamps of the frames a decoder was fed whose
// pictures have not come out yet. Recorders may stamp frames in the order they
// store them; with B-frames the decoder then gives pictures whose stamps run
// back and forth. Pictures come out in presentation order, so each one takes
// the earliest stamp still waiting among the frames fed before it, and its
// own stamp stays for a later one: shown pictures keep the recorded instants,
// in rising order. Stamps already in presentation order pass through unchanged.
// One decode thread; the owner empties it while that thread is stopped.
#pragma once

#include "backup/FrameTime.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CMediaFrame;

class CPresentationStamps {
public:
    // No decoder holds more pictures back than this (reordering and frame
    // threads together): a stamp fed that many frames before is of a frame
    // whose picture never came.
    static constexpr size_t kMaxHeldPictures = 32;

    // The frame goes to the decoder.
    void Fed(const CMediaFrame& frame);
    // The frame is let go without a picture.
    void Forget(const CMediaFrame& frame);
    // The frame, stored after the reference fed last (a key frame or
    // another) but shown before it, is left out unfed. The place in showing
    // order its picture would have taken stays empty: the stamp continuous
    // play gives that place goes unused, whichever order the recorder
    // stamped in and however many pictures the decoder holds back.
    void Skipped(const CMediaFrame& frame);
    // The owner's picture comes out: it takes the earliest waiting stamp.
    void Restamp(CMediaFrame& owner);
    void Clear() { m_waiting.clear(); }
    size_t GetCount() const { return m_waiting.size(); }

private:
    struct Waiting {
        const CMediaFrame* frame;
        uint64_t fed;
        FrameTime second;
        uint32_t milliseconds;
        LocalSeconds localSecond;
        int64_t playMs;  // the place on the play time line that goes with the stamp
    };
    std::vector<Waiting>::iterator Find(const CMediaFrame& frame);

    std::vector<Waiting> m_waiting;
    uint64_t m_fedCount = 0;
};
