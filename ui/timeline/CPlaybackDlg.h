// The transport bar along the bottom of the main window: eight transport
// buttons in a paused or a playing set, the fast and slow speed stepping,
// three time-line zoom buttons, two page arrows and the time line, whose
// seeks it forwards. Owns its buttons and the time line; reaches the viewer
// controller through IPlaybackViewer. GUI thread only, except PostPause and
// PostForgedNotice, which only post a message to the bar from any thread.
#pragma once

#include <QBrush>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "viewer/IPlaybackBar.h"
#include "ui/timeline/CTimeline.h"

class CArrowButton;
class CPngButton;
class CSimpleButton;
class CViewerCore;
class IDialogRunner;
class IPlaybackViewer;

constexpr uint32_t WM_PLAYBAR_PAUSE = 0x0400 + 1;
constexpr uint32_t WM_PLAYBAR_FORGED = 0x0400 + 2;

class CPlaybackDlg : public QWidget, public IPlaybackBar {
    Q_OBJECT
public:
    // Button ids, as the bar's template numbers them.
    enum : int {
        kPrevRecord = 1001,
        kStepBackward = 1002,
        kForward = 1003,
        kStop = 1004,
        kPlayPause = 1005,
        kBackward = 1006,
        kStepForward = 1007,
        kNextRecord = 1008,
        kZoomIn = 1009,
        kZoomOut = 1010,
        kZoomReset = 1011,
        kSeparator = 1012,
        kPageDown = 120,
        kPageUp = 121,
        kTimelineId = 100,
    };

    CPlaybackDlg(IPlaybackViewer& viewer, QWidget* parent = nullptr);
    // Over the viewer controller itself (an adapter of its own).
    CPlaybackDlg(CViewerCore& viewer, QWidget* parent = nullptr);
    ~CPlaybackDlg() override;

    // Takes the parent, places the bar above its client bottom and shows it.
    void Create(QWidget* parent);
    // Where the bar's and the time line's message boxes go (the main
    // window's runner); none: no box.
    void SetDialogs(IDialogRunner* dialogs);

    // ---- IPlaybackBar ----
    ITimeline* GetTimeline() override { return &m_timeline; }
    void ResetButtons() override;
    // TRUE: the paused set; FALSE: the playing set.
    void SetPlayButtons(int32_t paused) override;
    void OnStop() override;
    void SetTimelineTime(LocalSeconds t) override;
    void PostPause() override;
    void PostForgedNotice(int32_t channelId) override;

    // The time line's seek when a drag ends.
    void Seek(int row, int64_t time, int64_t savedTime);

    CTimeline& Timeline() { return m_timeline; }
    // A button by its id; null for an unknown id.
    QWidget* Button(int id) const;
    bool IsFast() const { return m_fast; }
    bool IsSlow() const { return m_slow; }
    // The PNG shown on an image button, 0 for others.
    int ButtonImage(int id) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Build();
    CPngButton* MakeImageButton(int id, int x, int y);
    void OnTransport(int id);
    void NotLoadedMessage();
    void OnPlayPause();
    void OnForward();
    void OnBackward();
    // The paused-set changes of the first slow press.
    void StartSlow();
    void SetImage(int id, int png);

    std::unique_ptr<IPlaybackViewer> m_ownAdapter;
    IPlaybackViewer& m_viewer;
    CTimeline m_timeline;
    IDialogRunner* m_dialogs = nullptr;
    bool m_fast = false;
    bool m_slow = false;
    QBrush m_backgroundBrush;
    QImage m_background;
    CPngButton* m_backward = nullptr;
    CPngButton* m_stop = nullptr;
    CPngButton* m_playPause = nullptr;
    CPngButton* m_forward = nullptr;
    CPngButton* m_prevRecord = nullptr;
    CPngButton* m_stepBackward = nullptr;
    CPngButton* m_stepForward = nullptr;
    CPngButton* m_nextRecord = nullptr;
    CSimpleButton* m_zoomIn = nullptr;
    CSimpleButton* m_zoomOut = nullptr;
    CSimpleButton* m_zoomReset = nullptr;
    CSimpleButton* m_separator = nullptr;
    CArrowButton* m_pageDown = nullptr;
    CArrowButton* m_pageUp = nullptr;
};
