// The IMV1 stand-in keeps what it is told within its limits, refuses what it
// cannot use, and draws a plain scale of the input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kits/imv1/IMV_CameraInterface.h"
#include "kits/imv1/Imv1TestControl.h"

namespace {

struct Picture {
    Picture(int w, int h, uint8_t fill)
        : pixels(size_t(w) * h * 4, fill), buffer{w, h, 0, 0, w, h, nullptr}
    {
        // Taken once the vector has its final size; resizing it later would leave the buffer with
        // a stale pointer.
        buffer.data = pixels.data();
    }
    std::vector<uint8_t> pixels;
    IMV_Buffer buffer;
};

TEST(Imv1StandIn, RefusesViewsFormatsAndPicturesItCannotUse)
{
    IMV_CameraInterface kit;
    float pan = 1, tilt = 2, zoom = 50;
    // Views count from 1, so 0 is refused just like 5 and -1.
    for (int view : {0, 5, -1})
        EXPECT_EQ(kit.SetPosition(&pan, &tilt, &zoom, 0, view), IMV_BAD_VIEW) << view;
    EXPECT_EQ(kit.GetPosition(&pan, &tilt, &zoom, 5), IMV_BAD_VIEW);
    EXPECT_EQ(kit.SetPosition(&pan, &tilt, &zoom, 2, 1), IMV_BAD_ARGUMENT);  // no such mode
    float nan = std::nanf("");
    EXPECT_EQ(kit.SetPosition(&nan, &tilt, &zoom, 0, 1), IMV_BAD_ARGUMENT);
    EXPECT_EQ(kit.SetPosition(nullptr, &tilt, &zoom, 0, 1), IMV_BAD_ARGUMENT);
    EXPECT_EQ(kit.SetLens("ABC"), IMV_BAD_ARGUMENT);
    EXPECT_EQ(kit.SetLens(nullptr), IMV_BAD_ARGUMENT);
    EXPECT_EQ(kit.SetZoomLimits(90, 40), IMV_BAD_ARGUMENT);
    EXPECT_EQ(kit.SetViewType(3), IMV_BAD_ARGUMENT);
    EXPECT_EQ(kit.SetCameraPosition(-1), IMV_BAD_ARGUMENT);

    Picture in(8, 8, 1), out(4, 4, 0);
    EXPECT_EQ(kit.Update(), IMV_NOT_READY);
    struct Case {
        const char* what;
        unsigned format;
        int width, height, frameX, frameWidth;
        bool data;
        unsigned expected;
    };
    // Each refused row breaks one rule of the accepted last row. For example, a frame 4 wide
    // starting at x 1 ends at 5, past a picture 4 wide.
    const Case cases[] = {
        {"colour format 4", 4, 4, 4, 0, 4, true, IMV_BAD_COLOR_FORMAT},
        {"colour format 6", 6, 4, 4, 0, 4, true, IMV_BAD_COLOR_FORMAT},
        {"no data", 5, 4, 4, 0, 4, false, IMV_BAD_PICTURE},
        {"no width", 5, 0, 4, 0, 0, true, IMV_BAD_PICTURE},
        {"no height", 5, 4, 0, 0, 4, true, IMV_BAD_PICTURE},
        {"frame past the edge", 5, 4, 4, 1, 4, true, IMV_BAD_PICTURE},
        {"negative frame", 5, 4, 4, -1, 4, true, IMV_BAD_PICTURE},
        {"too large", 5, 20000, 4, 0, 4, true, IMV_BAD_PICTURE},
        {"accepted", 5, 4, 4, 0, 4, true, IMV_OK},
    };
    for (const Case& c : cases) {
        // The data pointer leads to the same 64 bytes whatever size the row claims, so the row
        // 20000 wide has to be refused from its numbers, before any pixel is touched.
        IMV_Buffer o{c.width,
                     c.height,
                     c.frameX,
                     0,
                     c.frameWidth,
                     c.height,
                     c.data ? out.pixels.data() : nullptr};
        // The row's buffer is tried first as input and then as output, each time with a good
        // partner, so both sides must be checked.
        EXPECT_EQ(kit.SetVideoParams(&in.buffer, &o, c.format, 0, 1), c.expected) << c.what;
        EXPECT_EQ(kit.SetVideoParams(&o, &out.buffer, c.format, 0, 1), c.expected) << c.what;
    }
    // The table's last row was accepted, so the kit is set up at this point; the two refusals here
    // are what must bring Update back to IMV_NOT_READY.
    EXPECT_EQ(kit.SetVideoParams(nullptr, &out.buffer, 5, 0, 1), IMV_BAD_PICTURE);
    EXPECT_EQ(kit.SetVideoParams(&in.buffer, &out.buffer, 5, 3, 1), IMV_BAD_ARGUMENT);
    // A refused set-up leaves nothing to update.
    EXPECT_EQ(kit.Update(), IMV_NOT_READY);
}

TEST(Imv1StandIn, KeepsFourViewsWithTheZoomWithinTheLimits)
{
    IMV_CameraInterface kit;
    ASSERT_EQ(kit.SetZoomLimits(40, 180), IMV_OK);
    struct Step {
        int mode, view;
        float pan, tilt, zoom;
        float wantPan, wantTilt, wantZoom;
    };
    // Mode 0 sets a position and mode 1 adds to the stored one, so the order of the steps matters.
    // View 2 goes from 90, 45 by 2, -1 to 92, 44; its zoom of 100 plus 500 is held at 180. View 3
    // asks for 1, gets 40, and 40 - 5 is held at 40 again.
    const Step steps[] = {
        {0, 2, 90, 45, 100, 90, 45, 100}, {1, 2, 2, -1, 0, 92, 44, 100},
        {1, 2, 0, 0, 500, 92, 44, 180},  // held at the top limit
        {0, 3, 10, 0, 1, 10, 0, 40},     // and at the bottom one
        {1, 3, 0, 0, -5, 10, 0, 40},
    };
    for (const Step& s : steps) {
        // SetPosition takes pointers to non-const floats, so it gets copies and the constant table
        // stays as written.
        float pan = s.pan, tilt = s.tilt, zoom = s.zoom;
        ASSERT_EQ(kit.SetPosition(&pan, &tilt, &zoom, s.mode, s.view), IMV_OK);
        float p = 0, t = 0, z = 0;
        ASSERT_EQ(kit.GetPosition(&p, &t, &z, s.view), IMV_OK);
        EXPECT_FLOAT_EQ(p, s.wantPan);
        EXPECT_FLOAT_EQ(t, s.wantTilt);
        EXPECT_FLOAT_EQ(z, s.wantZoom);
    }
    // Narrower limits pull the stored zooms in.
    ASSERT_EQ(kit.SetZoomLimits(50, 120), IMV_OK);
    float p = 0, t = 0, z = 0;
    kit.GetPosition(&p, &t, &z, 2);
    EXPECT_FLOAT_EQ(z, 120);
    kit.GetPosition(&p, &t, &z, 3);
    EXPECT_FLOAT_EQ(z, 50);
}

TEST(Imv1StandIn, UpdateScalesTheInputFrameIntoTheOutputFrame)
{
    IMV_CameraInterface kit;
    Picture in(2, 2, 0), out(6, 6, 0);
    // With one value throughout, any way of sampling gives 200, so the test depends only on where
    // the frame lands.
    for (size_t i = 0; i < in.pixels.size(); ++i) in.pixels[i] = 200;
    // Only the middle 2 x 2 of the output is drawn.
    out.buffer.frameX = out.buffer.frameY = 2;
    out.buffer.frameWidth = out.buffer.frameHeight = 2;
    ASSERT_EQ(kit.SetVideoParams(&in.buffer, &out.buffer, 5, 0, 1), IMV_OK);
    ASSERT_EQ(kit.Update(), IMV_OK);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 2 && y < 4;
            // Looks at the first of the four bytes of each pixel: x 3, y 2 is byte (2 * 6 + 3) * 4
            // = 60.
            EXPECT_EQ(out.pixels[size_t(y * 6 + x) * 4], inside ? 200 : 0) << x << "," << y;
        }
}

