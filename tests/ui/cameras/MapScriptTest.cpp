// The map page's own script, taken from the page the program writes, run in a
// script engine against a stub of the map service.
#include <gtest/gtest.h>

#include <QFile>
#include <QJSEngine>
#include <QJSValue>
#include <QString>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/cameras/WriteMapPage.h"

namespace {

constexpr double kEarthRadius = 6378137.0;
constexpr double kPi = 3.14159265358979323846;

// Degrees of latitude for a distance in metres along a meridian.
double NorthOf(double lat, double metres)
{
    return lat + metres / kEarthRadius * 180.0 / kPi;
}

QString PageScript()
{
    const QString page = QString::fromUtf8(ComposeMapPage("TestKey"));
    const qsizetype begin = page.indexOf(QStringLiteral("<script>"));
    const qsizetype end = page.indexOf(QStringLiteral("</script>"), begin);
    if (begin < 0 || end < 0)
        return {};
    return page.mid(begin + 8, end - begin - 8);
}

struct Fix {
    double lat;
    double lng;
    int hour;
    int minute;
    int second;
};

class MapScriptTest : public ::testing::Test {
protected:
    void SetUp() override { Load(); }

    // A fresh engine with the stub service and the page, started as a
    // browser starts it.
    void Load()
    {
        m_engine = std::make_unique<QJSEngine>();
        Eval(QStringLiteral(
            "var window = this;"
            "var document = { getElementById: function (id) { return { id: id }; } };"));
        QFile stub(QStringLiteral(VANTORY_MAP_STUB));
        ASSERT_TRUE(stub.open(QIODevice::ReadOnly));
        Eval(QString::fromUtf8(stub.readAll()));
        const QString script = PageScript();
        ASSERT_FALSE(script.isEmpty());
        Eval(script);
        // The page starts itself from the window's load event.
        Eval(QStringLiteral("__mapStub.fireDomLoad()"));
        // The map has drawn and shows about 100 km around its centre.
        Eval(QStringLiteral("__mapStub.visibleHalfSpan = 1.0"));
    }

    QJSValue Eval(const QString& code)
    {
        QJSValue result = m_engine->evaluate(code);
        EXPECT_FALSE(result.isError()) << result.toString().toStdString();
        return result;
    }

    void MoveTo(const Fix& fix)
    {
        QJSValue moveTo = m_engine->globalObject().property(QStringLiteral("moveTo"));
        const QJSValue result = moveTo.call(
            {QString::asprintf("%.6f", fix.lat), QString::asprintf("%.6f", fix.lng),
             QString::number(fix.hour), QString::number(fix.minute), QString::number(fix.second)});
        EXPECT_FALSE(result.isError()) << result.toString().toStdString();
    }

    void SetForward(const char* forward)
    {
        Eval(QStringLiteral("setForward('%1')").arg(QLatin1String(forward)));
    }

    QJSValue State() { return Eval(QStringLiteral("__mapStub.state()")); }
    int PathLength()
    {
        return State().property(QStringLiteral("path")).property(QStringLiteral("length")).toInt();
    }
    bool TrackOnMap() { return State().property(QStringLiteral("trackOnMap")).toBool(); }
    int Pans() { return State().property(QStringLiteral("pans")).toInt(); }
    double MarkerLat() { return State().property(QStringLiteral("marker")).property(0).toNumber(); }
    double AreaD() { return Eval(QStringLiteral("areaD")).toNumber(); }

