// The real map page in the web view. The request for the map service's script
// is redirected to a scheme of the test's own that serves a stub of the
// service; every other outside request is blocked, so nothing leaves the
// machine. The program's calls reach the page through CWebPage.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <filesystem>

#include "support/PumpUntil.h"
#include "ui/cameras/CExplorer1.h"
#include "ui/cameras/CMapViewAdapter.h"
#include "ui/cameras/CWebPage.h"
#include "ui/cameras/WriteMapPage.h"

namespace {

// The redirect, the pass-through test in Interceptor, the registration and the handler in main all
// have to use this same name, or the stub is never served.
const QByteArray kStubScheme = "vantorystub";

// Decides what happens to each request of the page and keeps a log of those meant for the outside.
// Tests read the log to see what the page asked for, although none of it is answered from the
// network.
class Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        // Local and stub addresses leave before the log. That way a redirected request that passes
        // through here again is neither counted twice nor blocked.
        const QUrl url = info.requestUrl();
        // The page itself comes as data; nothing of it leaves the machine.
        if (url.scheme() == QLatin1String("file") || url.scheme() == QLatin1String("data") ||
            url.scheme() == QLatin1String(kStubScheme))
            return;
        {
            QMutexLocker lock(&m_lock);
            // Logged before the choice between redirect and block, so a blocked request also
            // appears and upsets the count in ServiceRequest.
            m_requests.append(url);
        }
        // Only the path is compared here; scheme, host and query are left to the tests, which read
        // them from the logged address.
        if (url.path() == QLatin1String("/maps/api/js"))
            info.redirect(QUrl(QString::fromLatin1(kStubScheme) + QStringLiteral(":maps.js")));
        else
            info.block(true);
    }

    // Returns a copy taken under the lock, so the caller can walk it while further requests are
    // being logged.
    QList<QUrl> Requests()
    {
        QMutexLocker lock(&m_lock);
        return m_requests;
    }
    void Clear()
    {
        QMutexLocker lock(&m_lock);
        m_requests.clear();
    }

private:
    // Guards m_requests; each access to the list holds it.
    QMutex m_lock;
    QList<QUrl> m_requests;
};

// Answers the redirected request with the stub's script, so the page runs its own code against a
// service whose state the tests can query through __mapStub.
class StubServer : public QWebEngineUrlSchemeHandler {
public:
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        QFile file(QStringLiteral(VANTORY_MAP_STUB));
        if (!file.open(QIODevice::ReadOnly)) {
            // The job must be answered either way. Failing it here makes a missing stub show up as
            // a page that never initializes.
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The job reads the buffer after this function has returned, so it cannot be a local. As
        // the job's child it is deleted together with the job.
        auto* buffer = new QBuffer(job);
        buffer->setData(file.readAll());
        job->reply("text/javascript", buffer);
    }
};

// Points to the interceptor owned by main, which sets it before any test runs. The fixture uses it
// without a null check.
Interceptor* g_interceptor = nullptr;

// moveTo's texts for a position on one meridian at 12:00:second.
QStringList MoveToTexts(const char* lat, int second)
{
    // The order is latitude, longitude, hour, minute, second, all passed as text. Calls a second
    // apart with nearby latitudes stay on one track, so each adds a point in forward play.
    return {QLatin1String(lat), QStringLiteral("11.516667"), QStringLiteral("12"),
            QStringLiteral("0"), QString::number(second)};
}

// Turns the asynchronous runJavaScript into a call that returns its value, by running the event
// loop until the callback has set done. If the callback does not come in time the expectation
// fails and the result is an invalid QVariant.
QVariant RunScript(QWebEnginePage* page, const QString& script)
{
    bool done = false;
    QVariant result;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; })) << script.toStdString();
    return result;
}

