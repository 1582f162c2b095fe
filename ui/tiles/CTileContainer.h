// The main window's pane of video tiles: the tile window (CDisplay) over the
// client area less an 11-pixel strip at the right, and 16 group buttons in
// that strip that page through the split layout. It decides which tiles the
// layout and group show, hands those tiles' channels to the viewer
// controller, and is the controller's ITileContainer: its tile requests are
// forwarded to the tile window. Captures and prints the selected tile through
// CSnapshotTask. Owns the tile window and the buttons; the
// viewer is the caller's and outlives it.
//
// Threads: GUI thread only. Render workers reach the tile window directly
// (GetTileDisplay); it guards what they read itself.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "ui/tiles/CDisplay.h"
#include "viewer/ITileContainer.h"
#include "ui/snapshot/CSnapshotTask.h"

class CScrollButton;
class IDialogRunner;
class ITileContainerViewer;

class CTileContainer : public QWidget, public ITileContainer {
    Q_OBJECT
public:
    static constexpr int kGroupButtons = 16;
    static constexpr int kStripWidth = 11;
    static constexpr int kFirstGroupControl = 1028;
    static constexpr int kDisplayControl = 100;
    static constexpr int kStripBitmap = 218;

    explicit CTileContainer(ITileContainerViewer* viewer, QWidget* parent = nullptr);
    ~CTileContainer() override;

    // Makes the window: the group buttons and the tile window with 16 tiles
    // in the one-tile layout. False when it exists already.
    bool Create(QWidget* parent);

    // ITileContainer
    ITileDisplay* GetTileDisplay() override { return &m_display; }
    void SetLayout(int32_t layoutId, int32_t group) override;
    int32_t GetLayout() const override { return m_layout; }
    int32_t GetSelectedTile() const override;
    void SelectTile(int32_t tile, int32_t update) override;
    int32_t HasTileStream(int32_t tile) const override;
    int32_t GetTileChannel(int32_t tile) const override;
    int32_t IsTileVisible(int32_t tile) const override;
    void SetTileStream(CFileGroup* group, int32_t tile) override;
    void ClearTileStream(int32_t tile) override;
    void FlashTile(int32_t tile) override;
    void ShowSingleTile(int32_t tile) override;
    void ShowTileGroup(int32_t tile) override;
    // The selected tile's snapshot saved as a JPEG, or printed, through the
    // snapshot dialog; nothing when the tile shows no channel.
    void Capture() override;
    void Print() override;
    void DestroyDisplay() override;
    void GetZoomRect(double* x, double* y, double* w, double* h, int32_t* percent) const override;
    void SetZoomRect(double x, double y, double w, double h, int32_t percent) override;
    void ResetZoomRects() override;
    void StartDisplayTimer() override;
    void StopDisplayTimer() override;
    int32_t GetBrightness() const override;
    int32_t GetContrast() const override;
    void SetBrightness(int32_t value) override;
    void SetContrast(int32_t value) override;

    int32_t GetGroup() const { return m_group; }
    // Group g (1..16) button; null outside that range or before Create.
    CScrollButton* GroupButton(int32_t group) const;
    CDisplay& Display() { return m_display; }
    // Where the snapshot's messages go (the main window's runner); none: no
    // messages.
    void SetDialogs(IDialogRunner* dialogs) { m_dialogs = dialogs; }
    // Tests answer the snapshot's dialogs and questions.
    void SetSnapshotHooks(CSnapshotTask::Hooks hooks) { m_snapshotHooks = std::move(hooks); }

    // Group buttons of a layout id, and the tiles its group g shows as
    // [first, end); -1 buttons for an id that is not a layout.
    static int32_t GroupButtonsOf(int32_t layoutId);
    static void GroupTiles(int32_t layoutId, int32_t group, int32_t* first, int32_t* end);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnGroupButton(int32_t group);
    void SelectInRange(int32_t group);
    void RunLayout(bool full);
    void PlaceGroupButtons(int32_t count);
    static bool IsSwallowedKey(int key);
    void RunSnapshot(bool capture);

    ITileContainerViewer* m_viewer;
    int32_t m_layout = 0;
    int32_t m_group = 1;
    std::array<CScrollButton*, kGroupButtons> m_buttons{};
    CDisplay m_display;
    std::array<int32_t, kTileCount> m_visible{};
    bool m_created = false;
    CSnapshotTask::Hooks m_snapshotHooks = CSnapshotTask::Hooks::Defaults();
    IDialogRunner* m_dialogs = nullptr;
};
