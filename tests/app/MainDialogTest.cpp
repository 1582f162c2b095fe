// The main window under QTest with a recording viewer: the toolbar's places,
// split buttons and aspect groups, sound, maximise, band and corner, keys and
// the operations the viewer controller calls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <string>
#include <thread>
#include <vector>

#include "app/CKavVantory16Dlg.h"
#include "app/MainDialogControls.h"
#include "resources/strings/UiStrings.h"
#include "support/CFakeDialogs.h"
#include "ui/controls/CBitmapSlider.h"
#include "ui/dewarp/CDewarpingDlg.h"
#include "ui/zoom/CDigitalZoomDlg.h"
#include "ui/dialogs/CLevelDlg.h"
#include "ui/timeline/CPlaybackDlg.h"
#include "ui/controls/CSimpleButton.h"
#include "app/IMainDialogViewer.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/UiText.h"

namespace {

// Turns the window's calls into text in the order they arrive, so a test can compare a whole
// sequence, order and arguments included, with one expected list. RedrawAll leaves no entry, so
// repaints don't disturb those lists.
class CRecordingViewer : public IMainDialogViewer {
public:
    std::vector<std::string> calls;
    // The answer GetGroupCount gives the window. It starts at 0, meaning no channel group, and the
    // verification test raises it to 2 to let the command through.
    int32_t groups = 0;

    void SetLayout(int32_t tiles) override { Note("SetLayout", tiles); }
    void Snapshot() override { calls.push_back("Snapshot"); }
    void Print() override { calls.push_back("Print"); }
    void SetMute(int32_t on) override { Note("SetMute", on); }
    void SetVolume(int32_t volume) override { Note("SetVolume", volume); }
    void SetDeinterlace(int32_t on) override { Note("SetDeinterlace", on); }
    void SetOsdOn(int32_t on) override { Note("SetOsdOn", on); }
    void SetKeepAspect(int32_t on) override { Note("SetKeepAspect", on); }
    void SetWatermarkCheck(int32_t on) override { Note("SetWatermarkCheck", on); }
    int32_t GetGroupCount() override { return groups; }
    void RequestPause() override { calls.push_back("RequestPause"); }
    void RunVerification(QWidget*) override { calls.push_back("RunVerification"); }
    void RemoveSelectedChannel() override { calls.push_back("RemoveSelectedChannel"); }
    void RedrawAll() override {}

    // Swapping with an empty list hands over the calls and clears the record in one step, so each
    // comparison covers only what happened since the last Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

private:
    // Joins name and value with a colon: Note("SetVolume", 30) records "SetVolume:30". The
    // expected lists in the tests rely on this exact form.
    void Note(const char* name, int32_t value)
    {
        calls.push_back(std::string(name) + ":" + std::to_string(value));
    }
};

// The window with its About dialog recorded instead of shown.
class CTestDialog : public CKavVantory16Dlg {
public:
    using CKavVantory16Dlg::CKavVantory16Dlg;
    int aboutRuns = 0;

protected:
    void RunAboutDialog() override { ++aboutRuns; }
};

using Calls = std::vector<std::string>;

// Gives each test a freshly built and exposed window with an empty call record. Toolbar, panes and
// tool panels are built by separate calls, which the CD test below uses to stop after the toolbar.
class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text block is chosen before the toolbar is built, because tests compare tooltips
        // with English literals such as "Digital Zoom".
        SelectUiBlock(UiBlockForLanguage(1033));
        dialog.SetDialogRunner(&dialogs);
        dialog.BuildToolbar();
        // The expected coordinates in the tests hold for this start size. Their arithmetic gives
        // 1074 x 768: the tile pane ends at 225 + 849 = 1074, and a height of 800 moves the
        // playback bar down by 32, from 695 to 727.
        dialog.setGeometry(0, 0, kStartWidth, kStartHeight);
        dialog.CreateChildPanes();
        dialog.CreateToolPanels();
        dialog.show();
        // Qt reports a child as visible only while its window is shown, so the visibility checks
        // need this wait. A fatal failure here also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Events still queued from building and showing are delivered first, and the calls
        // recorded so far are then dropped. In the other order, late start-up calls would turn up
        // in a test's first Take.
        QCoreApplication::sendPostedEvents();
        viewer.Take();
    }

    // Presses a button through its own click() rather than by mouse position. The ASSERT leaves
    // only this helper: a missing button fails the test, but the caller's next lines still run.
    void Click(int id)
    {
        CSimpleButton* button = dialog.Button(id);
        ASSERT_NE(button, nullptr);
        button->click();
    }
    // Looks at the button without a null check, so the id must be one that the toolbar has built.
    // The result also depends on the window itself being shown.
    bool Shown(int id) { return dialog.Button(id)->isVisible(); }
    bool Checked(int id) { return dialog.Button(id)->GetCheck(); }
    // Delivers posted events before collecting, so calls the window makes from its event queue are
    // compared along with the direct ones.
    Calls Take()
    {
        QCoreApplication::sendPostedEvents();
        return viewer.Take();
    }

    // The window gets pointers to the viewer and the dialog runner, so both are declared before
    // it: members are destroyed in reverse order, and the window must go first.
    CRecordingViewer viewer;
    CFakeDialogs dialogs;
    CTestDialog dialog{nullptr, &viewer};
};

// One expected control: its rectangle in window coordinates, whether it shows at start-up, and the
// id of the skin bitmap it carries.
struct Place {
    int id;
    int x, y, w, h;
    bool visible;
    int bitmap;
};