// Gives each test its own directory and its own web view host. The interceptor is shared by the
// whole program, so its log has to be cleared between tests.
class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Without this, requests from an earlier test would break the check for exactly one
        // request.
        g_interceptor->Clear();
        m_explorer.resize(220, 260);
        m_explorer.show();
    }

    // Writes the page with the key and waits until it has loaded.
    QWebEnginePage* Load(const char* key)
    {
        const QString path = m_dir.filePath(QStringLiteral("mapv1.html"));
        EXPECT_TRUE(WriteMapPage(path, key));
        // The web view comes into being with the first navigation, so this check and the one after
        // Navigate2 hold only for the first Load on a fixture.
        EXPECT_FALSE(m_explorer.IsWebViewCreated());
        EXPECT_TRUE(m_explorer.Navigate2(path));
        EXPECT_TRUE(m_explorer.IsWebViewCreated());
        // Navigate2 only starts the load; Document() stays null until the page is there.
        EXPECT_TRUE(PumpUntil([&] { return m_explorer.Document() != nullptr; }));
        // Gives null if the document is missing or no QWebEnginePage, so callers assert on the
        // pointer before using it.
        return qobject_cast<QWebEnginePage*>(m_explorer.Document());
    }

    // The stub's record, once everything the page handed over has run.
    QVariantMap StubState(QWebEnginePage* page)
    {
        return RunScript(page, QStringLiteral("__mapStub.state()")).toMap();
    }

    // Expects one outside request in all, which also shows that the page asked for nothing besides
    // the service's script. With an empty log, value(0) gives an empty QUrl instead of reading
    // past the end.
    QUrl ServiceRequest()
    {
        const QList<QUrl> requests = g_interceptor->Requests();
        EXPECT_EQ(requests.size(), 1);
        return requests.value(0);
    }

    // Declared before m_explorer, so it is destroyed after it: the view is gone before the
    // directory with its page file is removed.
    QTemporaryDir m_dir;
    CExplorer1 m_explorer;
};

TEST_F(MapViewTest, PageLoadsTheServiceWithTheKeyAndTakesTheProgramsCalls)
{
    QWebEnginePage* page = Load("Test_Key-42");
    ASSERT_NE(page, nullptr);

    // The address as the page asked for it, logged before the redirect, so it still carries the
    // real host and the key.
    const QUrl request = ServiceRequest();
    EXPECT_EQ(request.scheme(), QStringLiteral("https"));
    EXPECT_EQ(request.host(), QStringLiteral("maps.googleapis.com"));
    EXPECT_EQ(request.path(), QStringLiteral("/maps/api/js"));
    const QUrlQuery query(request);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("key")), QStringLiteral("Test_Key-42"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("sensor")), QStringLiteral("false"));

    // The stub reports initialized only if its script arrived and the page started itself, so this
    // covers the redirect and the handler too.
    QVariantMap state = StubState(page);
    ASSERT_TRUE(state.value(QStringLiteral("initialized")).toBool());
    EXPECT_EQ(state.value(QStringLiteral("zoom")).toInt(), 15);

    CWebPage web;
    ASSERT_TRUE(web.AttachDocument(m_explorer.Document()));
    // Forward play has to be on for positions to be added to the track.
    EXPECT_TRUE(web.CallFunction1(QStringLiteral("setForward"), QStringLiteral("1")));
    EXPECT_TRUE(web.CallFunction(QStringLiteral("moveTo"), MoveToTexts("48.117300", 0)));
    EXPECT_TRUE(web.CallFunction(QStringLiteral("moveTo"), MoveToTexts("48.117400", 1)));
    state = StubState(page);
    EXPECT_EQ(state.value(QStringLiteral("path")).toList().size(), 2);
    EXPECT_TRUE(state.value(QStringLiteral("trackOnMap")).toBool());
    // The marker is a pair of latitude and longitude; value(0) is the latitude of the last moveTo.
    EXPECT_DOUBLE_EQ(state.value(QStringLiteral("marker")).toList().value(0).toDouble(), 48.1174);

    // The grab shows the stub's record of the page (the real service draws
    // the map there).
    std::filesystem::create_directories(VANTORY_ARTEFACT_DIR);
    const QImage grab = m_explorer.grab().toImage();
    EXPECT_FALSE(grab.isNull());
    grab.save(QStringLiteral(VANTORY_ARTEFACT_DIR "/map_view.png"));

    EXPECT_TRUE(web.CallFunction0(QStringLiteral("removePolyline")));
    state = StubState(page);
    EXPECT_EQ(state.value(QStringLiteral("path")).toList().size(), 0);
    EXPECT_FALSE(state.value(QStringLiteral("trackOnMap")).toBool());

    // Reverse play: the marker follows, the track stays empty.
    EXPECT_TRUE(web.CallFunction1(QStringLiteral("setForward"), QStringLiteral("0")));
    // The path is still empty from removePolyline. In reverse play this position must move the
    // marker to 48.1175 without adding a point.
    EXPECT_TRUE(web.CallFunction(QStringLiteral("moveTo"), MoveToTexts("48.117500", 2)));
    state = StubState(page);
    EXPECT_EQ(state.value(QStringLiteral("path")).toList().size(), 0);
    EXPECT_DOUBLE_EQ(state.value(QStringLiteral("marker")).toList().value(0).toDouble(), 48.1175);
}

