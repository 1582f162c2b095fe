// Shared pieces of the tile-window tests: a viewer that records what the
// window calls, channels written as small Kav files, waits with a hang guard,
// and a window fixture on the real display (renderer thread running).
#pragma once

#include "DisplayTestSupport.h"

#include "backup/CFileGroup.h"
#include "backup/CKavFile.h"
#include "display/CCustomOsd.h"
#include "ui/tiles/CDisplay.h"
#include "ui/tiles/CDisplayLib.h"
#include "display/CWindowMessageEvent.h"
#include "support/CKavWriter.h"
#include "support/CQuietViewer.h"
#include "support/PumpUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Each override turns its call into one text line, so a test can compare calls, arguments and
// order in a single vector comparison.
class CRecordingViewer : public CQuietViewer {
public:
    void SetCurrentTime(LocalSeconds t1, FrameTime t2, int32_t id) override
    {
        Add("time " + std::to_string(t1) + " " + std::to_string(t2) + " " + std::to_string(id));
    }
    void SelectTile(int32_t tile, int32_t flag) override
    {
        Add("select " + std::to_string(tile) + " " + std::to_string(flag));
    }
    void OpenSingleView(int32_t tile) override { Add("single " + std::to_string(tile)); }
    void RemoveSelectedChannel() override { Add("remove"); }
    void FisheyeDoubleClick(int32_t x, int32_t y) override { Add(Point("fisheye double", x, y)); }
    void FisheyeMouseWheel(int16_t steps, int16_t quadrant, int32_t x, int32_t y) override
    {
        // Steps and quadrant come before the point, so a test can match the front of the line when
        // the position does not matter.
        Add(Point("wheel " + std::to_string(steps) + " " + std::to_string(quadrant), x, y));
    }
    void FisheyeMouseUp(int32_t x, int32_t y) override { Add(Point("up", x, y)); }
    void FisheyeMouseDown(int32_t x, int32_t y) override { Add(Point("down", x, y)); }
    void FisheyeMouseMove(int32_t x, int32_t y) override { Add(Point("move", x, y)); }

    std::vector<std::string> Take()
    {
        // Swapping under the lock empties the log in the same step as reading it: no call is lost
        // or returned twice, and the next Take holds just what came later.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        out.swap(m_calls);
        return out;
    }

private:
    static std::string Point(const std::string& what, int32_t x, int32_t y)
    {
        return what + " " + std::to_string(x) + "," + std::to_string(y);
    }
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// A channel of one small Kav file whose trailer names device D and camera C
// (or the names given). With a meta second, one page of text metadata at that
// second.
inline std::unique_ptr<CFileGroup> MakeChannel(const QTemporaryDir& dir, int32_t id, const std::string& extra,
                                               uint32_t metaSecond = 0, const std::string& device = "D",
                                               const std::string& camera = "C")
{
    CKavWriter writer;
    writer.deviceName = device;
    writer.channelTitle = camera;
    writer.extraTitle = extra;
    // The payload is 64 bytes of filler, not a picture to decode; tests put pictures on tiles
    // through the fixture's Show().
    writer.AddVideo(3, 1, 0, 1'700'000'000, 0, 320, 240, std::vector<uint8_t>(64, 1));
    // Zero means no metadata, so a page at second 0 cannot be asked for.
    if (metaSecond) {
        writer.AddMetadata(1, metaSecond, "<content>PAGE TEXT</content>");
        // The segment runs from the video's second to ten past the page, so the page lies inside
        // it: 1'700'003'610 gives an end of 1'700'003'620.
        writer.AddSegment(0, 1'700'000'000, metaSecond + 10);  // texts are kept for recorded seconds
    }
    // Id 11 gives ch11.kav. Channels sharing a directory need different ids, or they write to the
    // same path.
    const std::string path = dir.filePath(QStringLiteral("ch%1.kav").arg(id)).toStdString();
    // Failure comes back as nullptr, not as a test failure, so the caller has to check before
    // using the channel.
    if (!writer.WriteFile(path))
        return nullptr;
    auto file = std::make_unique<CKavFile>(path, "ch", id, 0);
    if (file->Open() != 1)
        return nullptr;
    // The group takes over the file and the caller owns the group; the window is later handed a
    // raw pointer to it.
    auto group = std::make_unique<CFileGroup>(id, id);
    group->AddFile(std::move(file));
    return group;
}

inline QString ArtefactPath(const char* name)
{
    const QString folder = QStringLiteral(VANTORY_ARTEFACT_DIR);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromLatin1(name));
}

// A CDisplay that counts its device callbacks.
class CCountingDisplay : public CDisplay {
public:
    using CDisplay::CDisplay;
    std::atomic<int> created{0};
    std::atomic<int> reset{0};

    HRESULT OnDeviceCreated(IDirect3DDevice9* device, ID3DXSprite* sprite, const D3DSURFACE_DESC* desc) override
    {
        // The base class runs first, so a test that sees the count rise knows the base's work for
        // this callback is over. A failed creation is counted too.
        const HRESULT hr = CDisplay::OnDeviceCreated(device, sprite, desc);
        ++created;
        return hr;
    }
    void OnDeviceReset(IDirect3DDevice9* device, ID3DXSprite* sprite, const D3DSURFACE_DESC* desc) override
    {
        CDisplay::OnDeviceReset(device, sprite, desc);
        ++reset;
    }
};

// The tile window's parent, noting the key messages it receives.
class CKeyParent : public QWidget {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessageEvent::EventType())
            return QWidget::event(e);
        const auto* m = static_cast<CWindowMessageEvent*>(e);
        if (m->Message() == WM_KEYDOWN || m->Message() == WM_KEYUP)
            keys.push_back((m->Message() == WM_KEYDOWN ? "down " : "up ") + std::to_string(m->WParam()));
        // Window messages end here whether or not they were noted; other events go to QWidget
        // above.
        return true;
    }
    std::vector<std::string> keys;
};

class TileWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CD3D9TestHooks::Reset();
        m_parent.resize(800, 600);
        m_parent.show();
    }
    void TearDown() override
    {
        // The window goes while its viewer, parent and channels still exist, and the hooks are
        // reset once it no longer draws.
        m_display.reset();
        CD3D9TestHooks::Reset();
    }

    CCountingDisplay& Make(int32_t layout, int width, int height, bool ex = true)
    {
        // A second Make destroys the earlier window, so a reference returned before is then
        // dangling.
        m_display = std::make_unique<CCountingDisplay>(&m_viewer);
        EXPECT_TRUE(m_display->Create(&m_parent));
        m_display->resize(width, height);
        m_display->show();
        // The mode is chosen before the display window is created, so the test starts in it.
        m_display->GetDisplayLib()->SetExModeSetting(ex);
        const RECT area{0, 0, width, height};
        EXPECT_TRUE(m_display->CreateDisplayWindow(16, &area, layout));
        // The fonts arrive through the device callback, not with the call above, so their full
        // count marks the window as ready.
        EXPECT_TRUE(PumpUntil([&] { return m_display->Resources().FontCount() == 14; }));
        QCoreApplication::processEvents();
        // Drops whatever calls the set-up caused; a test's first Take then holds its own calls
        // alone.
        m_viewer.Take();
        return *m_display;
    }

    CDisplayLib& Lib() { return *m_display->GetDisplayLib(); }

    // Gives a tile a picture with its two frame times.
    void Show(int32_t tile, LocalSeconds time1, FrameTime time2, YuvColour colour = {41, 240, 110})
    {
        // The picture itself carries the tile number; RenderFrame is given no other.
        CTestPicture p = CTestPicture::SolidYv12(320, 240, colour, tile);
        p->frameTime1 = time1;
        p->frameTime2 = time2;
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_EQ(m_display->RenderFrame(p.Get()), 0);
    }

    QImage Osd()
    {
        IDirect3DSurface9* s = Lib().Renderer()->OsdSurface();
        return s->View().copy();
    }

    // Members are destroyed in reverse order, so the window goes before the channels, the viewer
    // and the parent it uses.
    CKeyParent m_parent;
    CRecordingViewer m_viewer;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<CFileGroup>> m_groups;  // outlive the window
    std::unique_ptr<CCountingDisplay> m_display;
};