// Split buttons 4 and 6 are expected at the same spot, as are 9 and 12, because only one aspect
// group shows at a time. At start-up that is the narrow group, so 6 and 12 are hidden.
TEST_F(MainDialogTest, ControlsTakeTheirPlacesAndFollowTheRightEdge)
{
    // At 1074 pixels wide.
    const Place places[] = {
        {IDC_TITLE, 13, 13, 109, 13, true, 171},
        {IDC_MINIMIZE, 1016, 12, 13, 13, true, 174},
        {IDC_MAXIMIZE, 1033, 12, 13, 13, true, 173},
        {IDC_CLOSE, 1050, 12, 13, 13, true, 172},
        {IDC_FULLSCREEN, 0, 50, 47, 31, false, 162},
        {IDC_SEPARATOR_FULLSCREEN, 47, 50, 2, 31, false, 175},
        {IDC_GROUP_43, 57, 50, 41, 15, true, 178},
        {IDC_GROUP_169, 57, 66, 41, 15, true, 177},
        {IDC_SPLIT_1, 101, 50, 38, 31, true, 199},
        {IDC_SPLIT_4, 139, 50, 38, 31, true, 200},
        {IDC_SPLIT_6, 139, 50, 38, 31, false, 201},
        {IDC_SPLIT_9, 177, 50, 38, 31, true, 202},
        {IDC_SPLIT_12, 177, 50, 38, 31, false, 203},
        {IDC_SPLIT_16, 215, 50, 38, 31, true, 198},
        {IDC_SEPARATOR_SPLIT, 263, 50, 2, 31, true, 175},
        {IDC_DEWARP_ARROW, 306, 57, 11, 15, true, 258},
        {IDC_SEPARATOR_DEWARP, 327, 50, 2, 31, true, 175},
        {IDC_DIGITAL_ZOOM, 337, 50, 32, 31, true, 234},
        {IDC_SEPARATOR_ZOOM, 379, 50, 2, 31, true, 175},
        {IDC_CAPTURE, 381, 50, 48, 31, true, 163},
        {IDC_SEPARATOR_CAPTURE, 429, 50, 2, 31, true, 175},
        {IDC_PRINT, 431, 50, 47, 31, true, 164},
        {IDC_SEPARATOR_PRINT, 478, 50, 2, 31, true, 175},
        {IDC_SOUND, 480, 50, 43, 31, true, 170},
        {IDC_SEPARATOR_SOUND, 626, 50, 2, 31, true, 175},
        {IDC_WATERMARK, 628, 50, 39, 31, true, 165},
        {IDC_SEPARATOR_WATERMARK, 667, 50, 2, 31, true, 175},
        {IDC_DEINTERLACE, 669, 50, 41, 31, true, 166},
        {IDC_SEPARATOR_DEINTERLACE, 710, 50, 2, 31, true, 175},
        {IDC_OSD, 717, 50, 32, 31, true, 231},
        {IDC_SEPARATOR_OSD, 752, 50, 2, 31, true, 175},
        {IDC_RATIO, 759, 50, 32, 31, true, 280},
        {IDC_ABOUT, 1023, 50, 41, 31, true, 187},
    };
    for (const Place& p : places) {
        // Adds the control's id to failure messages, which would otherwise name only the shared
        // line in the loop.
        SCOPED_TRACE(p.id);
        CSimpleButton* button = dialog.Button(p.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), QRect(p.x, p.y, p.w, p.h));
        EXPECT_EQ(button->isVisible(), p.visible);
        EXPECT_EQ(button->BitmapId(), p.bitmap);
    }
    EXPECT_EQ(dialog.VolumeSlider()->geometry(), QRect(520, 58, 106, 16));
    // QRect::right() is the last column inside the rectangle, x + width - 1, so 1 is added to get
    // the outer edge: 759 + 32 = 791.
    EXPECT_EQ(dialog.Button(IDC_RATIO)->geometry().right() + 1, 791);
    // Walks the level buttons by number, which needs their ids to stay consecutive from the first
    // to the last. They exist but are both hidden and disabled.
    for (int id = IDC_BRIGHTNESS_UP; id <= IDC_NOISE_DOWN; ++id) {
        EXPECT_FALSE(dialog.Button(id)->isVisible()) << id;
        EXPECT_FALSE(dialog.Button(id)->isEnabled()) << id;
    }
    EXPECT_EQ(dialog.Button(IDC_DEWARP_ARROW)->toolTip(), "Dewarping Mode");
    EXPECT_EQ(dialog.Button(IDC_DIGITAL_ZOOM)->toolTip(), "Digital Zoom");
    EXPECT_EQ(dialog.Button(IDC_WATERMARK)->toolTip(),
              QString::fromStdString(LoadUiString(106) + "/" + LoadUiString(168)));
    EXPECT_EQ(dialog.VolumeSlider()->GetPos(), 50);
    EXPECT_EQ(dialog.VolumeSlider()->toolTip(), "50");

    // The four right-hand buttons and the playback bar follow a new width.
    dialog.resize(1300, 800);
    // The window grows by 1300 - 1074 = 226 pixels, and the right-hand buttons move by the same
    // amount: 1016 + 226 = 1242 here, and 1023 + 226 = 1249 for the About button.
    EXPECT_EQ(dialog.Button(IDC_MINIMIZE)->geometry(), QRect(1242, 12, 13, 13));
    EXPECT_EQ(dialog.Button(IDC_MAXIMIZE)->geometry(), QRect(1259, 12, 13, 13));
    EXPECT_EQ(dialog.Button(IDC_CLOSE)->geometry(), QRect(1276, 12, 13, 13));
    EXPECT_EQ(dialog.Button(IDC_ABOUT)->geometry(), QRect(1249, 50, 41, 31));
    // The bar stays 10 pixels narrower than the window, 1300 - 10 = 1290, and keeps its distance
    // from the bottom edge: 800 - 73 = 727.
    EXPECT_EQ(dialog.PlaybackArea()->geometry(), QRect(0, 727, 1290, 68));
    EXPECT_EQ(dialog.Button(IDC_RATIO)->geometry(), QRect(759, 50, 32, 31));
}