// The key tries to close the script element and open others. The test looks for its effect in
// three places: the request sent, the page's globals and the finished document.
TEST_F(MapViewTest, HostileKeyLeavesNoTrace)
{
    QWebEnginePage* page =
        Load("\"></script><script>window.pwned = 1;</script><script src=\"https://x/?pwned=");
    ASSERT_NE(page, nullptr);

    const QUrl request = ServiceRequest();
    EXPECT_EQ(request.scheme(), QStringLiteral("https"));
    // The whole query is compared, so the key must be dropped entirely with its parameter name,
    // not escaped or shortened.
    EXPECT_EQ(request.query(), QStringLiteral("sensor=false"));
    EXPECT_EQ(RunScript(page, QStringLiteral("typeof window.pwned")).toString(),
              QStringLiteral("undefined"));
    // indexOf gives -1 when the text occurs nowhere, so not even harmless remains of the key may
    // stand in the markup.
    EXPECT_EQ(RunScript(page, QStringLiteral("document.documentElement.outerHTML.indexOf('pwned')"))
                  .toInt(),
              -1);
    EXPECT_TRUE(StubState(page).value(QStringLiteral("initialized")).toBool());
}

// Arguments arrive as the texts they were, whatever they hold, and a failing
// call reports instead of throwing.
TEST_F(MapViewTest, ArgumentsAreDataAndFailuresReport)
{
    QWebEnginePage* page = Load("k");
    ASSERT_NE(page, nullptr);
    CWebPage web;
    ASSERT_TRUE(web.AttachDocument(m_explorer.Document()));

    // The first two texts would end a single-quoted or double-quoted script string and run code.
    // The third mixes a backslash, a line break, a closing script tag, the line separator U+2028
    // and a character outside the basic plane, which break careless quoting or encoding.
    const QStringList texts = {QStringLiteral("1'); window.pwned = 1; ('"),
                               QStringLiteral("\"); window.pwned = 1; (\""),
                               QStringLiteral("\\\n</script>\u2028\u00e9\U0001F600")};
    for (const QString& text : texts) {
        bool done = false;
        bool ok = false;
        // The return value says only that the call was handed over; whether it succeeded reaches
        // the callback later, hence the wait on done.
        ASSERT_TRUE(web.CallFunction(QStringLiteral("setForward"), {text},
                                     [&](bool callOk, const QVariant&) {
                                         ok = callOk;
                                         done = true;
                                     }));
        ASSERT_TRUE(PumpUntil([&] { return done; }));
        EXPECT_TRUE(ok);
        // isForward is the page's global that setForward fills, so reading it back shows the
        // argument exactly as the page received it.
        EXPECT_EQ(RunScript(page, QStringLiteral("isForward")).toString(), text);
    }
    EXPECT_EQ(RunScript(page, QStringLiteral("typeof window.pwned")).toString(),
              QStringLiteral("undefined"));

    // A function's result comes back.
    QVariant distance;
    bool done = false;
    ASSERT_TRUE(web.CallFunction(
        QStringLiteral("distance"),
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")},
        [&](bool, const QVariant& value) {
            distance = value;
            done = true;
        }));
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    // One degree along a great circle of radius 6378137 m is 6378137 * pi / 180 = 111319.49 m. The
    // arguments go in as text, so this also covers their use as numbers.
    EXPECT_NEAR(distance.toDouble(), 111319.49, 0.01);

    // No such function: the call reports, the last error says so.
    done = false;
    // Starts as true, so the false expected below can only come from the callback.
    bool ok = true;
    // Returns true although the function does not exist, because the page finds that out only when
    // the call runs. This form has no callback, so the failure can be seen only through
    // GetLastError.
    ASSERT_TRUE(web.CallFunction0(QStringLiteral("noSuchFunction")));
    ASSERT_TRUE(
        web.CallFunction(QStringLiteral("noSuchFunction"), {}, [&](bool callOk, const QVariant&) {
            ok = callOk;
            done = true;
        }));
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(web.GetLastError().startsWith(QStringLiteral("JSCall Error:\n")));
}

