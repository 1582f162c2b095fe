#include "backup/CPlayOrder.h"

#include <algorithm>
#include <atomic>

#include "backup/CFileGroup.h"
#include "backup/CKavFrameIndex.h"

namespace {

std::atomic<uint64_t> g_builds{0};

// The least fall of the key-frame second inside a leg that moves the rest of
// the leg on.
constexpr int64_t kMovedFall = 2;

// One file's segments sorted by start, with the latest end among those that
// start at or before each: whether a segment spans two seconds is then one
// search, however many segments the file holds.
class SegmentReach {
public:
    explicit SegmentReach(CKavFile& file)
    {
        if (const CKavSegmentList* list = file.GetSegmentList())
            m_segments.assign(list->GetSegments(), list->GetSegments() + list->GetCount());
        std::sort(m_segments.begin(), m_segments.end(),
                  [](const Segment& a, const Segment& b) { return a.start < b.start; });
        uint32_t reach = 0;
        for (const Segment& s : m_segments) {
            reach = std::max(reach, s.end);
            m_reach.push_back(reach);
        }
    }
    // The latest end of a segment that starts at or before the second and
    // reaches it; `second` itself when none does.
    uint32_t ReachFrom(uint32_t second) const
    {
        const auto after = std::upper_bound(
            m_segments.begin(), m_segments.end(), second,
            [](uint32_t t, const Segment& s) { return t < s.start; });
        if (after == m_segments.begin())
            return second;
        return std::max(second, m_reach[size_t(after - m_segments.begin()) - 1]);
    }

private:
    std::vector<Segment> m_segments;
    std::vector<uint32_t> m_reach;
};

struct KeyFrame {
    uint32_t stamp;
    int32_t file;
};

// A group's own legs and covered stretches, in recorder seconds.
struct GroupLayout {
    std::vector<KeyFrame> keys;
    std::vector<int32_t> keyLeg;
    std::vector<int32_t> keySpan;  // the stretch each key frame opens or continues
    std::vector<PlaySpan> spans;   // play fields filled later
    // Per stretch: the seconds it is moved on past the stretches before it in
    // its leg, where the clock was put back too little to start a leg.
    std::vector<int64_t> spanMoved;
    int32_t legs = 0;
};

GroupLayout LayOut(const CFileGroup& group)
{
    GroupLayout out;
    std::vector<SegmentReach> reach;
    for (int32_t i = 0; i < group.GetFileCount(); ++i) {
        CKavFile* file = group.GetFile(i);
        reach.emplace_back(*file);
        if (const CKavFrameIndex* index = file->GetFrameIndex())
            for (const KeyFrameEntry& e : index->GetEntries())
                out.keys.push_back({e.time, i});
    }
    if (out.keys.empty())
        return out;
    int32_t leg = 0;
    for (size_t n = 0; n < out.keys.size(); ++n) {
        if (n > 0 && int64_t(out.keys[n - 1].stamp) - int64_t(out.keys[n].stamp) >
                         CPlayOrder::kSetBackMs / 1000)
            ++leg;
        out.keyLeg.push_back(leg);
    }
    out.legs = leg + 1;
    // Stretches: key frames of one leg, rising, whose gap is short or that a
    // segment of their file spans. A stretch ends where its last segment ends
    // (the pictures after its last key frame), short of the next key frame.
    size_t first = 0;
    for (size_t n = 0; n < out.keys.size(); ++n) {
        const KeyFrame& k = out.keys[n];
        const SegmentReach& r = reach[size_t(k.file)];
        const bool last = n + 1 == out.keys.size();
        bool joins = false;
        if (!last) {
            const KeyFrame& next = out.keys[n + 1];
            joins = out.keyLeg[n + 1] == out.keyLeg[n] && next.stamp >= k.stamp &&
                    (next.stamp - k.stamp <= CPlayOrder::kCoveredGapSeconds ||
                     (next.file == k.file && r.ReachFrom(k.stamp) >= next.stamp));
        }
        if (joins)
            continue;
        // Past the last key frame, as long as one group of pictures (the
        // step from the key frame before), within what a segment spans:
        // segments of a file whose clock was set back overlap, and one of
        // the next leg would reach too far.
        uint32_t end = r.ReachFrom(k.stamp);
        const bool sameLeg = !last && out.keyLeg[n + 1] == out.keyLeg[n];
        if (n > first && k.stamp > out.keys[n - 1].stamp)
            end = std::min(end, k.stamp + (k.stamp - out.keys[n - 1].stamp) - 1);
        else if (sameLeg && out.keys[n + 1].stamp < k.stamp)
            end = std::min(end, k.stamp);  // a lone key frame before the clock was put back
        if (sameLeg && out.keys[n + 1].stamp > k.stamp)
            end = std::min(end, out.keys[n + 1].stamp - 1);
        uint32_t start = out.keys[first].stamp;
        for (size_t m = first; m <= n; ++m)
            start = std::min(start, out.keys[m].stamp);
        out.keySpan.resize(n + 1, int32_t(out.spans.size()));
        out.spans.push_back({0, 0, start, std::max(end, start), out.keyLeg[n]});
        first = n + 1;
    }
    // A clock put back by two seconds or so inside a leg repeats seconds the
    // stretch before already covers: what follows plays after that stretch,
    // not over it (nor all at once on its last second). A fall of one second
    // stays where it is: it is as often a correction of a fraction of a
    // second seen through key frames less than a second apart, and moving a
    // channel on by whole seconds for each would set it apart from the others.
    int64_t moved = 0;
    size_t key = 0;  // the first key frame of stretch j
    for (size_t j = 0; j < out.spans.size(); ++j) {
        const PlaySpan& s = out.spans[j];
        if (j == 0 || out.spans[j - 1].leg != s.leg) {
            moved = 0;
        } else if (int64_t(out.keys[key - 1].stamp) - int64_t(out.keys[key].stamp) >= kMovedFall) {
            const PlaySpan& before = out.spans[j - 1];
            moved += std::max<int64_t>(0, int64_t(before.stampEnd) + 1 - int64_t(s.stampStart));
        }
        out.spanMoved.push_back(moved);
        while (key < out.keys.size() && out.keySpan[key] == int32_t(j))
            ++key;
    }
    return out;
}

}  // namespace