// Pixels of the window grab within rect that differ from frame `frame` of
// the bitmap strip (of `frames` pictures); pixels the strip leaves
// transparent, a border `inset` pixels wide and what `covered` (another
// control over it) hides are not compared.
int DiffersFromStrip(const QImage& image, const QRect& rect, int bitmap, int frames, int frame, int inset = 0,
                     const QRect& covered = QRect())
{
    const QImage strip = LoadSkinBitmap(bitmap).convertToFormat(QImage::Format_ARGB32);
    // The pictures stand side by side in the strip, so one is the strip's width divided by their
    // number. Picture 2 of a strip with 38-pixel pictures starts at column 76.
    const int width = strip.width() / frames;
    // A strip that didn't load, or whose picture size isn't the control's size, counts as wholly
    // different. The caller's comparison with 0 then fails, and pixels outside the strip are never
    // read.
    if (strip.isNull() || width != rect.width() || strip.height() != rect.height())
        return rect.width() * rect.height();
    int differ = 0;
    for (int y = inset; y < rect.height() - inset; ++y)
        for (int x = inset; x < rect.width() - inset; ++x) {
            const QRgb want = strip.pixel(frame * width + x, y);
            // Only fully opaque strip pixels are compared, since elsewhere the background shows
            // through. The mask drops the alpha byte and leaves the three colour bytes.
            if (qAlpha(want) == 255 && !covered.contains(rect.x() + x, rect.y() + y) && (image.pixel(rect.x() + x, rect.y() + y) & 0xFFFFFFu) != (want & 0xFFFFFFu))
                ++differ;
        }
    return differ;
}

TEST_F(MainDialogTest, GrabOfTheToolbar)
{
    // Checks one split button, so the grab holds both kinds of picture: the normal one of the
    // buttons listed below and the checked one of button 4.
    dialog.SetSplitMode(4);
    const QImage image = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A grab is measured in device pixels. On a scaled display it would be larger than the window,
    // and the widget coordinates used below would point at the wrong pixels.
    ASSERT_EQ(image.size(), QSize(kStartWidth, kStartHeight));
    // The saved picture is an artefact to look at, but saving is also a condition: if the folder
    // can't be written, the test stops here.
    ASSERT_TRUE(image.save(QStringLiteral(VANTORY_ARTEFACT_DIR "/main_window_toolbar.png")));
    // Skin grey under the panes' bar, the painted top band above.
    EXPECT_EQ(QColor(image.pixel(222, 300)), QColor(118, 118, 118));
    EXPECT_NE(QColor(image.pixel(600, 30)), QColor(118, 118, 118));

    // Every shown button's picture stands in the window at its place: the
    // strip's first picture while neither checked nor pressed.
    struct Strip {
        int id, bitmap, frames;
    };
    const Strip buttons[] = {
        {IDC_TITLE, 171, 1},        {IDC_MINIMIZE, 174, 4},       {IDC_MAXIMIZE, 173, 4},
        {IDC_CLOSE, 172, 4},        {IDC_SPLIT_1, 199, 4},        {IDC_SPLIT_9, 202, 4},
        {IDC_SPLIT_16, 198, 4},     {IDC_SEPARATOR_SPLIT, 175, 1}, {IDC_DEWARP_ARROW, 258, 4},
        {IDC_DIGITAL_ZOOM, 234, 4}, {IDC_CAPTURE, 163, 4},        {IDC_PRINT, 164, 4},
        {IDC_SOUND, 170, 4},        {IDC_WATERMARK, 165, 4},      {IDC_DEINTERLACE, 166, 4},
        {IDC_RATIO, 280, 4},        {IDC_ABOUT, 187, 4},
    };
    for (const Strip& b : buttons) {
        SCOPED_TRACE(b.id);
        // The first picture is right only for a button that is shown and unchecked, so both are
        // required before any pixels are compared.
        ASSERT_TRUE(Shown(b.id));
        ASSERT_FALSE(Checked(b.id));
        // The volume slider lies over the sound button's right edge: the button covers columns 480
        // to 522 and the slider starts at 520. Those three columns show the slider and are left
        // out.
        EXPECT_EQ(DiffersFromStrip(image, dialog.Button(b.id)->geometry(), b.bitmap, b.frames, 0, 0,
                                   dialog.VolumeSlider()->geometry()),
                  0);
    }
    // The checked split button: its third picture inside a black and blue frame.
    const QRect four = dialog.Button(IDC_SPLIT_4)->geometry();
    EXPECT_TRUE(Checked(IDC_SPLIT_4));
    // Frame 2 is the third picture, counted from 0. The inset of 2 skips the black outer line and
    // the blue line inside it, which are checked separately at two corners below.
    EXPECT_EQ(DiffersFromStrip(image, four, 200, 4, 2, 2), 0);
    EXPECT_EQ(QColor(image.pixel(four.topLeft())), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(four.bottomRight())), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(four.topLeft() + QPoint(1, 1))), QColor(0, 168, 255));
    EXPECT_EQ(QColor(image.pixel(four.bottomRight() - QPoint(1, 1))), QColor(0, 168, 255));
}

