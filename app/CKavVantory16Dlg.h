// The program's main window: a frameless dialog with a painted grey skin, a
// toolbar of skinned buttons across its top band, the camera list and the tile
// container side by side in split panes, and the playback bar in the bottom
// band. Owns the viewer controller, every child window and the toolbar; turns
// each button into one call on the viewer (through IMainDialogViewer) or on a
// child, and offers the viewer the IMainDialog operations.
// Threads: the user-interface thread, except SetDewarpView (posted to the
// user-interface thread when called from another) and PushZoomPicture (the
// zoom panel copies the picture under its own lock).
#pragma once

#include <QPointer>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "viewer/CViewerCore.h"
#include "viewer/IMainDialog.h"
#include "ui/dialogs/CDialogRunner.h"
#include "ui/dialogs/CSplitDialog.h"
#include "app/CUiStringTable.h"

class CBandDrag;
class CDewarpViewerAdapter;
class CDewarpingDlg;
class CDigitalZoomDlg;
class CInternetTest;
class CTileContainer;
class CTileContainerViewerAdapter;
class CCameraListViewerAdapter;
class CCameraTreeWindow;
class CMapViewAdapter;
class CPlaybackDlg;
class CBitmapSlider;
class CMainDialogViewerAdapter;
class CSimpleButton;
class IMainDialogViewer;
class QMenu;

class CKavVantory16Dlg : public CSplitDialog, public IMainDialog {
    Q_OBJECT
public:
    // commands: where the toolbar's viewer calls go; null for the dialog's own
    // viewer controller.
    explicit CKavVantory16Dlg(QWidget* parent = nullptr, IMainDialogViewer* commands = nullptr);
    ~CKavVantory16Dlg() override;

    CViewerCore& Viewer() { return m_viewer; }

    // ---- Start sequence ----
    // The initialisation, once, before the window is first shown: language, caption,
    // CD flag, work folder with the carried files, Warplens, the engine, the
    // toolbar, panes and panels, the set and the map page. Answers true.
    bool InitDialog();
    // The program's path: the set lies beside it and the CD flag comes from
    // its folder. Empty (the default) for the running executable.
    void SetExecutablePath(const std::string& path);
    // Where the viewer's and the children's dialogs and message boxes run;
    // null for the window's own runner. Before the children are made.
    void SetDialogRunner(IDialogRunner* dialogs) { m_dialogOverride = dialogs; }
    void BuildToolbar();
    void CreateChildPanes();
    // The digital-zoom panel and the dewarp toolbar, both hidden.
    void CreateToolPanels();
    void SetCdFlag(int flag) { m_cdFlag = flag ? 1 : 0; }
    int CdFlag() const { return m_cdFlag; }
    void SetWorkFolder(const std::string& folder) { m_workFolder = folder; }
    const std::string& WorkFolder() const { return m_workFolder; }

    // ---- Window ----
    void ToggleMaximize();
    bool IsMaximised() const { return m_maximised != 0; }
    QRect SavedWindowRect() const { return m_savedWindowRect; }

    // ---- Split buttons and aspect groups ----
    void ShowAspectGroup(int wide);
    void SetSplitMode(int32_t tiles) override;
    void RestrictToQuadSplit() override;
    int SplitMode() const { return m_splitMode; }
    int WideGroup() const { return m_wideGroup; }
    int GroupsFrozen() const { return m_groupsFrozen; }

    // ---- Toolbar commands (the buttons' handlers) ----
    void OnCommand(int id);
    bool IsMuted() const { return m_muted != 0; }
    int AspectMode() const { return m_aspectMode; }

    // ---- The controls, for the layout and tests ----
    CSimpleButton* Button(int id) const;
    CBitmapSlider* VolumeSlider() const { return m_volumeSlider; }
    QWidget* TileArea() const;
    CTileContainer* Tiles() const { return m_tiles; }
    CDigitalZoomDlg* ZoomPanel() const { return m_zoomPanel; }
    CDewarpingDlg* DewarpBar() const { return m_dewarpBar; }
    QWidget* CameraArea() const;
    CCameraTreeWindow* CameraList() const;
    QWidget* PlaybackArea() const;
    CPlaybackDlg* PlaybackBar() const { return m_playbackBar; }
    CSplitPane* UpperPane() const { return m_upperPane; }

    // ---- IMainDialog ----
    void* GetWindow() const override { return const_cast<CKavVantory16Dlg*>(this); }
    int32_t IsCdDrive() const override { return m_cdFlag; }
    int32_t IsOnCdDrive() const { return m_cdFlag; }
    void EnableZoomButton(int32_t enable) override;
    void RequestClose() override;
    void SetDewarpLens(int32_t lens) override;
    void SetDewarpMount(int32_t mount) override;
    void SetDewarpView(int32_t view) override;
    void SetRatioMode(int32_t mode, int32_t enable) override;
    int32_t IsZoomPanelEnabled() const override;
    void EnableZoomPanel(int32_t enable) override;
    void DrawZoomPicture(const VideoPicture* picture) override;
    void SetZoomRect(double x, double y, double width, double height, int32_t percent) override;
    void PushZoomPicture(const VideoPicture& picture, int32_t force) override;
    void ResetWatermarkButton() override;
    void ShowForgedWatermark() override;
    void EnableSoundControls(int32_t enable) override;

