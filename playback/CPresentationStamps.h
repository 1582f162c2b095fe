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
    // The frame goes to the decoder.
    void Fed(const CMediaFrame& frame);
    // The frame is let go without a picture.
    void Forget(const CMediaFrame& frame);
    // The frame, stored after the reference fed last (a key frame or
    // another) but shown before it, is left out unfed. The stamps run in
    // stored order, so the pictures still to come take the later stamps: the
    // left-out frame's stamp waits in place of the earliest one, which was
    // the place in showing order the left-out picture would have taken.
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
    };
    std::vector<Waiting>::iterator Find(const CMediaFrame& frame);

    std::vector<Waiting> m_waiting;
    uint64_t m_fedCount = 0;
};
