// The camera list offscreen, driven with QTest: rows, selection and double
// clicks against a recording viewer, the keys, the tabs with the internet
// test passing and failing, the GPS timer feeding a recording map and the
// text panel, and dropped files. Grabs of both tabs go to artefacts/.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDragEnterEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

#include "support/DrawnPixels.h"
#include "support/PumpUntil.h"
#include "support/CFakeDialogs.h"
#include "support/CHeldHttpServer.h"
#include "ui/cameras/CCameraTreeWindow.h"
#include "ui/controls/CPngButton.h"
#include "ui/cameras/ICameraListViewer.h"
#include "ui/cameras/IMapView.h"

namespace {

// Writes each viewer call down as text, so a test can compare a whole sequence, order and
// arguments included. The sixteen tiles start at -1, which means that they show no channel.
struct FakeViewer : ICameraListViewer {
    int32_t tileChannel[16];
    int32_t speed = 1;
    std::vector<std::string> calls;
    FakeViewer() { std::fill(std::begin(tileChannel), std::end(tileChannel), -1); }

    int32_t GetTileChannel(int32_t tile) const override
    {
        // A tile out of range answers like an empty one, so a search over the tiles may run past
        // the end.
        return tile >= 0 && tile < 16 ? tileChannel[tile] : -1;
    }
    void SelectTile(int32_t tile, int32_t update) override
    {
        calls.push_back("SelectTile " + std::to_string(tile) + " " + std::to_string(update));
    }
    void ShowChannelGroup(int32_t tile) override
    {
        calls.push_back("ShowChannelGroup " + std::to_string(tile));
    }
    void ShowChannel(int32_t id, uint32_t second) override
    {
        calls.push_back("ShowChannel " + std::to_string(id) + " " + std::to_string(second));
    }
    int32_t GetSpeed() const override { return speed; }
    void DropFile(const std::string& path) override { calls.push_back("DropFile " + path); }
    // Empties the list as it hands it over, so the next check sees only later calls.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

// Stands in for the map and notes navigation and script calls in one list, in order. The placement
// starts as a non-empty rectangle, so an empty one found later was set by MoveWindow.
struct FakeMap : IMapView {
    bool webView = true;
    bool document = false;
    QRect placed{1, 1, 1, 1};
    std::vector<QString> calls;

    bool HasWebView() const override { return webView; }
    void MoveWindow(const QRect& rect) override { placed = rect; }
    void Navigate2(const QString& path) override { calls.push_back("Navigate2 " + path); }
    bool HasDocument() const override { return document; }
    bool CallFunction(const QString& name, const QStringList& args) override
    {
        // Noted even when there is no document, so a script call made too early shows up in the
        // list.
        calls.push_back(name + "(" + args.join(",") + ")");
        return document;
    }
    std::vector<QString> Take() { return std::exchange(calls, {}); }
};

const char kSentence[] = "$GPRMC,123519,A,4807.03417,N,01131.000,E,022.4,084.4,230394,003.1,W";

// Builds a shown list wired to the fakes. The tests change the fakes' fields to set the scene, act
// by mouse, key or direct call, then read the recorded calls and the list's state.
class CameraTreeTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 560;