TEST_F(MainDialogTest, PanesBetweenTheBands)
{
    // The list takes 220 pixels and the bar between the panes 5, so the tiles start at 225 and get
    // the rest: 1074 - 225 = 849.
    EXPECT_EQ(dialog.CameraArea()->geometry(), QRect(0, 92, 220, 597));
    EXPECT_EQ(dialog.TileArea()->geometry(), QRect(225, 92, 849, 597));
    EXPECT_EQ(dialog.PlaybackArea()->geometry(), QRect(0, 695, 1064, 68));
    dialog.resize(1400, 900);
    // Only the tile pane takes up extra width: 1400 - 225 = 1175. Both panes grow by the full 132
    // pixels of added height, from 597 to 729.
    EXPECT_EQ(dialog.CameraArea()->geometry(), QRect(0, 92, 220, 729)) << "the list keeps its width";
    EXPECT_EQ(dialog.TileArea()->geometry(), QRect(225, 92, 1175, 729));
    // Going back to the start size must give the start layout again, so resizing leaves no
    // rounding or drift behind.
    dialog.resize(kStartWidth, kStartHeight);
    EXPECT_EQ(dialog.TileArea()->geometry(), QRect(225, 92, 849, 597));
}

TEST_F(MainDialogTest, BarDragAndEscThroughTheWindowsKeyHandling)
{
    // Column 222 lies in the gap between the list, which ends at 220, and the tiles, which begin
    // at 225, so the press takes hold of the bar.
    const QPoint bar(222, 300);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, bar);
    ASSERT_TRUE(dialog.IsDragging());
    QTest::mouseMove(&dialog, QPoint(400, 300));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.IsDragging()) << "Esc reaches the split dialog during a drag";
    // The release comes after Esc has ended the drag, so it must not apply the position: the list
    // is still 220 wide afterwards.
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(dialog.CameraArea()->width(), 220);
    EXPECT_TRUE(dialog.isVisible());

    QTest::mousePress(&dialog, Qt::LeftButton, {}, bar);
    QTest::mouseMove(&dialog, QPoint(400, 300));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(400, 300));
    // The list's edge lands on the pointer's column. The press was at 222, so adding the distance
    // moved to the old width would give 398 instead of 400. The tiles follow 5 pixels on and keep
    // 1074 - 405 = 669.
    EXPECT_EQ(dialog.CameraArea()->width(), 400);
    EXPECT_EQ(dialog.TileArea()->geometry(), QRect(405, 92, 669, 597));
}

TEST_F(MainDialogTest, SplitButtonCallsTheLayoutUnlessChecked)
{
    dialog.SetSplitMode(4);
    EXPECT_TRUE(Checked(IDC_SPLIT_4));
    Click(IDC_SPLIT_4);
    EXPECT_EQ(Take(), Calls{}) << "the checked button does nothing";
    Click(IDC_SPLIT_9);
    EXPECT_EQ(Take(), Calls{"SetLayout:9"});
    EXPECT_EQ(dialog.SplitMode(), 4) << "the mode follows the viewer's call back only";
    dialog.SetSplitMode(9);
    EXPECT_FALSE(Checked(IDC_SPLIT_4));
    EXPECT_TRUE(Checked(IDC_SPLIT_9));
}

// One press on a group button while a given split is active, with the layout request it should
// cause and the group expected straight afterwards.
struct GroupCase {
    int split;
    int groupButton;
    const char* call;  // null: no layout call
    // The group right after the press, before any answer from the viewer. With split 12, pressing
    // the narrow group asks for 9, yet the wide group stays until SetSplitMode is called.
    bool wideAfter;
};

// A press on the other group asks the viewer for a split of that group and leaves the switch to
// its call back. One tile belongs to both groups, so there the group changes at once and no layout
// is requested.
TEST_F(MainDialogTest, AspectGroupButtons)
{
    const GroupCase cases[] = {
        {12, IDC_GROUP_43, "SetLayout:9", true},   {6, IDC_GROUP_43, "SetLayout:4", true},
        {4, IDC_GROUP_169, "SetLayout:6", false},  {9, IDC_GROUP_169, "SetLayout:12", false},
        {16, IDC_GROUP_169, "SetLayout:12", false}, {1, IDC_GROUP_169, nullptr, true},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.split);
        dialog.SetSplitMode(c.split);
        // Drops anything recorded while the split was set up, so the next Take holds only the
        // result of the press.
        Take();
        Click(c.groupButton);
        EXPECT_EQ(Take(), c.call ? Calls{c.call} : Calls{});
        EXPECT_EQ(dialog.WideGroup(), c.wideAfter ? 1 : 0);
        // A second press on the now checked group button does nothing.
        if (!c.call) {
            Click(c.groupButton);
            EXPECT_EQ(Take(), Calls{});
        }
    }
}

