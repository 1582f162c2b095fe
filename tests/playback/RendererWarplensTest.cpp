// The render worker with the built libWarplens.so bound (as the program binds
// it) instead of the recording table: fisheye channels served by the kit
// stand-ins show their picture scaled into the tile, never a black tile.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "PipelineTestBase.h"
#include "PlaybackSets.h"
#include "playback/CMediaStream.h"

namespace {

class RendererWarplens : public PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        m_lib = dlopen(WARPLENS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        Bind(m_table.FISHEYE_init, "FISHEYE_init");
        Bind(m_table.FISHEYE_term, "FISHEYE_term");
        Bind(m_table.FISHEYE_SetViewMode, "FISHEYE_SetViewMode");
        Bind(m_table.FISHEYE_SetPosition, "FISHEYE_SetPosition");
        Bind(m_table.FISHEYE_GetPosition, "FISHEYE_GetPosition");
        Bind(m_table.FISHEYE_MouseEvent, "FISHEYE_MouseEvent");
        Bind(m_table.FISHEYE_MouseWheel, "FISHEYE_MouseWheel");
        Bind(m_table.FISHEYE_GetOutputResolution, "FISHEYE_GetOutputResolution");
        Bind(m_table.FISHEYE_Draw, "FISHEYE_Draw");
        CChannelRenderer::SetWarplens(&m_table);
    }
    void TearDown() override
    {
        PipelineTest::TearDown();
        if (m_lib)
            dlclose(m_lib);
    }
    template <typename F>
    void Bind(F& f, const char* name)
    {
        f = reinterpret_cast<F>(dlsym(m_lib, name));
        ASSERT_NE(f, nullptr) << name;
    }

    void* m_lib = nullptr;
    WarplensTable m_table;
};

TEST_F(RendererWarplens, KitLensesShowTheirPictureInTheTile)
{
    struct Case {
        int32_t lens, viewCode, width, height;
    };
    // Lenses 1 and 4 go to Orbwarp, 5 to 9 to the IMV1 kit (which refuses view
    // code 6 and keeps its view); the tile is 640 x 480.
    const Case cases[] = {{1, 5, 640, 480}, {1, 3, 640, 160}, {4, 4, 640, 320}, {5, 5, 640, 480},
                          {6, 6, 640, 480}, {7, 3, 640, 480}, {8, 4, 640, 480}, {9, 7, 640, 480}};
    for (const Case& c : cases) {
        m_display.rendered.clear();
        {
            CMediaStream stream(&m_viewer, true);
            stream.SetTile(1);
            CChannelRenderer& worker = *stream.GetRenderer();
            worker.SetRecordedView(0);
            worker.SetFisheyeMode(c.lens, 2, c.viewCode);
            stream.PushFrame(MakeDecodedFrame(90, 64, 48), 0);
            worker.RunTurn();
        }
        ASSERT_EQ(m_display.rendered.size(), 1u) << "lens " << c.lens;
        const RenderedPicture& r = m_display.rendered[0];
        EXPECT_EQ(r.format, kPictureFormatBgra) << "lens " << c.lens;
        EXPECT_EQ(r.width, c.width) << "lens " << c.lens << " view " << c.viewCode;
        EXPECT_EQ(r.height, c.height) << "lens " << c.lens << " view " << c.viewCode;
        EXPECT_EQ(r.litPixels, int64_t(c.width) * c.height) << "lens " << c.lens;
    }
}

}  // namespace