    void SetUp() override
    {
        list = std::make_unique<CCameraTreeWindow>(&viewer, nullptr);
        list->SetDialogs(&dialogs);
        list->SetMapView(&map);
        // Answers at once (the loopback tests below wait for real answers).
        list->SetInternetTest([this](std::function<void(bool)> answer) {
            ++internetTests;
            // The answer comes inside the call, so the tab has already changed or stayed when the
            // click returns.
            answer(internet);
        });
        // Read through the fixture at each call, so a test can cut or restore the connection after
        // set-up.
        list->SetConnectedStateTest([this] { return connected; });
        list->resize(kWidth, kHeight);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    // Row i gets channel 100 + i: AddCameras(3) gives channels 100, 101 and 102 on rows 0, 1 and
    // 2, named "Camera 1" to "Camera 3".
    void AddCameras(int count)
    {
        for (int i = 0; i < count; ++i)
            list->AddCamera("Camera " + std::to_string(i + 1), 100 + i);
    }
    // Also used with the index just past the last entry, to click where a further row would be.
    QPoint RowPoint(int index) const { return list->GetRowRect(index).center(); }
    void Click(const QPoint& p) { QTest::mouseClick(list.get(), Qt::LeftButton, {}, p); }
    // The tabs share the width in halves, so the quarter points, x = 55 and x = 165 at width 220,
    // are the middles of the two.
    QPoint CameraTab() const { return {kWidth / 4, 14}; }
    QPoint GpsTab() const { return {kWidth * 3 / 4, 14}; }
    bool SendKey(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(list.get(), &press);
        // sendEvent delivers before it returns, so the flag is final here. False means that the
        // window left the key to the default handling.
        return press.isAccepted();
    }
    void Feed(const char* sentence, uint32_t second = 1700000000)
    {
        // The zeroed time zone has no bias, so the given second is taken as UTC. Feeding only
        // queues the position; OnGpsTimer brings it to the panel and the map.
        list->ParseGpsSentence(second, TIME_ZONE_INFORMATION{}, "RMC", sentence);
    }
    QImage Grab() { return list->grab().toImage(); }
    void Keep(const QImage& image, const char* name)
    {
        const QString folder = QStringLiteral(VANTORY_ARTEFACT_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + "/" + name));
    }