// The page and the service's script running in it cannot read the user's
// files: not through XMLHttpRequest, not through fetch, and not as an image.
TEST_F(MapViewTest, PageCannotReachLocalFiles)
{
    const QString secretPath = m_dir.filePath(QStringLiteral("secret.txt"));
    {
        // The inner scope closes the file, so its bytes are on disk before the page tries to read
        // them.
        QFile secret(secretPath);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("private bytes");
    }
    const QString picturePath = m_dir.filePath(QStringLiteral("picture.png"));
    // A real, decodable picture: with a broken file the image's onerror would fire even if the
    // page could read it.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(picturePath));
    QWebEnginePage* page = Load("k");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(StubState(page).value(QStringLiteral("initialized")).toBool())
        << "the service's script still loads";

    const QString secretUrl = QUrl::fromLocalFile(secretPath).toString();
    const QString pictureUrl = QUrl::fromLocalFile(picturePath).toString();
    // A synchronous request answers at once.
    const QString xhr = RunScript(page, QStringLiteral(R"((function () {
            try {
                var request = new XMLHttpRequest();
                request.open('GET', '%1', false);
                request.send();
                return 'read: ' + request.responseText;
            } catch (e) { return 'refused'; }
        })())")
                                              .arg(secretUrl))
                            .toString();
    // On a failure the text shows what happened: "read: " is followed by whatever the page got
    // hold of.
    EXPECT_EQ(xhr.toStdString(), "refused");

    // fetch and the image answer later; each leaves its outcome in a global.
    RunScript(page, QStringLiteral(R"((function () {
            window.__fetchOutcome = '';
            fetch('%1').then(function (r) { return r.text(); })
                .then(function (t) { window.__fetchOutcome = 'read: ' + t; },
                      function () { window.__fetchOutcome = 'refused'; });
            window.__imageOutcome = '';
            var image = new Image();
            image.onload = function () { window.__imageOutcome = 'loaded'; };
            image.onerror = function () { window.__imageOutcome = 'refused'; };
            image.src = '%2';
            return true;
        })())")
                        .arg(secretUrl, pictureUrl));
    // Both globals start as empty strings and are set once their request settles, so empty means
    // still pending. The wait ends when neither is empty.
    QString fetched;
    QString image;
    EXPECT_TRUE(PumpUntil(
        [&] {
            fetched = RunScript(page, QStringLiteral("window.__fetchOutcome")).toString();
            image = RunScript(page, QStringLiteral("window.__imageOutcome")).toString();
            return !fetched.isEmpty() && !image.isEmpty();
        }));
    EXPECT_EQ(fetched.toStdString(), "refused");
    EXPECT_EQ(image.toStdString(), "refused");
    // A page with a file address could count as local itself; this pins down that the page is not
    // shown under its path on disk.
    EXPECT_FALSE(page->url().isLocalFile()) << "the page is no local document";
}

// A page file that is not there: the load fails quietly and no document
// exists, so the program never calls into it.
TEST_F(MapViewTest, MissingPageGivesNoDocument)
{
    // Connected before the navigation starts, so a completion that comes early is not missed.
    QSignalSpy complete(&m_explorer, &CExplorer1::DocumentComplete);
    // Navigate2 accepts the path even though the file is absent. The failure arrives later, as
    // DocumentComplete with false.
    ASSERT_TRUE(m_explorer.Navigate2(m_dir.filePath(QStringLiteral("absent.html"))));
    ASSERT_TRUE(PumpUntil([&] { return complete.count() > 0; }));
    EXPECT_FALSE(complete.at(0).at(0).toBool());
    EXPECT_EQ(m_explorer.Document(), nullptr);
    CWebPage web;
    // A null document is refused, so a caller that skips its own check still gets no page to call
    // into.
    EXPECT_FALSE(web.AttachDocument(m_explorer.Document()));
}

// The camera list's view of the map: the page file, then script calls.
TEST(MapAdapterTest, LoadsThePageAndCallsItsFunctions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mapv1.html"));
    ASSERT_TRUE(WriteMapPage(path, "k"));
    QWidget list;
    list.resize(220, 597);
    list.show();
    CMapViewAdapter map(&list);
    map.MoveWindow(QRect(0, 100, 220, 300));
    map.Navigate2(path);
    // The adapter offers no completion signal here, so the test polls HasDocument; calls made
    // before it turns true fail.
    ASSERT_TRUE(PumpUntil([&] { return map.HasDocument(); }));
    EXPECT_TRUE(map.CallFunction(QStringLiteral("setForward"), {QStringLiteral("1")}));
    EXPECT_TRUE(map.CallFunction(QStringLiteral("moveTo"),
                                 {QStringLiteral("-33.856000"), QStringLiteral("151.215000"),
                                  QStringLiteral("9"), QStringLiteral("30"), QStringLiteral("5")}));
    auto* page = qobject_cast<QWebEnginePage*>(map.Explorer()->Document());
    ASSERT_NE(page, nullptr);
    const QVariantMap state = RunScript(page, QStringLiteral("__mapStub.state()")).toMap();
    EXPECT_EQ(state.value(QStringLiteral("path")).toList().size(), 1);
    // value(1) is the longitude. The negative latitude and the longitude beyond 100 show that sign
    // and width survive the trip as text.
    EXPECT_DOUBLE_EQ(state.value(QStringLiteral("marker")).toList().value(1).toDouble(), 151.215);
}