TEST_F(MainDialogTest, OneTileSwapsTheGroupsOnly)
{
    dialog.SetSplitMode(1);
    EXPECT_TRUE(Checked(IDC_SPLIT_1));
    Click(IDC_GROUP_169);
    EXPECT_EQ(Take(), Calls{});
    // Button 1 belongs to both groups and stays in place, while 6 and 12 replace 4, 9 and 16.
    for (int id : {IDC_SPLIT_1, IDC_SPLIT_6, IDC_SPLIT_12})
        EXPECT_TRUE(Shown(id)) << id;
    for (int id : {IDC_SPLIT_4, IDC_SPLIT_9, IDC_SPLIT_16})
        EXPECT_FALSE(Shown(id)) << id;
    EXPECT_TRUE(Checked(IDC_GROUP_169));
    EXPECT_FALSE(Checked(IDC_GROUP_43));
    EXPECT_TRUE(Checked(IDC_SPLIT_1));

    Click(IDC_GROUP_43);
    EXPECT_EQ(Take(), Calls{});
    for (int id : {IDC_SPLIT_4, IDC_SPLIT_9, IDC_SPLIT_16})
        EXPECT_TRUE(Shown(id)) << id;
    // The viewer's call back for a wide split brings the wide group.
    dialog.SetSplitMode(12);
    EXPECT_TRUE(Shown(IDC_SPLIT_12));
    EXPECT_FALSE(Shown(IDC_SPLIT_9));
    EXPECT_TRUE(Checked(IDC_SPLIT_12));
    EXPECT_FALSE(Checked(IDC_SPLIT_1));
    // An unknown split unchecks the old one and checks nothing.
    dialog.SetSplitMode(7);
    EXPECT_FALSE(Checked(IDC_SPLIT_12));
}

TEST_F(MainDialogTest, QuadRestrictionFreezesTheGroups)
{
    dialog.SetSplitMode(4);
    dialog.RestrictToQuadSplit();
    for (int id : {IDC_SPLIT_9, IDC_SPLIT_16, IDC_SPLIT_6, IDC_SPLIT_12, IDC_GROUP_169})
        EXPECT_FALSE(dialog.Button(id)->isEnabled()) << id;
    for (int id : {IDC_SPLIT_1, IDC_SPLIT_4, IDC_GROUP_43})
        EXPECT_TRUE(dialog.Button(id)->isEnabled()) << id;
    EXPECT_EQ(dialog.GroupsFrozen(), 1);
    // Asks for the wide group directly, without its disabled button, to show that the freeze is
    // kept inside the window and not just by disabling buttons.
    dialog.ShowAspectGroup(1);
    EXPECT_EQ(dialog.WideGroup(), 0) << "frozen groups do not change";
    EXPECT_TRUE(Shown(IDC_SPLIT_4));
}

// Builds its own window because the CD flag must be set before BuildToolbar, and the fixture has
// already built the toolbar by then. The window is never shown, so only the enabled state is
// checked.
TEST(MainDialogCd, OnlyOneTileAndTheNarrowGroupStayEnabled)
{
    CRecordingViewer viewer;
    CTestDialog dialog(nullptr, &viewer);
    dialog.SetCdFlag(1);
    dialog.BuildToolbar();
    EXPECT_EQ(dialog.IsOnCdDrive(), 1);
    for (int id : {IDC_SPLIT_4, IDC_SPLIT_9, IDC_SPLIT_16, IDC_SPLIT_6, IDC_SPLIT_12,
                   IDC_GROUP_169})
        EXPECT_FALSE(dialog.Button(id)->isEnabled()) << id;
    for (int id : {IDC_SPLIT_1, IDC_GROUP_43})
        EXPECT_TRUE(dialog.Button(id)->isEnabled()) << id;
}

TEST_F(MainDialogTest, MuteKeepsTheSliderAndUnmuteKeepsTheVolume)
{
    CBitmapSlider* slider = dialog.VolumeSlider();
    // Without the second argument the slider moves silently: the Take after the mute click holds
    // SetMute:1 and no SetVolume.
    slider->SetPos(70);
    Click(IDC_SOUND);
    EXPECT_EQ(Take(), Calls{"SetMute:1"});
    EXPECT_TRUE(dialog.IsMuted());
    EXPECT_FALSE(slider->IsEnabledSlider());
    EXPECT_EQ(slider->GetPos(), 70);
    EXPECT_EQ(dialog.Button(IDC_SOUND)->BitmapId(), 169);

    Click(IDC_SOUND);
    EXPECT_EQ(Take(), Calls{"SetMute:0"}) << "no new volume";
    EXPECT_TRUE(slider->IsEnabledSlider());
    EXPECT_EQ(slider->GetPos(), 70);
    EXPECT_EQ(dialog.Button(IDC_SOUND)->BitmapId(), 170);
}

TEST_F(MainDialogTest, SliderMessagesSetTheVolume)
{
    CBitmapSlider* slider = dialog.VolumeSlider();
    // The true makes the slider report its new position, which the window passes on as a volume
    // and also writes into the tooltip.
    slider->SetPos(30, true);
    EXPECT_EQ(Take(), Calls{"SetVolume:30"});
    EXPECT_EQ(slider->toolTip(), "30");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    const Calls calls = Take();
    ASSERT_FALSE(calls.empty());
    // Compared with the slider's own position and not a fixed number, so the test doesn't depend
    // on how far one key press moves it.
    EXPECT_EQ(calls.back(), "SetVolume:" + std::to_string(slider->GetPos()));
}

