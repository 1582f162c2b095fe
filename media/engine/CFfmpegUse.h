// A call's hold on the bound FFmpeg libraries. Whoever calls FFmpeg, or
// touches FFmpeg objects it keeps between calls, holds a use for that time;
// the binder changes the table (loading or freeing the libraries) only while
// no use is held, and refuses new uses meanwhile. So no thread can be inside
// a library while it is freed, whatever thread it is and however late it
// comes: a refused caller answers as it would without FFmpeg.
//
// A use asked for on a thread that already holds one is granted at once (the
// outer use keeps the table still), so nesting never waits on itself. Cheap:
// two atomic operations on an uncontended path.
#pragma once

class CFfmpegUse {
public:
    enum Mode {
        kRefuseWhileChanging,  // callers that can do without FFmpeg this time
        kWaitWhileChanging,    // releases that must not run while the table changes
    };

    explicit CFfmpegUse(Mode mode = kRefuseWhileChanging);
    ~CFfmpegUse();
    CFfmpegUse(const CFfmpegUse&) = delete;
    CFfmpegUse& operator=(const CFfmpegUse&) = delete;

    // False only when refused: the table was being changed.
    bool Held() const { return m_held; }

    // The binder's side, under its own lock: BeginChange refuses new uses and
    // waits until every use held on other threads has ended; until EndChange
    // the binder's thread counts as holding one (its releases call FFmpeg).
    static void BeginChange();
    static void EndChange();
    // True between BeginChange and EndChange (tests wait on it).
    static bool Changing();

private:
    bool m_held = false;
};