// Before any navigation: no web engine, no document, and calls fail with the
// page's error texts.
TEST(MapHostTest, NothingStartsBeforeTheFirstNavigation)
{
    CExplorer1 explorer;
    EXPECT_FALSE(explorer.IsWebViewCreated());
    EXPECT_EQ(explorer.Document(), nullptr);

    CWebPage web;
    // Null and a QObject that is no page are refused with different texts. Each failing call
    // replaces the last error, so it is read straight after the call.
    EXPECT_FALSE(web.AttachDocument(explorer.Document()));
    EXPECT_EQ(web.GetLastError(), QStringLiteral("JSCall Error:\nNULL pointer"));
    QObject notAPage;
    EXPECT_FALSE(web.AttachDocument(&notAPage));
    EXPECT_EQ(web.GetLastError(),
              QStringLiteral("JSCall Error:\nFailed to get HTML document COM object"));
    // Neither attach succeeded, so there is no script to call and the error names that, not the
    // missing function.
    EXPECT_FALSE(web.CallFunction0(QStringLiteral("removePolyline")));
    EXPECT_EQ(web.GetLastError(), QStringLiteral("JSCall Error:\nCannot GetScript"));
}

TEST(MapHostTest, AdapterBeforeThePageLoads)
{
    QWidget list;
    list.resize(220, 597);
    list.show();
    CMapViewAdapter map(&list);
    // Tells whether the program was built with the web view, not whether one exists yet:
    // IsWebViewCreated is still false below.
    EXPECT_TRUE(map.HasWebView());
    EXPECT_FALSE(map.HasDocument());
    EXPECT_FALSE(map.CallFunction(QStringLiteral("removePolyline"), {}));
    EXPECT_FALSE(map.Explorer()->IsWebViewCreated());

    // Placing the map shows its host at just this rectangle, even though nothing has been loaded
    // into it.
    map.MoveWindow(QRect(0, 92, 220, 400));
    EXPECT_TRUE(map.Explorer()->isVisible());
    EXPECT_EQ(map.Explorer()->geometry(), QRect(0, 92, 220, 400));
    // A default QRect is empty, and an empty rectangle hides the map.
    map.MoveWindow(QRect());
    EXPECT_FALSE(map.Explorer()->isVisible());
}

TEST(MapHostTest, SystemErrorTexts)
{
    EXPECT_EQ(CWebPage::FormatSystemError(2), QStringLiteral("No such file or directory"));
    // No system message exists for this number, so the fixed fallback text comes back and is
    // compared letter for letter.
    EXPECT_EQ(CWebPage::FormatSystemError(987654), QStringLiteral("FormatMessage Netive Error"));
}

}  // namespace

// A main of its own is needed because the scheme, the interceptor and the handler must be in place
// before the first page loads, and must be detached again after the last test.
int main(int argc, char** argv)
{
    // Qt WebEngine requires custom schemes to be registered before the application object is
    // created; moving this below app would leave the stub's scheme unknown.
    QWebEngineUrlScheme scheme(kStubScheme);
    // Path syntax means a scheme followed by a plain path with no host, which fits the redirect
    // target "vantorystub:maps.js".
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // SecureScheme makes the stub count as a secure origin, like the https address it replaces,
    // and CorsEnabled lets cross-origin requests be made to it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);

    QApplication app(argc, argv);
    // Declared after app, so both objects are destroyed before it.
    Interceptor interceptor;
    StubServer server;
    g_interceptor = &interceptor;
    // Installed on the default profile, so the tests depend on CExplorer1 loading its page through
    // that profile.
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&interceptor);
    QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(kStubScheme, &server);

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The profile does not own either object and can outlive these locals, so both are taken off
    // before main returns and destroys them.
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    QWebEngineProfile::defaultProfile()->removeAllUrlSchemeHandlers();
    return result;
}