TEST_F(MainDialogTest, TransportWhileMutedEnablesOnlyTheSoundButton)
{
    CBitmapSlider* slider = dialog.VolumeSlider();
    Click(IDC_SOUND);  // muted
    Take();
    // Switching the sound controls off and on again must not undo the mute: the button comes back,
    // but the slider stays disabled and no volume is sent.
    dialog.EnableSoundControls(0);
    EXPECT_FALSE(dialog.Button(IDC_SOUND)->isEnabled());
    EXPECT_FALSE(slider->IsEnabledSlider());
    dialog.EnableSoundControls(1);
    EXPECT_TRUE(dialog.Button(IDC_SOUND)->isEnabled());
    EXPECT_FALSE(slider->IsEnabledSlider());
    EXPECT_EQ(Take(), Calls{}) << "the volume is not applied while muted";

    Click(IDC_SOUND);  // unmuted
    Take();
    dialog.EnableSoundControls(0);
    dialog.EnableSoundControls(1);
    EXPECT_TRUE(slider->IsEnabledSlider());
    // 50 is the slider's start position, which this test never changes. Enabling sends it even
    // though it isn't new.
    EXPECT_EQ(Take(), Calls{"SetVolume:50"}) << "enabling applies the slider's volume again";
}

TEST_F(MainDialogTest, TogglesAndCommands)
{
    Click(IDC_DEINTERLACE);
    Click(IDC_DEINTERLACE);
    Click(IDC_OSD);
    Click(IDC_CAPTURE);
    Click(IDC_PRINT);
    EXPECT_EQ(Take(), (Calls{"SetDeinterlace:1", "SetDeinterlace:0", "SetOsdOn:1", "Snapshot",
                             "Print"}));
    EXPECT_TRUE(Checked(IDC_OSD));

    Click(IDC_RATIO);
    // Keeping the aspect ratio is on at the start, so the first click sends 0 and the second sends
    // 1. Picture and tooltip change along with the mode.
    EXPECT_EQ(Take(), Calls{"SetKeepAspect:0"});
    EXPECT_EQ(dialog.AspectMode(), 0);
    EXPECT_EQ(dialog.Button(IDC_RATIO)->BitmapId(), 281);
    EXPECT_EQ(dialog.Button(IDC_RATIO)->toolTip(), QString::fromStdString(LoadUiString(175)));
    Click(IDC_RATIO);
    EXPECT_EQ(Take(), Calls{"SetKeepAspect:1"});
    EXPECT_EQ(dialog.Button(IDC_RATIO)->BitmapId(), 280);
    dialog.SetRatioMode(1, 0);
    EXPECT_FALSE(dialog.Button(IDC_RATIO)->isEnabled());

    Click(IDC_ABOUT);
    EXPECT_EQ(dialog.aboutRuns, 1);
}

TEST_F(MainDialogTest, VerificationNeedsAChannelGroup)
{
    // With no channel group the click must not even ask for a pause. With groups present, the
    // pause has to come before the verification runs.
    Click(IDC_WATERMARK);
    EXPECT_EQ(Take(), Calls{});
    viewer.groups = 2;
    Click(IDC_WATERMARK);
    EXPECT_EQ(Take(), (Calls{"RequestPause", "RunVerification"}));
}

TEST_F(MainDialogTest, WatermarkButtonResetAndForged)
{
    dialog.ResetWatermarkButton();
    EXPECT_EQ(Take(), Calls{}) << "an unchecked button stays as it is";
    dialog.ShowForgedWatermark();
    EXPECT_EQ(dialog.Button(IDC_WATERMARK)->BitmapId(), 213);
    // The forged picture is shown while the button is unchecked, and a reset acts on a checked
    // button only, so the test checks it by hand first.
    dialog.Button(IDC_WATERMARK)->SetCheck(true);
    dialog.ResetWatermarkButton();
    EXPECT_EQ(Take(), Calls{"SetWatermarkCheck:0"});
    EXPECT_FALSE(Checked(IDC_WATERMARK));
    EXPECT_EQ(dialog.Button(IDC_WATERMARK)->BitmapId(), 165);
}

TEST_F(MainDialogTest, KeysEscEnterAndSpaceAreSwallowedDeleteRemoves)
{
    // The capture button is given the focus because Space normally presses a focused Qt button. A
    // key that got through would appear as "Snapshot" in the record.
    CSimpleButton* capture = dialog.Button(IDC_CAPTURE);
    capture->setFocusPolicy(Qt::StrongFocus);
    capture->setFocus();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // Each key goes to the focused child and to the window itself, since it can arrive by
        // either way and must be swallowed in both.
        QTest::keyClick(capture, key);
        QTest::keyClick(&dialog, key);
    }
    EXPECT_EQ(Take(), Calls{}) << "no command, Space does not press the button";
    EXPECT_TRUE(dialog.isVisible()) << "Esc and Enter never close the window";

    QTest::keyClick(&dialog, Qt::Key_Delete);
    EXPECT_EQ(Take(), Calls{"RemoveSelectedChannel"});
}

