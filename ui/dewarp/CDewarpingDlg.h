// The dewarp toolbar: a narrow bar over the main window, under its toolbar,
// offering the selected channel's fisheye lens, its mount (wall, ceiling,
// ground) with two arrow buttons, and nine view-mode buttons enabled by what
// the lens and mount allow. Every change the user makes goes to the viewer
// as one SetFisheyeMode call. The bar hides when a press or the focus goes
// elsewhere. Owns its controls; the viewer is the caller's and outlives it.
//
// Threads: GUI thread only (the render worker's view changes reach
// SelectView through the main window, posted).
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>

class CSimpleButton;
class IDewarpViewer;
class IDialogRunner;
class QComboBox;

class CDewarpingDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kViewButtons = 9;
    static constexpr int kLensListControl = 1073;
    static constexpr int kMountUpControl = 1058;
    static constexpr int kMountDownControl = 1059;
    static constexpr int kOverviewCode = 2;
    // Where the bar sits in its parent, and its height.
    static constexpr int kLeft = 35;
    static constexpr int kTop = 86;
    static constexpr int kHeight = 33;

    explicit CDewarpingDlg(QWidget* parent = nullptr);
    ~CDewarpingDlg() override;

    // Keeps the viewer and builds the bar inside parent, hidden. False when
    // it exists already.
    bool Create(IDewarpViewer* viewer, QWidget* parent);

    void SetLens(int32_t lens);
    // Stores the mount and enables the view buttons it allows with the lens.
    void SetMount(int32_t mount);
    // Checks the view's button (the overview's for a code outside 2..10)
    // and stores the code.
    void SelectView(int32_t view);
    // The main window's picture of the current view.
    QImage GetViewBitmap() const;
    static int32_t ViewBitmapId(int32_t view);

    int32_t GetLens() const { return m_lens; }
    int32_t GetMount() const { return m_mount; }
    int32_t GetView() const { return m_view; }
    // The mount's label; "NONE" for a mount without a name.
    QString MountName() const;
    // Where the label is drawn, and its font: the bar's, smaller where the
    // name would not fit the label otherwise.
    static QRect MountLabelRect() { return QRect(85, 1, 45, 31); }
    QFont MountLabelFont() const;
    CSimpleButton* ViewButton(int32_t control) const;
    CSimpleButton* MountUpButton() const { return m_mountUp; }
    CSimpleButton* MountDownButton() const { return m_mountDown; }
    QComboBox* LensList() const { return m_lensList; }

    // Where the message dialog of a refused view goes (the main window's
    // runner); none: no dialog.
    void SetDialogs(IDialogRunner* dialogs) { m_dialogs = dialogs; }
    // A press on this widget (the main window's toggle for the bar) is left
    // to it instead of hiding the bar.
    void IgnorePressesOn(QWidget* widget) { m_toggle = widget; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void OnLensChosen(int row);
    void OnViewButton(int index);
    void OnMountButton(bool up);
    void ApplyEnableColumn(int column);
    void SendMode();
    bool Owns(const QWidget* widget) const;
    void OnFocusChanged(QWidget* now);

    QComboBox* m_lensList = nullptr;
    std::array<CSimpleButton*, kViewButtons> m_viewButtons{};
    std::array<CSimpleButton*, kViewButtons> m_separators{};
    CSimpleButton* m_mountUp = nullptr;
    CSimpleButton* m_mountDown = nullptr;
    IDewarpViewer* m_viewer = nullptr;
    int32_t m_lens = 0;
    int32_t m_mount = 1;
    int32_t m_view = 1;
    QFont m_font;
    int m_offset = 0;
    IDialogRunner* m_dialogs = nullptr;
    QWidget* m_toggle = nullptr;
    QMetaObject::Connection m_focusWatch;
    bool m_created = false;
};