    // Notes each shut-down step ("CloseAll", "Vidrune_term") for the start-up's
    // order check; empty by default.
    void SetStepObserver(std::function<void(const std::string&)> observer)
    {
        m_stepObserver = std::move(observer);
    }
    // The close handling: stops playback and the engine once; the window then
    // closes.
    void ShutDown();
    // Whether the engine was started by this window (so the close stops it).
    void SetEngineStarted(bool started) { m_engineStarted = started; }
    // The start-up's internet check has not answered yet (the map page
    // follows its answer).
    bool IsStartupInternetTestPending() const { return m_startupTestPending; }

protected:
    // The About dialog, modally (tests record it instead).
    virtual void RunAboutDialog();
    // Start-up services, replaceable in tests.
    virtual bool IsExecutableOnCdDrive();
    virtual bool CreateTempFolder(std::string* folder);
    // The carried files in their order into the folder; stops at the first
    // that cannot be written. True when all were written.
    virtual bool ExtractCarriedFiles(const std::string& folder);
    // One carried file by its resource number.
    virtual bool ExtractResourceFile(int id, const std::string& path);
    virtual void LoadWarplens(const std::string& folder);
    // Starts the internet check; answer comes later on the GUI thread (by
    // default a CInternetTest of the window's own, which never blocks).
    virtual void StartInternetTest(std::function<void(bool connected)> answer);
    virtual bool WriteMapPage(const std::string& path, const char* key);
    virtual void NavigateMap(const std::string& page);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    CSimpleButton* MakeButton(int id);
    void PlaceRightControls();
    void ApplyDewarpView(int32_t view);
    void OnSplitButton(int id);
    void OnGroup43();
    void OnGroup169();
    void OnSound();
    void OnSliderMessage(uint32_t message, uintptr_t control, intptr_t position);
    void OnRatio();
    void OnVerify();
    void OnDewarpArrow();
    void OnDigitalZoom();
    bool InCorner(const QPoint& point) const;
    IDialogRunner* Dialogs();
    ICameraList* CameraListInterface();
    ITileContainer* TileContainerInterface();
    IPlaybackBar* PlaybackBarInterface();
    // Key handling of the message pre-translation; true when swallowed.
    bool PreTranslateKey(int key);
    void NoteStep(const std::string& step);
    // The start-up check answered: with a connection, the map page is written
    // and shown.
    void OnStartupInternetAnswer(bool connected);
    static int SplitButtonId(int tiles);

    CViewerCore m_viewer;
    CDialogRunner m_dialogRunner{this};
    CUiStringTable m_strings;
    IDialogRunner* m_dialogOverride = nullptr;
    bool m_initialised = false;
    std::unique_ptr<CMainDialogViewerAdapter> m_adapter;
    IMainDialogViewer* m_commands;
    std::unique_ptr<CTileContainerViewerAdapter> m_tileAdapter;
    CTileContainer* m_tiles = nullptr;
    std::unique_ptr<CCameraListViewerAdapter> m_cameraListAdapter;
    QPointer<CCameraTreeWindow> m_cameraList;
    std::unique_ptr<CMapViewAdapter> m_mapView;
    CPlaybackDlg* m_playbackBar = nullptr;
    QPointer<QWidget> m_levelPopup;
    CSplitPane* m_rootPane = nullptr;
    CSplitPane* m_upperPane = nullptr;
    CSplitPane* m_lowerPane = nullptr;
    std::array<CSimpleButton*, 100> m_buttons{};  // by id - 1000
    CBitmapSlider* m_volumeSlider = nullptr;
    CBandDrag* m_bandDrag = nullptr;
    int m_splitMode = 0;
    int m_wideGroup = 0;
    int m_muted = 0;
    QRect m_savedWindowRect;
    int m_maximised = 0;
    int m_cdFlag = 0;
    std::string m_workFolder;
    int m_splitStripX = 0;
    int m_dewarpPictureX = 0;
    int m_aspectMode = 1;
    int m_groupsFrozen = 0;

    // The corner resize: the cursor it replaced, and the manual follow where
    // the window system refuses its own resize.
    bool m_cornerCursor = false;
    bool m_cornerResizing = false;
    QPoint m_cornerGrab;
    QSize m_cornerStartSize;

    // Render workers push pictures to the panel: made before the set loads,
    // deleted after the viewer stopped them.
    CDigitalZoomDlg* m_zoomPanel = nullptr;
    std::unique_ptr<CDewarpViewerAdapter> m_dewarpAdapter;
    CDewarpingDlg* m_dewarpBar = nullptr;

    bool m_engineStarted = false;
    bool m_shutDown = false;
    CInternetTest* m_internetTest = nullptr;
    bool m_startupTestPending = false;
    std::function<void(const std::string&)> m_stepObserver;
};