uint64_t CPlayOrder::BuildCount() { return g_builds.load(std::memory_order_relaxed); }

void CPlayOrder::Build(const std::vector<CFileGroup*>& groups)
{
    g_builds.fetch_add(1, std::memory_order_relaxed);
    std::vector<GroupLayout> layouts;
    int32_t legs = 0;
    for (CFileGroup* g : groups) {
        layouts.push_back(g ? LayOut(*g) : GroupLayout{});
        legs = std::max(legs, layouts.back().legs);
    }
    // Each leg of the set spans the seconds its channels cover in it.
    std::vector<uint32_t> legStart(size_t(legs), UINT32_MAX), legEnd(size_t(legs), 0);
    for (const GroupLayout& l : layouts) {
        for (size_t j = 0; j < l.spans.size(); ++j) {
            const PlaySpan& s = l.spans[j];
            legStart[size_t(s.leg)] = std::min(legStart[size_t(s.leg)], s.stampStart);
            legEnd[size_t(s.leg)] = uint32_t(std::clamp<int64_t>(
                std::max<int64_t>(legEnd[size_t(s.leg)], s.stampEnd + l.spanMoved[j]), 0, UINT32_MAX));
        }
    }
    std::vector<int64_t> legBase(size_t(legs), 0);
    for (int32_t k = 1; k < legs; ++k)
        legBase[size_t(k)] = legBase[size_t(k - 1)] +
                             (int64_t(legEnd[size_t(k - 1)]) - legStart[size_t(k - 1)] + 1) * 1000;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i])
            continue;
        GroupLayout& l = layouts[i];
        GroupPlayTimes times;
        times.legBase = legBase;
        times.legStart = legStart;
        auto playOf = [&](int32_t leg, uint32_t stamp) {
            return legBase[size_t(leg)] + (int64_t(stamp) - legStart[size_t(leg)]) * 1000;
        };
        int64_t floor = 0;
        for (size_t n = 0; n < l.keys.size(); ++n) {
            // Jitter of the recorded clock inside a leg never runs play back.
            const int64_t moved = l.spanMoved[size_t(l.keySpan[n])] * 1000;
            floor = std::max(floor, playOf(l.keyLeg[n], l.keys[n].stamp) + moved);
            times.keyStamp.push_back(l.keys[n].stamp);
            times.keyLeg.push_back(l.keyLeg[n]);
            times.keyPlayMs.push_back(floor);
        }
        for (size_t j = 0; j < l.spans.size(); ++j) {
            PlaySpan s = l.spans[j];
            const int64_t moved = l.spanMoved[j] * 1000;
            s.playStart = playOf(s.leg, s.stampStart) + moved;
            s.playEnd = playOf(s.leg, s.stampEnd) + 999 + moved;
            times.spans.push_back(s);
        }
        groups[i]->SetPlayTimes(std::move(times));
    }
}

bool CPlayOrder::PlayOfSecond(const GroupPlayTimes& times, uint32_t second, int64_t* play,
                              bool first)
{
    bool found = false;
    for (const PlaySpan& s : times.spans) {
        if (s.stampStart <= second && second <= s.stampEnd) {
            *play = s.playStart + (int64_t(second) - s.stampStart) * 1000;
            found = true;
            if (first)
                return true;
        }
    }
    return found;
}

uint32_t CPlayOrder::SecondOfPlay(const GroupPlayTimes& times, int64_t play)
{
    if (times.legBase.empty())
        return 0;
    const auto after = std::upper_bound(times.legBase.begin(), times.legBase.end(), play);
    const size_t leg = after == times.legBase.begin() ? 0 : size_t(after - times.legBase.begin()) - 1;
    int64_t second = int64_t(times.legStart[leg]) + (play - times.legBase[leg]) / 1000;
    // The stretch at or before the place, in the same leg, gives its clock:
    // a stretch may be moved on past one whose seconds it repeats.
    const auto span =
        std::upper_bound(times.spans.begin(), times.spans.end(), play,
                         [](int64_t p, const PlaySpan& s) { return p < s.playStart; });
    if (span != times.spans.begin() && size_t(std::prev(span)->leg) == leg)
        second = int64_t(std::prev(span)->stampStart) + (play - std::prev(span)->playStart) / 1000;
    return uint32_t(std::clamp<int64_t>(second, 0, UINT32_MAX));
}

bool CPlayOrder::CoversPlay(const GroupPlayTimes& times, int64_t play)
{
    const auto after =
        std::upper_bound(times.spans.begin(), times.spans.end(), play,
                         [](int64_t p, const PlaySpan& s) { return p < s.playStart; });
    if (after == times.spans.begin())
        return false;
    return play <= std::prev(after)->playEnd;
}