TEST(Imv1StandIn, TestControlsRefuseAndRecord)
{
    // Switched on before the kit is made, otherwise "Create" would be absent from the log.
    imv1_test::SetRecording(true);
    {
        IMV_CameraInterface kit;
        EXPECT_EQ(imv1_test::LiveCameras(), 1);
        Picture in(4, 4, 9), out(4, 4, 0);
        // Each refusal is used up by one call: two set-ups and one update fail with good
        // arguments, and the next call of each kind succeeds.
        imv1_test::RefuseVideoParams(2);
        imv1_test::RefuseUpdate(1);
        EXPECT_EQ(kit.SetVideoParams(&in.buffer, &out.buffer, 5, 0, 1), IMV_REFUSED);
        EXPECT_EQ(kit.SetVideoParams(&in.buffer, &out.buffer, 5, 0, 1), IMV_REFUSED);
        EXPECT_EQ(kit.SetVideoParams(&in.buffer, &out.buffer, 5, 0, 1), IMV_OK);
        EXPECT_EQ(kit.Update(), IMV_REFUSED);
        EXPECT_EQ(kit.Update(), IMV_OK);
    }
    // The kit left its scope just above, which brings the count to zero and puts "Destroy" last in
    // the log.
    EXPECT_EQ(imv1_test::LiveCameras(), 0);
    // A refused call leaves two entries, the call itself and then its refusal with the result
    // code; an accepted one leaves a single entry.
    const std::vector<std::string> want = {"Create",
                                           "SetVideoParams 4x4 4x4 5 0 1",
                                           "SetVideoParams refused 6",
                                           "SetVideoParams 4x4 4x4 5 0 1",
                                           "SetVideoParams refused 6",
                                           "SetVideoParams 4x4 4x4 5 0 1",
                                           "Update",
                                           "Update refused 6",
                                           "Update",
                                           "Destroy"};
    EXPECT_EQ(imv1_test::TakeCalls(), want);
    imv1_test::SetRecording(false);
}

}  // namespace
