// The camera list, the left pane of the main window: one row per channel of
// the set (16 at most) with a check button; a click selects the tile showing
// the channel, a double click puts a channel that no tile shows into a free
// tile. With GPS data it has a "Camera" and a "GPS" tab; the GPS tab shows the
// map and a text panel with the newest position, which a 200 ms timer takes
// from the GPS queue and hands to the map (the panel follows the queue even
// while the map has no page). The internet check behind the GPS tab runs
// without blocking; the tab opens when it answers.
// Owns its buttons, fonts, brushes and the GPS queue; the map view is a child
// window it places but does not own; the viewer, dialogs are not owned.
// Threads: the GUI thread, except ParseGpsSentence (the play control's
// scheduler thread), which only parses and stores under the queue's lock.
#pragma once

#include <QBrush>
#include <QFont>
#include <QWidget>

#include <array>
#include <functional>

#include "viewer/ICameraList.h"
#include "ui/cameras/CGpsQueue.h"

class CPngButton;
class ICameraListViewer;
class IDialogRunner;
class IMapView;

class CCameraTreeWindow : public QWidget, public ICameraList {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 16;
    static constexpr int kGpsTimerMs = 200;

    CCameraTreeWindow(ICameraListViewer* viewer, QWidget* parent);
    ~CCameraTreeWindow() override;

    // The map child window (none: the GPS tab shows only the text panel).
    void SetMapView(IMapView* browser);
    // Where the plain message box goes (the main window's runner); none:
    // no box.
    void SetDialogs(IDialogRunner* dialogs) { m_dialogs = dialogs; }
    // Starts the internet check behind the GPS tab; the answer comes later on
    // the GUI thread. By default a CInternetTest of the window's own.
    using InternetTestStart = std::function<void(std::function<void(bool connected)> answer)>;
    void SetInternetTest(InternetTestStart start) { m_internetTest = std::move(start); }
    // The connected-state question behind the map's navigation; by default
    // the platform's InternetGetConnectedState.
    void SetConnectedStateTest(std::function<bool()> test) { m_connectedTest = std::move(test); }

    // ICameraList
    void SetGpsAvailable(int32_t available) override;
    void AddCamera(const std::string& title, int32_t channelId) override;
    void MarkChannelShown(int32_t channelId) override;
    void MarkChannelHidden(int32_t channelId) override;
    void SelectChannel(int32_t channelId) override;
    void ClearPolyline() override;
    void ParseGpsSentence(uint32_t second, const TIME_ZONE_INFORMATION& zone, std::string format,
                          std::string content) override;

    // Loads the map page when the system has a network connection.
    void NavigateMap(const QString& pagePath);
    // 1: the camera list; 0: the GPS tab (map, panel, timer).
    void ShowTab(int32_t camera);
    void MoveSelection(bool down);
    // One tick of the GPS timer.
    void OnGpsTimer();

    // The panel's text for a record ("\r\n" between lines).
    static QString FormatGpsPanel(const GpsRecord& record);

    int32_t GetCount() const { return m_count; }
    int32_t GetSelected() const { return m_selected; }
    bool IsCameraTab() const { return m_cameraTab != 0; }
    bool IsGpsTimerRunning() const { return m_timerId != 0; }
    bool IsPageLoaded() const { return m_pageLoaded != 0; }
    // A click on the GPS tab waits for the internet check's answer.
    bool IsInternetTestPending() const { return m_internetTestPending; }
    const GpsRecord& GetCurrent() const { return m_current; }
    QString GetEntryName(int index) const;
    int32_t GetEntryChannel(int index) const;
    bool IsEntryShown(int index) const;
    QRect GetRowRect(int index) const;
    CPngButton* GetButton(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Entry {
        QRect row;
        QString name;
        int32_t channelId = 0;
        int32_t shown = 0;
        CPngButton* button = nullptr;
    };

    void EraseBackground(QPainter& painter);
    void PaintTabs(QPainter& painter);
    void PaintRows(QPainter& painter);
    void PaintGpsPanel(QPainter& painter);
    void SetShown(int32_t channelId, int32_t shown);
    int FindEntry(int32_t channelId) const;
    int EntryAt(const QPoint& point) const;
    int FirstTileShowing(int32_t channelId) const;
    void Select(int index);
    void Unselect(int index);
    void OnTabClick(const QPoint& point);
    void OnInternetAnswer(bool connected);
    QRect MapRect() const;
    QRect PanelTextRect() const;
    void ShowPlainMessage(const QString& text);

    int32_t m_gpsAvailable = 0;
    ICameraListViewer* m_viewer;
    QFont m_headingFont;
    QFont m_gpsFont;
    int32_t m_count = 0;
    int32_t m_selected = -1;
    QBrush m_normalBrush;
    QBrush m_selectedBrush;
    std::array<Entry, kMaxEntries> m_entries;
    std::array<CPngButton*, kMaxEntries> m_buttons{};
    int32_t m_cameraTab = 1;
    int m_timerId = 0;
    GpsRecord m_current;
    CGpsQueue m_gpsQueue;
    int32_t m_clearPolyline = 0;
    int32_t m_pageLoaded = 0;
    IMapView* m_browser = nullptr;
    IDialogRunner* m_dialogs = nullptr;
    InternetTestStart m_internetTest;
    bool m_internetTestPending = false;
    std::function<bool()> m_connectedTest;
};