TEST_F(MainDialogTest, MaximiseAndRestore)
{
    const QRect before = dialog.geometry();
    dialog.ToggleMaximize();
    EXPECT_TRUE(dialog.IsMaximised());
    EXPECT_EQ(dialog.SavedWindowRect(), before);
    const QRect work = dialog.screen()->availableGeometry();
    // On a screen with less room than 1024 x 768 the window keeps that minimum and extends past
    // the edge. An available area of 1920 x 1040 would be taken as it is.
    EXPECT_EQ(dialog.geometry().size(), work.size().expandedTo(QSize(1024, 768)));
    EXPECT_EQ(dialog.Button(IDC_MAXIMIZE)->BitmapId(), 252);
    EXPECT_EQ(dialog.Button(IDC_MAXIMIZE)->toolTip(), QString::fromStdString(LoadUiString(166)));

    // While maximised the band does not move the window and the corner does
    // not resize it.
    const QRect maximised = dialog.geometry();
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(400, 20));
    QTest::mouseMove(&dialog, QPoint(450, 60));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(450, 60));
    // Three pixels inside the bottom right edge, where a press would start a resize if the window
    // weren't maximised.
    const QPoint corner(dialog.width() - 3, dialog.height() - 3);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, corner);
    QTest::mouseMove(&dialog, corner + QPoint(40, 40));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, corner + QPoint(40, 40));
    EXPECT_EQ(dialog.geometry(), maximised);

    // A double click in the band restores.
    QTest::mouseDClick(&dialog, Qt::LeftButton, {}, QPoint(400, 20));
    EXPECT_FALSE(dialog.IsMaximised());
    EXPECT_EQ(dialog.geometry(), before);
    EXPECT_EQ(dialog.Button(IDC_MAXIMIZE)->BitmapId(), 173);
    Click(IDC_MAXIMIZE);
    EXPECT_TRUE(dialog.IsMaximised());
}

// Counts the show events a widget gets.
class CShowCounter : public QObject {
public:
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        shows += event->type() == QEvent::Show;
        // Returning false passes the event on to the widget, so counting doesn't change how the
        // popup behaves.
        return false;
    }
};

// The window makes its level popup hidden, and nothing it does shows it, not
// even for a moment (a popup closes by itself when another window comes up):
// not building and showing the window, showing it again, maximising or
// restoring it, nor a click on the hidden level buttons or on their places.
TEST_F(MainDialogTest, LevelDialogStaysHidden)
{
    const QList<CLevelDlg*> popups = dialog.findChildren<CLevelDlg*>();
    ASSERT_EQ(popups.size(), 1);
    CLevelDlg* level = popups.front();
    EXPECT_TRUE(level->windowFlags().testFlag(Qt::Popup));
    // Only a window that was shown has its native window made.
    EXPECT_EQ(level->windowHandle(), nullptr) << "shown while the window was built";
    CShowCounter counter;
    // The counter sees only events from here on. The check for a missing native window above
    // covers the time before, while the window was built and first shown.
    level->installEventFilter(&counter);
    // Pending events run first, so a show that was merely queued still counts. The counter catches
    // a popup that opened and closed again, which isVisible() alone would miss.
    auto expectHidden = [&](const std::string& after) {
        QCoreApplication::processEvents();
        EXPECT_FALSE(level->isVisible()) << after;
        EXPECT_EQ(counter.shows, 0) << after;
    };
    expectHidden("the window shown");
    dialog.hide();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    expectHidden("the window shown again");
    dialog.ToggleMaximize();
    expectHidden("maximised");
    dialog.ToggleMaximize();
    expectHidden("restored");
    for (int id = IDC_BRIGHTNESS_UP; id <= IDC_NOISE_DOWN; ++id) {
        // Tries both ways in: a mouse click on the window where the hidden button lies, and a
        // direct click() on the button.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, dialog.Button(id)->geometry().center());
        dialog.Button(id)->click();
        expectHidden("level button " + std::to_string(id));
    }
    EXPECT_TRUE(Take().empty()) << "the level buttons reach no setting";
    EXPECT_EQ(level->windowHandle(), nullptr);
}

TEST_F(MainDialogTest, BandMovesAndCornerResizesWithTheMinimum)
{
    dialog.move(10, 10);
    // The position is read back rather than assumed to be (10, 10), since the window system may
    // place the window elsewhere. The drag is measured from there.
    const QPoint start = dialog.pos();
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(400, 20));
    QTest::mouseMove(&dialog, QPoint(430, 45));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(430, 45));
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 25));
    EXPECT_EQ(dialog.size(), QSize(kStartWidth, kStartHeight));

    // The corner: the diagonal cursor over it, a resize from it, never below
    // 1024 x 768.
    const QPoint corner(kStartWidth - 2, kStartHeight - 2);
    // A move with no button pressed: the corner must show its cursor before anyone presses there.
    QTest::mouseMove(&dialog, corner);
    EXPECT_EQ(dialog.cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, corner);
    QTest::mouseMove(&dialog, corner + QPoint(100, 50));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, corner + QPoint(100, 50));
    EXPECT_EQ(dialog.size(), QSize(kStartWidth + 100, kStartHeight + 50));
    const QPoint newCorner(dialog.width() - 2, dialog.height() - 2);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, newCorner);
    // Dragging in by 300 x 200 from 1174 x 818 asks for 874 x 618, below the minimum in both
    // directions, so the window stops at 1024 x 768. The pointer ends well inside it, and the
    // corner cursor must be gone.
    QTest::mouseMove(&dialog, newCorner - QPoint(300, 200));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, newCorner - QPoint(300, 200));
    EXPECT_EQ(dialog.size(), QSize(1024, 768));
    EXPECT_NE(dialog.cursor().shape(), Qt::SizeFDiagCursor);
}