    // The fakes come before the list because members are destroyed in reverse order: the list
    // holds pointers to them and has to go first.
    FakeViewer viewer;
    FakeMap map;
    CFakeDialogs dialogs;
    bool internet = true;
    bool connected = true;
    int internetTests = 0;
    std::unique_ptr<CCameraTreeWindow> list;
};

TEST_F(CameraTreeTest, WithoutGpsOneHeadingAndTheBandDoesNothing)
{
    AddCameras(3);
    // These are the points that switch tabs once GPS is available; here neither may start the
    // internet test or the timer.
    Click(CameraTab());
    Click(GpsTab());
    EXPECT_EQ(internetTests, 0);
    EXPECT_TRUE(list->IsCameraTab());
    EXPECT_FALSE(list->IsGpsTimerRunning());
    EXPECT_TRUE(viewer.Take().empty());
    // No tab band: the right half of the top is the pane's colour.
    EXPECT_EQ(Grab().pixelColor(kWidth - 20, 5), QColor(83, 83, 83));
    // The same pixel now takes the band's colour, which shows that the band depends on this call
    // alone.
    list->SetGpsAvailable(1);
    list->update();
    EXPECT_EQ(Grab().pixelColor(kWidth - 20, 5), QColor(117, 117, 117));
}

// What the viewer controller tells the shown list reaches the screen, each
// call on its own.
TEST_F(CameraTreeTest, EveryCallOfTheControllerIsDrawn)
{
    // The steps share one window and build on each other, so their order matters: channel 101 has
    // to be added before it can be selected or marked, and clearing the selection changes the
    // picture only if there is one.
    ExpectEachChangeDrawn<CCameraTreeWindow>(
        *list,
        {
            {"a camera", [](CCameraTreeWindow& l) { l.AddCamera("Entrance", 100); }},
            {"GPS data in the set", [](CCameraTreeWindow& l) { l.SetGpsAvailable(1); }},
            {"a further camera", [](CCameraTreeWindow& l) { l.AddCamera("Car park", 101); }},
            {"a channel shown", [](CCameraTreeWindow& l) { l.MarkChannelShown(100); }},
            {"the selection", [](CCameraTreeWindow& l) { l.SelectChannel(101); }},
            {"the selection moved", [](CCameraTreeWindow& l) { l.SelectChannel(100); }},
            {"another channel shown", [](CCameraTreeWindow& l) { l.MarkChannelShown(101); }},
            {"a channel hidden", [](CCameraTreeWindow& l) { l.MarkChannelHidden(101); }},
            {"no selection", [](CCameraTreeWindow& l) { l.SelectChannel(-1); }},
        },
        QStringLiteral(VANTORY_ARTEFACT_DIR "/camera_list"));
}

TEST_F(CameraTreeTest, EntriesAreCutAndTheSeventeenthIgnored)
{
    AddCameras(16);
    // The list is full at sixteen; a further camera is dropped and the entries already there stay.
    list->AddCamera("seventeen", 999);
    EXPECT_EQ(list->GetCount(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(list->GetButton(i)->isVisible()) << i;

    CCameraTreeWindow other(&viewer, nullptr);
    other.AddCamera(std::string(300, 'x'), 1);
    EXPECT_EQ(other.GetEntryName(0).size(), 255);
    // A character outside the basic plane straddling the cut is dropped whole.
    other.AddCamera(std::string(254, 'x') + "\xF0\x9F\x98\x80", 2);
    // The 254 letters leave room for one more unit, but the last character needs two in UTF-16. A
    // plain cut at 255 would keep half of it.
    EXPECT_EQ(other.GetEntryName(1), QString(254, 'x'));
}

TEST_F(CameraTreeTest, RowClickSelectsTheTileShowingTheChannel)
{
    AddCameras(3);
    viewer.tileChannel[5] = 101;
    // Two tiles show channel 101; the lower number, 5, is the one expected.
    viewer.tileChannel[9] = 101;
    Click(RowPoint(1));
    // The order counts: the tile is selected first, then its group is shown.
    EXPECT_EQ(viewer.Take(), (std::vector<std::string>{"SelectTile 5 1", "ShowChannelGroup 5"}));
    EXPECT_EQ(list->GetSelected(), 1);
    EXPECT_TRUE(list->GetButton(1)->GetCheck());

    Click(RowPoint(2));  // no tile shows channel 102
    EXPECT_TRUE(viewer.Take().empty());
    // A click on a row whose channel is on no tile leaves the selection where it was.
    EXPECT_EQ(list->GetSelected(), 1);

    Click(RowPoint(3));  // below the last entry
    Click({5, RowPoint(0).y()});  // left of the rows
    EXPECT_TRUE(viewer.Take().empty());
    EXPECT_EQ(list->GetSelected(), 1);
}

TEST_F(CameraTreeTest, SelectionFromTheViewer)
{
    AddCameras(3);
    list->SelectChannel(102);
    EXPECT_EQ(list->GetSelected(), 2);
    list->SelectChannel(100);
    EXPECT_EQ(list->GetSelected(), 0);
    // Moving the selection also releases the button of the row left behind.
    EXPECT_FALSE(list->GetButton(2)->GetCheck());
    list->SelectChannel(555);
    EXPECT_EQ(list->GetSelected(), 0) << "an unknown channel changes nothing";
    // -1 clears the selection, unlike an unknown channel such as 555, which leaves it alone.
    list->SelectChannel(-1);
    EXPECT_EQ(list->GetSelected(), -1);
    EXPECT_FALSE(list->GetButton(0)->GetCheck());

    // The shown mark is kept apart from the selection: nothing is selected here and the mark still
    // goes on and off.
    list->MarkChannelShown(101);
    EXPECT_TRUE(list->IsEntryShown(1));
    list->MarkChannelHidden(101);
    EXPECT_FALSE(list->IsEntryShown(1));
}

TEST_F(CameraTreeTest, DoubleClickShowsOnlyAChannelNotShown)
{
    AddCameras(2);
    // The mark alone decides. All tiles are at -1, so the single clicks contained in a double
    // click find no tile and add no calls.
    list->MarkChannelShown(100);
    QTest::mouseDClick(list.get(), Qt::LeftButton, {}, RowPoint(0));
    EXPECT_TRUE(viewer.Take().empty());
    QTest::mouseDClick(list.get(), Qt::LeftButton, {}, RowPoint(1));
    EXPECT_EQ(viewer.Take(), (std::vector<std::string>{"ShowChannel 101 0"}));
}

TEST_F(CameraTreeTest, UpAndDownMoveTheSelection)
{
    AddCameras(3);
    // Only the middle camera is on a tile, so the cases can tell a move that reaches the viewer
    // from one that does not.
    viewer.tileChannel[4] = 101;
    // Unlike a row click, an arrow key moves the selection even if no tile shows the channel, and
    // it calls SelectTile without ShowChannelGroup. The selection does not wrap at either end.
    struct {
        const char* name;
        int32_t startChannel;  // -1: nothing selected
        int key;
        int selected;
        std::vector<std::string> calls;
    } cases[] = {
        {"down without selection", -1, Qt::Key_Down, -1, {}},
        {"up without selection", -1, Qt::Key_Up, -1, {}},
        {"down on the last", 102, Qt::Key_Down, 2, {}},
        {"up on the first", 100, Qt::Key_Up, 0, {}},
        {"down to a channel a tile shows", 100, Qt::Key_Down, 1, {"SelectTile 4 1"}},
        {"up to a channel a tile shows", 102, Qt::Key_Up, 1, {"SelectTile 4 1"}},
        {"down to a channel no tile shows", 101, Qt::Key_Down, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->SelectChannel(c.startChannel);
        // Drops whatever setting the start selection may have recorded, so only the key's calls
        // are compared.
        viewer.Take();
        EXPECT_FALSE(SendKey(c.key)) << "arrows go on to the default handling";
        EXPECT_EQ(list->GetSelected(), c.selected);
        EXPECT_EQ(viewer.Take(), c.calls);
    }
}

TEST_F(CameraTreeTest, EnterEscapeAndScrollLockAreEaten)
{
    QDialog dialog;
    // Declared after its parent so that it is destroyed first and takes itself off the dialog's
    // child list; the other way round, the dialog would delete an object on the stack.
    CCameraTreeWindow inner(&viewer, &dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    inner.setFocus();
    // A key the child leaves unaccepted travels to its parent, and QDialog closes on Escape.
    QTest::keyClick(&inner, Qt::Key_Escape);
    QTest::keyClick(&inner, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "the parent dialog neither closed nor accepted";

    EXPECT_TRUE(SendKey(Qt::Key_Escape));
    EXPECT_TRUE(SendKey(Qt::Key_Enter));
    EXPECT_TRUE(SendKey(Qt::Key_ScrollLock));
    // An ordinary key is passed on, so the window does not simply accept everything.
    EXPECT_FALSE(SendKey(Qt::Key_A));
}

TEST_F(CameraTreeTest, GpsTabOpensOnAPassingInternetTest)
{
    AddCameras(3);
    list->SetGpsAvailable(1);

    // With the test failing, the click costs one message box and nothing else: the camera tab
    // stays and the timer stays off.
    internet = false;
    Click(GpsTab());
    EXPECT_EQ(internetTests, 1);
    EXPECT_EQ(dialogs.BoxTexts(), (std::vector<std::string>{"Vantory: ERROR: Failed to connect internet"}));
    EXPECT_TRUE(list->IsCameraTab());
    EXPECT_FALSE(list->IsGpsTimerRunning());

    internet = true;
    Click(GpsTab());
    EXPECT_EQ(internetTests, 2);
    EXPECT_FALSE(list->IsCameraTab());
    EXPECT_TRUE(list->IsGpsTimerRunning());
    // Opening the GPS tab hides the row buttons to make room for the panel and the map.
    EXPECT_FALSE(list->GetButton(0)->isVisible());
    // A QRect made from two corners includes both, so the map covers x 14 to 217 and y 100 to 552
    // in a 220 x 560 window.
    EXPECT_EQ(map.placed, QRect(QPoint(14, 100), QPoint(kWidth - 3, kHeight - 8)));

    Click(GpsTab());
    EXPECT_EQ(internetTests, 2) << "the shown tab is not tested again";
    EXPECT_FALSE(list->IsCameraTab());

    list->resize(kWidth + 40, kHeight + 20);
    // The margins stay the same: 260 - 3 = 257 is kWidth + 37, and 580 - 8 = 572 is kHeight + 12.
    EXPECT_EQ(map.placed, QRect(QPoint(14, 100), QPoint(kWidth + 37, kHeight + 12)));
    list->resize(kWidth, kHeight);

    // Rows still answer under the GPS tab.
    viewer.tileChannel[0] = 100;
    Click(RowPoint(0));
    EXPECT_EQ(viewer.Take(), (std::vector<std::string>{"SelectTile 0 1", "ShowChannelGroup 0"}));

    Click(CameraTab());
    EXPECT_TRUE(list->IsCameraTab());
    EXPECT_FALSE(list->IsGpsTimerRunning());
    EXPECT_TRUE(list->GetButton(2)->isVisible());
    // Leaving the GPS tab takes the map away by giving it an empty rectangle.
    EXPECT_TRUE(map.placed.isEmpty());
    // Going back to the camera list needs no internet test; the count is still that of the two GPS
    // clicks which found the tab closed.
    EXPECT_EQ(internetTests, 2);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(CameraTreeTest, NavigationNeedsAConnection)
{
    connected = false;
    list->NavigateMap(QStringLiteral("/tmp/work/mapv1.html"));
    // A navigation without a connection is dropped, not kept for later, so the caller has to ask
    // again once connected.
    EXPECT_TRUE(map.Take().empty());
    EXPECT_FALSE(list->IsPageLoaded());
    connected = true;
    list->NavigateMap(QStringLiteral("/tmp/work/mapv1.html"));
    EXPECT_EQ(map.Take(), (std::vector<QString>{"Navigate2 /tmp/work/mapv1.html"}));
    // Set by the navigation itself: the fake map still reports no document at this point.
    EXPECT_TRUE(list->IsPageLoaded());
}

TEST_F(CameraTreeTest, TimerTickMovesTheMapAndFillsThePanel)
{
    Feed(kSentence);
    // Before the page has loaded only the panel takes the position.
    list->OnGpsTimer();
    EXPECT_TRUE(map.Take().empty());
    EXPECT_EQ(list->GetCurrent().utc, 1700000000);

    list->NavigateMap(QStringLiteral("page"));
    // Drops the Navigate2 entry so that the next check sees script calls only.
    map.Take();
    map.document = true;
    // Two sentences are waiting at the next tick, and only the later one may reach the map: one
    // moveTo is expected, with its position.
    Feed("$GPRMC,1,A,0000.000,N,00000.000,E,0,0,1,1", 1700000000 - 5);  // older, overwritten
    Feed(kSentence, 1700000000);
    // Only noted here; removePolyline goes out with the next tick, ahead of the move.
    list->ClearPolyline();
    list->OnGpsTimer();
    // 7.03417 / 60 = 0.117236 and 31 / 60 = 0.516667 give the decimal degrees. The last three
    // arguments are the time of day of second 1700000000 in UTC, 22:13:20, and not the 12:35:19
    // written in the sentence.
    EXPECT_EQ(map.Take(), (std::vector<QString>{"setForward(1)", "removePolyline()",
                                                "moveTo(48.117236,11.516667,22,13,20)"}));
    // 0.03417 minutes x 60 = 2.05 seconds of arc; 22.4 knots x 1.852 = 41.48 km/h, which is 25.78
    // mph.
    EXPECT_EQ(CCameraTreeWindow::FormatGpsPanel(list->GetCurrent()),
              QString::fromUtf8(" Latitude: 48\u00b07'2.05\" N\r\n"
                                " Longitude: 11\u00b031'0.00\" E\r\n"
                                " Speed: 41.48 km/h( 25.78 mph)\r\n"
                                " Bearing: 84.40\u00b0"));

    list->OnGpsTimer();
    EXPECT_TRUE(map.Take().empty()) << "nothing new: no calls";

    struct {
        int32_t speed;
        const char* forward;
    } speeds[] = {{0, "1"}, {2, "1"}, {4, "0"}, {-1, "0"}};
    // Speeds 0 and 2 count as forward, 4 and -1 do not. The same sentence with the same second is
    // fed each time and still gives calls, so what counts as new is what was queued, not a changed
    // position.
    for (const auto& s : speeds) {
        viewer.speed = s.speed;
        Feed(kSentence);
        list->OnGpsTimer();
        const std::vector<QString> calls = map.Take();
        // setForward and moveTo only: the request to clear the polyline was used up by the earlier
        // tick.
        ASSERT_EQ(calls.size(), 2u) << "the polyline is cleared once";
        EXPECT_EQ(calls[0], QString("setForward(%1)").arg(s.forward)) << s.speed;
    }
}

TEST_F(CameraTreeTest, WithoutTheWebViewThePanelStillWorks)
{
    map.webView = false;
    Feed(kSentence);
    list->OnGpsTimer();
    EXPECT_TRUE(map.Take().empty());
    // The 2.05 seconds of arc are kept as whole seconds and hundredths, here 5.
    EXPECT_EQ(list->GetCurrent().latHundredths, 5);

    // This list never gets a map at all, which the tick has to bear just as well as a map without
    // a web view.
    CCameraTreeWindow noMap(&viewer, nullptr);
    noMap.ParseGpsSentence(1, TIME_ZONE_INFORMATION{}, "RMC", kSentence);
    noMap.OnGpsTimer();
    EXPECT_EQ(noMap.GetCurrent().latDegrees, 48);
}

TEST_F(CameraTreeTest, TheRunningTimerDrainsTheQueue)
{
    list->SetGpsAvailable(1);
    list->NavigateMap(QStringLiteral("page"));
    map.document = true;
    Click(GpsTab());
    ASSERT_TRUE(list->IsGpsTimerRunning());
    // No call to OnGpsTimer follows, so the position can reach the panel only through the timer
    // that the click started. PumpUntil keeps events running until it does.
    Feed(kSentence);
    EXPECT_TRUE(PumpUntil([&] { return list->GetCurrent().latDegrees == 48; }));
}

// With the web view present but no page loaded (the start-up check failed),
// the panel still follows the queue; the map gets the positions once its page
// is there, with a track cut that was asked for meanwhile.
TEST_F(CameraTreeTest, PanelFollowsTheQueueBeforeTheMapHasLoaded)
{
    ASSERT_TRUE(map.webView);
    Feed(kSentence);
    // Asked for while there is no page. The tick below may not use the request up, because the map
    // has not seen it yet.
    list->ClearPolyline();
    list->OnGpsTimer();
    EXPECT_EQ(list->GetCurrent().latDegrees, 48);
    EXPECT_EQ(list->GetCurrent().latHemisphere, std::string("N"));
    EXPECT_TRUE(map.Take().empty()) << "no page: no script calls";

    list->NavigateMap(QStringLiteral("page"));
    map.Take();
    map.document = true;
    // A southern position, so the hemisphere shows that the panel took this sentence and not the
    // earlier one.
    Feed("$GPRMC,1,A,3351.4532,S,15112.6541,E,012.0,271.3,230394,003.1,W");
    list->OnGpsTimer();
    EXPECT_EQ(list->GetCurrent().latHemisphere, std::string("S"));
    const std::vector<QString> calls = map.Take();
    // The three are setForward, removePolyline and moveTo; without the kept request there would be
    // two.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], QStringLiteral("removePolyline()"));
}

// The real check against a loopback server that answers only when the test
// says so: the click returns at once, the tab opens when the answer arrives,
// and a click on the shown tab checks nothing.
class CameraTreeNetworkTest : public CameraTreeTest {
protected:
    void SetUp() override
    {
        CameraTreeTest::SetUp();
        // Has to happen before a click, so that the built-in check asks this server.
        server.BecomeInternetTestServer();
        // Gets no SetInternetTest, unlike the fixture's other list, so its clicks run the built-in
        // check over the network.
        real = std::make_unique<CCameraTreeWindow>(&viewer, nullptr);
        real->SetDialogs(&dialogs);
        real->SetGpsAvailable(1);
        real->resize(kWidth, kHeight);
        real->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(real.get()));
    }
    void ClickReal(const QPoint& p) { QTest::mouseClick(real.get(), Qt::LeftButton, {}, p); }

    // Declared before the window so that it outlives it, as a check may still be open when a test
    // ends.
    CHeldHttpServer server;
    std::unique_ptr<CCameraTreeWindow> real;
};

TEST_F(CameraTreeNetworkTest, TabOpensWhenTheAnswerArrives)
{
    ClickReal(GpsTab());
    EXPECT_TRUE(real->IsCameraTab()) << "no answer yet";
    // The request is empty until it has arrived, so the wait ends with the check in flight and
    // unanswered.
    ASSERT_TRUE(PumpUntil([&] { return !server.Request(0).isEmpty(); }));
    EXPECT_TRUE(server.Request(0).startsWith("GET / HTTP/1.1\r\n"));
    EXPECT_TRUE(server.Request(0).contains("User-Agent: My Session\r\n"));
    // A second click while the first check runs starts no other.
    ClickReal(GpsTab());
    server.AnswerOk(0);
    ASSERT_TRUE(PumpUntil([&] { return !real->IsCameraTab(); }));
    EXPECT_TRUE(real->IsGpsTimerRunning());
    EXPECT_TRUE(dialogs.boxes.empty());
    // Both clicks had been made before the answer, so a single connection proves that the second
    // joined or was dropped.
    EXPECT_EQ(server.Connections(), 1u);

    // The tab is shown: a click on it checks nothing and says nothing.
    ClickReal(GpsTab());
    EXPECT_FALSE(real->IsCameraTab());
    EXPECT_TRUE(dialogs.boxes.empty());

    // Back on the camera list, a failed check says so and keeps the list
    // (the answer is no HTTP; the network layer may try once more, unanswered,
    // until the deadline).
    ClickReal(CameraTab());
    ASSERT_TRUE(real->IsCameraTab());
    ClickReal(GpsTab());
    // Index 1 is the second connection, made by the new check after the first was answered.
    ASSERT_TRUE(PumpUntil([&] { return !server.Request(1).isEmpty(); }));
    server.Answer(1, "not http\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !dialogs.boxes.empty(); }));
    EXPECT_EQ(dialogs.BoxTexts(),
              (std::vector<std::string>{"Vantory: ERROR: Failed to connect internet"}));
    EXPECT_TRUE(real->IsCameraTab());
}

// Behind a proxy the check goes through it, as the system's settings say:
// the test's server stands in for the proxy of a server that has no address.
TEST_F(CameraTreeNetworkTest, CheckGoesThroughTheSystemProxy)
{
    // The server's stand-in gives the environment back when it goes.
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(server.Port()));
    // Names ending in .invalid are reserved and never resolve, so the request can arrive here only
    // through the proxy.
    SetInternetTestServer({"vantory-check.invalid", 80});
    ClickReal(GpsTab());
    ASSERT_TRUE(PumpUntil([&] { return !server.Request(0).isEmpty(); }))
        << "the proxy was not asked";
    // A client sends a proxy the full URL in the request line; the direct check above sent only
    // "/".
    EXPECT_TRUE(server.Request(0).startsWith("GET http://vantory-check.invalid/ HTTP/1.1\r\n"))
        << server.Request(0).toStdString();
    server.AnswerOk(0);
    ASSERT_TRUE(PumpUntil([&] { return !real->IsCameraTab(); }));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(CameraTreeTest, DroppedFilesGiveTheLastPath)
{
    QMimeData data;
    // The last entry is not a local file, so the path handed on is that of the last local one,
    // b.kav.
    data.setUrls({QUrl::fromLocalFile("/media/a.kav"), QUrl::fromLocalFile("/media/b.kav"),
                  QUrl("https://example.com/c.kav")});
    // The events hold only a pointer to the data, which therefore has to outlive both.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.get(), &drop);
    EXPECT_EQ(viewer.Take(), (std::vector<std::string>{"DropFile /media/b.kav"}));
}

TEST_F(CameraTreeTest, GrabsOfBothTabs)
{
    list->SetGpsAvailable(1);
    AddCameras(6);
    list->MarkChannelShown(100);
    list->MarkChannelShown(101);
    list->MarkChannelShown(103);
    // Channel 101 is on row 1 and is also marked shown, so the picture has rows that are plain,
    // shown, and shown and selected.
    list->SelectChannel(101);
    const QImage cameraTab = Grab();
    Keep(cameraTab, "camera_list_camera_tab.png");
    // Taken 10 pixels from the right edge, on the row's middle line.
    EXPECT_EQ(cameraTab.pixelColor(kWidth - 10, RowPoint(1).y()), QColor(0, 110, 224))
        << "the selected row";

    list->NavigateMap(QStringLiteral("page"));
    map.document = true;
    Click(GpsTab());
    Feed("$GPRMC,123519,A,3351.4532,S,15112.6541,E,012.0,271.3,230394,003.1,W");
    list->OnGpsTimer();
    const QImage gpsTab = Grab();
    Keep(gpsTab, "camera_list_gps_tab.png");
    // y = 88 lies above the map's area, which begins at y = 100.
    EXPECT_EQ(gpsTab.pixelColor(30, 88), QColor(118, 118, 118)) << "the panel";

    // Never shown: grab draws a hidden widget as well. Without GPS it has the single heading in
    // place of the tabs.
    CCameraTreeWindow plain(&viewer, nullptr);
    plain.resize(kWidth, 200);
    plain.AddCamera("Front door", 1);
    plain.AddCamera("Car park", 2);
    Keep(plain.grab().toImage(), "camera_list_without_gps.png");
}

}  // namespace
