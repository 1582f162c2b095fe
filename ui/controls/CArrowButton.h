// A simple button that tells its time line about hover changes (the time
// line ignores them). The time line is not owned. GUI thread only.
#pragma once

#include "ui/controls/CSimpleButton.h"

class CTimeline;

class CArrowButton : public CSimpleButton {
    Q_OBJECT
public:
    using CSimpleButton::CSimpleButton;

    void SetTimeline(CTimeline* timeline) { m_timeLine = timeline; }
    CTimeline* Timeline() const { return m_timeLine; }

protected:
    void OnHover(bool hovering) override;

private:
    CTimeline* m_timeLine = nullptr;
};
