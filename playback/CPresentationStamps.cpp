#include "playback/CPresentationStamps.h"

#include <algorithm>

#include "backup/CMediaFrame.h"
#include "playback/MediaTime.h"

std::vector<CPresentationStamps::Waiting>::iterator CPresentationStamps::Find(
    const CMediaFrame& frame)
{
    return std::find_if(m_waiting.begin(), m_waiting.end(),
                        [&](const Waiting& w) { return w.frame == &frame; });
}

void CPresentationStamps::Fed(const CMediaFrame& frame)
{
    // A frame at the address of one let go unnoticed is a new frame.
    Forget(frame);
    const FrameInfo& info = frame.GetInfo();
    // A frame without a valid stamp keeps its own; none is passed to it.
    if (info.milliseconds >= 1000)
        return;
    m_waiting.push_back(
        {&frame, m_fedCount++, info.time, info.milliseconds, info.recorderLocalTime,
         frame.GetPlayMs()});
    // A decoder that keeps giving nothing leaves stamps no picture will take.
    if (m_waiting.size() > kMaxHeldPictures)
        m_waiting.erase(m_waiting.begin());
}

void CPresentationStamps::Forget(const CMediaFrame& frame)
{
    auto it = Find(frame);
    if (it != m_waiting.end())
        m_waiting.erase(it);
}

void CPresentationStamps::Skipped(const CMediaFrame& frame)
{
    const FrameInfo& info = frame.GetInfo();
    if (info.milliseconds >= 1000 || m_waiting.empty())
        return;
    // Waiting stamps, in rising order, fall to the pictures still to come in
    // showing order. All of those but the reference fed last come before the
    // left-out picture, however many the decoder holds back: among the
    // waiting stamps and its own, its place is next to last, and the stamp
    // there goes unused. The entry that held it takes the left-out one's.
    auto earlier = [](const Waiting& a, const Waiting& b) {
        return MediaMs(a.second, a.milliseconds) < MediaMs(b.second, b.milliseconds);
    };
    const int64_t own = MediaMs(info.time, info.milliseconds);
    auto last = std::max_element(m_waiting.begin(), m_waiting.end(), earlier);
    auto slot = last;
    if (own < MediaMs(last->second, last->milliseconds)) {
        auto before = m_waiting.end();
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (it != last && (before == m_waiting.end() || earlier(*before, *it)))
                before = it;
        }
        // Stamps in showing order: the left-out picture's own is its place's.
        if (before == m_waiting.end() || own >= MediaMs(before->second, before->milliseconds))
            return;
        slot = before;
    }
    slot->second = info.time;
    slot->milliseconds = info.milliseconds;
    slot->localSecond = info.recorderLocalTime;
    slot->playMs = frame.GetPlayMs();
}

void CPresentationStamps::Restamp(CMediaFrame& owner)
{
    auto own = Find(owner);
    if (own == m_waiting.end())
        return;
    const uint64_t fed = own->fed;
    // Every frame fed before a key frame is shown before it: when a key
    // frame's picture comes, those still waiting never gave theirs (pictures
    // a decoder dropped, as when a channel moves between decoders).
    const bool key = owner.GetInfo().kind == FRAME_KIND_KEY;
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                   [&](const Waiting& w) {
                                       return w.fed + kMaxHeldPictures < fed || (key && w.fed < fed);
                                   }),
                    m_waiting.end());
    own = Find(owner);
    // A picture shown early comes from a frame fed after those it leans on,
    // so stamps pass only from frames fed earlier. Pictures that come out in
    // feeding order (backward play feeds later frames first) keep their own.
    auto earliest = own;
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        if (it->fed <= fed && MediaMs(it->second, it->milliseconds) <
                                  MediaMs(earliest->second, earliest->milliseconds))
            earliest = it;
    }
    // The owner's own entry may hold a stamp passed on to it earlier.
    FrameInfo& info = owner.GetInfo();
    info.time = earliest->second;
    info.milliseconds = earliest->milliseconds;
    info.recorderLocalTime = earliest->localSecond;
    owner.SetPlayMs(earliest->playMs);
    if (earliest != own) {
        // The earlier frame's picture, still to come, takes the owner's stamp.
        earliest->second = own->second;
        earliest->milliseconds = own->milliseconds;
        earliest->localSecond = own->localSecond;
        earliest->playMs = own->playMs;
    }
    m_waiting.erase(own);
}