TEST_F(MainDialogTest, BandMenuOpensAbout)
{
    // A point 200 pixels down is below the band, so no menu may be created. The event in the band,
    // at 20 pixels down, then has to create one.
    QContextMenuEvent outside(QContextMenuEvent::Mouse, QPoint(300, 200), dialog.mapToGlobal(QPoint(300, 200)));
    QApplication::sendEvent(&dialog, &outside);
    EXPECT_EQ(dialog.findChild<QMenu*>("bandMenu"), nullptr);

    QContextMenuEvent inBand(QContextMenuEvent::Mouse, QPoint(300, 20), dialog.mapToGlobal(QPoint(300, 20)));
    QApplication::sendEvent(&dialog, &inBand);
    // The menu is found by its object name after sendEvent has returned, so opening it must not
    // block until it closes.
    auto* menu = dialog.findChild<QMenu*>("bandMenu");
    ASSERT_NE(menu, nullptr);
    QAction* about = nullptr;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            about = action;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QString::fromStdString(LoadUiString(101)));
    about->trigger();
    EXPECT_EQ(dialog.aboutRuns, 1);
    menu->close();
}

TEST_F(MainDialogTest, DewarpToolbarKeepsItsOwnSize)
{
    CDewarpingDlg* bar = dialog.DewarpBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    Click(IDC_DEWARP_ARROW);
    ASSERT_TRUE(bar->isVisible());
    // Kept to compare after the window is resized, since the bar's size and place must not follow
    // the window's.
    const QRect shown = bar->geometry();
    EXPECT_EQ(shown.topLeft(), QPoint(35, 86));
    EXPECT_EQ(shown.height(), 33);
    EXPECT_GT(shown.width(), 405) << "offset + 405";
    dialog.resize(1200, 800);
    EXPECT_EQ(bar->geometry(), shown) << "a resize does not cut the bar to 327 pixels";
    Click(IDC_DEWARP_ARROW);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(MainDialogTest, DewarpViewFromAWorkerIsAppliedOnTheGuiThread)
{
    dialog.ZoomPanel()->show();
    // Joining first makes the order certain: the worker is finished, but its posted request waits
    // until sendPostedEvents runs here. That shows the panel is not touched from the worker's
    // thread.
    std::thread([this] { dialog.SetDewarpView(7); }).join();
    EXPECT_TRUE(dialog.ZoomPanel()->IsShown()) << "nothing happens on the worker";
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dialog.ZoomPanel()->IsShown()) << "a view that cannot zoom closes the panel";
    EXPECT_EQ(dialog.DewarpBar()->GetView(), 7);

    // Views 0, 1 and 2 allow digital zoom, while 3, 5 and 7 don't. The order mixes them, so the
    // button has to be enabled again as well as disabled.
    for (const auto& [view, zoomEnabled] : std::vector<std::pair<int, bool>>{
             {5, false}, {2, true}, {7, false}, {0, true}, {1, true}, {3, false}}) {
        std::thread worker([this, view] { dialog.SetDewarpView(view); });
        worker.join();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(dialog.Button(IDC_DIGITAL_ZOOM)->isEnabled(), zoomEnabled) << view;
    }
}

// The children's boxes go to the window's one runner, each of its kind.
TEST_F(MainDialogTest, ChildrensMessagesReachTheWindowsRunner)
{
    // No set is loaded: a transport button says so; a time-line range that
    // ends before it begins is refused.
    QTest::mouseClick(dialog.PlaybackBar()->Button(CPlaybackDlg::kPlayPause), Qt::LeftButton);
    // The range runs from 20 to 10, so its end lies before its start and the time line reports it
    // through the window's runner.
    dialog.PlaybackBar()->Timeline().AddSegment(0, 1, 20, 10, 0);
    EXPECT_EQ(dialogs.BoxTexts(), (std::vector<std::string>{"Vantory: ERROR: Failed to Load Kav File!",
                                                            "Timeline: Date input is invalid"}));
    // The runner keeps plain boxes and the program's message dialogs in separate lists. The first
    // two errors must land in the boxes only, and the refusal below adds a message while the box
    // count stays at 2.
    EXPECT_TRUE(dialogs.messages.empty());

    // Without a fisheye channel a dewarped view is refused in the program's
    // message dialog.
    Click(IDC_DEWARP_ARROW);
    CDewarpingDlg* bar = dialog.DewarpBar();
    bar->SetLens(2);
    bar->SetMount(2);
    QTest::mouseClick(bar->ViewButton(1050), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Vantory");
    EXPECT_EQ(dialogs.messages[0].lines, Utf8Lines(SplitUiLines(UiText(157))));
    EXPECT_EQ(dialogs.messages[0].buttons, kMessageButtonsOk);
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST_F(MainDialogTest, CloseButtonShutsDownOnce)
{
    std::vector<std::string> steps;
    dialog.SetStepObserver([&](const std::string& step) { steps.push_back(step); });
    Click(IDC_CLOSE);
    EXPECT_TRUE(dialog.isVisible()) << "the close request is posted";
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(steps, std::vector<std::string>{"CloseAll"});
    // A second shutdown must add no step: the observer has seen "CloseAll" once and the count
    // stays at 1.
    dialog.ShutDown();
    EXPECT_EQ(steps.size(), 1u);
}

}  // namespace