    std::unique_ptr<QJSEngine> m_engine;
};

constexpr double kLat = 48.1173;
constexpr double kLng = 11.516667;

TEST_F(MapScriptTest, StartsAtTheStartPointWithAnEmptyTrack)
{
    const QJSValue s = State();
    EXPECT_TRUE(s.property(QStringLiteral("initialized")).toBool());
    EXPECT_EQ(s.property(QStringLiteral("zoom")).toInt(), 15);
    EXPECT_EQ(AreaD(), 500);
    EXPECT_EQ(PathLength(), 0);
    EXPECT_TRUE(TrackOnMap());
    EXPECT_TRUE(s.property(QStringLiteral("markerOnMap")).toBool());
    EXPECT_DOUBLE_EQ(MarkerLat(), 22.817062);
}

// A second position after a first one at 12:00:00: the track keeps both
// unless the two lie more than 10 km or more than 5 whole minutes apart.
TEST_F(MapScriptTest, NewTrackAfterTenKilometresOrFiveMinutes)
{
    struct Case {
        const char* what;
        Fix second;
        int pathLength;
    };
    const std::vector<Case> cases = {
        {"close and a minute later", {NorthOf(kLat, 100), kLng, 12, 1, 0}, 2},
        {"9.9 km away", {NorthOf(kLat, 9900), kLng, 12, 1, 0}, 2},
        {"10.1 km away", {NorthOf(kLat, 10100), kLng, 12, 1, 0}, 1},
        {"5 minutes 59 seconds later", {kLat, kLng, 12, 5, 59}, 2},
        {"6 minutes later", {kLat, kLng, 12, 6, 0}, 1},
        {"far and late", {NorthOf(kLat, 20000), kLng, 13, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        Load();
        MoveTo({kLat, kLng, 12, 0, 0});
        ASSERT_EQ(PathLength(), 1) << c.what;
        MoveTo(c.second);
        EXPECT_EQ(PathLength(), c.pathLength) << c.what;
        EXPECT_TRUE(TrackOnMap()) << c.what;
        EXPECT_NEAR(MarkerLat(), c.second.lat, 1e-6) << c.what;
    }
}

TEST_F(MapScriptTest, ReversePlayEmptiesTheTrackWhileTheMarkerMoves)
{
    SetForward("1");
    MoveTo({kLat, kLng, 12, 0, 0});
    MoveTo({NorthOf(kLat, 50), kLng, 12, 0, 1});
    ASSERT_EQ(PathLength(), 2);

    SetForward("0");
    for (int i = 2; i < 5; ++i) {
        const double lat = NorthOf(kLat, 50.0 * i);
        MoveTo({lat, kLng, 12, 0, i});
        EXPECT_EQ(PathLength(), 0) << i;
        EXPECT_FALSE(TrackOnMap()) << i;
        EXPECT_NEAR(MarkerLat(), lat, 1e-6) << i;
    }

    // Forward again: a new track starts at the next position.
    SetForward("1");
    MoveTo({NorthOf(kLat, 250), kLng, 12, 0, 5});
    EXPECT_EQ(PathLength(), 1);
    EXPECT_TRUE(TrackOnMap());
}

// The pan threshold follows the zoom; a position just inside it moves only
// the marker, one just beyond it pans the map there.
TEST_F(MapScriptTest, PanThresholdFollowsTheZoom)
{
    struct Case {
        int zoom;
        double threshold;
    };
    const std::vector<Case> cases = {{15, 500}, {16, 250}, {17, 125}, {14, 1000}};
    for (const Case& c : cases) {
        Load();
        Eval(QStringLiteral("map.setZoom(%1)").arg(c.zoom));
        EXPECT_EQ(AreaD(), c.threshold) << c.zoom;

        MoveTo({kLat, kLng, 12, 0, 0});  // far from the start point: pans there
        const int pans = Pans();
        MoveTo({NorthOf(kLat, c.threshold * 0.95), kLng, 12, 0, 1});
        EXPECT_EQ(Pans(), pans) << c.zoom;
        MoveTo({NorthOf(kLat, c.threshold * 1.05), kLng, 12, 0, 2});
        EXPECT_EQ(Pans(), pans + 1) << c.zoom;
        EXPECT_NEAR(State().property(QStringLiteral("center")).property(0).toNumber(),
                    NorthOf(kLat, c.threshold * 1.05), 1e-6)
            << c.zoom;
    }
}

TEST_F(MapScriptTest, PositionOutsideTheVisibleMapPansWithoutMovingThePanPoint)
{
    MoveTo({kLat, kLng, 12, 0, 0});
    Eval(QStringLiteral("__mapStub.visibleHalfSpan = 0.0001"));  // about 11 m
    const int pans = Pans();
    MoveTo({NorthOf(kLat, 100), kLng, 12, 0, 1});
    EXPECT_EQ(Pans(), pans + 1);
    // The threshold still counts from the last pan point, not from the
    // position the view followed.
    EXPECT_NEAR(Eval(QStringLiteral("boundPre.lat()")).toNumber(), kLat, 1e-6);
}

TEST_F(MapScriptTest, TheTrackKeepsTheNewestTenThousandPoints)
{
    // Points half a metre apart within one second, so nothing else cuts the track.
    auto latOf = [](int i) { return NorthOf(kLat, i * 0.5); };
    for (int i = 0; i < 10001; ++i) MoveTo({latOf(i), kLng, 12, 0, 0});
    EXPECT_EQ(PathLength(), 10000);
    const QJSValue first = State().property(QStringLiteral("path")).property(0).property(0);
    EXPECT_NEAR(first.toNumber(), latOf(1), 1e-6);

    MoveTo({latOf(10001), kLng, 12, 0, 0});
    EXPECT_EQ(PathLength(), 10000);
    EXPECT_NEAR(State().property(QStringLiteral("path")).property(0).property(0).toNumber(),
                latOf(2), 1e-6);
}

// The page keeps working where the service has not drawn yet or the marker
// was deleted: a position still reaches the track.
TEST_F(MapScriptTest, MoveToWithoutBoundsOrMarker)
{
    Eval(QStringLiteral("__mapStub.visibleHalfSpan = undefined"));
    MoveTo({kLat, kLng, 12, 0, 0});
    EXPECT_EQ(PathLength(), 1);

    Eval(QStringLiteral("deleteMarker()"));
    EXPECT_FALSE(State().property(QStringLiteral("markerOnMap")).toBool());
    EXPECT_EQ(PathLength(), 0);
    MoveTo({NorthOf(kLat, 10), kLng, 12, 0, 1});
    EXPECT_EQ(PathLength(), 1);
}

TEST_F(MapScriptTest, RemovePolylineEmptiesTheTrackAndTakesItOffTheMap)
{
    MoveTo({kLat, kLng, 12, 0, 0});
    MoveTo({NorthOf(kLat, 10), kLng, 12, 0, 1});
    Eval(QStringLiteral("removePolyline()"));
    EXPECT_EQ(PathLength(), 0);
    EXPECT_FALSE(TrackOnMap());
}

}  // namespace
