// The plain-function interface, also through the shared library as a program
// loads it: only the interface is exported.
#include "dewarp/ImmervisionFisheye.h"
#include "dewarp/MarlFisheye.h"
#include "dewarp/ToveFisheye.h"
#include "dewarp/Warplens.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>

#include <typeinfo>
#include <vector>

namespace {

TEST(FisheyeApi, ResolutionClasses) {
    struct Case {
        int w, h;
        bool known;
        int sizeClass;
    };
    // Each row gives a size, whether it is known, and its class. Width and height are not
    // interchangeable: 4000 x 3000 is known and 3000 x 4000 is not. A size of 0 x 0 counts as
    // known with class 0.
    const Case cases[] = {{1000, 1000, true, 0}, {0, 0, true, 0},      {4000, 3000, true, 0},
                          {2560, 1920, true, 0}, {2560, 2048, true, 1}, {1280, 720, true, 2},
                          {1280, 960, true, 2},  {1280, 1024, true, 2}, {2048, 1536, true, 2},
                          {4000, 2208, false, 0}, {3000, 4000, false, 0}, {1234, 567, false, 0},
                          {1280, 800, false, 0}};
    for (const Case& c : cases) {
        // 77 is not a class in the table, so finding it again afterwards shows that an unknown
        // size leaves the caller's variable untouched.
        int sizeClass = 77;
        EXPECT_EQ(FISHEYE_IsResolution(c.w, c.h, &sizeClass), c.known) << c.w << "x" << c.h;
        EXPECT_EQ(sizeClass, c.known ? c.sizeClass : 77) << c.w << "x" << c.h;
    }
}

TEST(FisheyeApi, BackEndByCameraType) {
    struct Case {
        int type;
        const std::type_info& backend;
    };
    // Types 1 and 2 share one back end and 4 and 8 another; numbers outside those, negative ones
    // included, fall to the third and still give a handle.
    const Case cases[] = {{1, typeid(ToveFisheye)},        {2, typeid(ToveFisheye)},
                          {4, typeid(ImmervisionFisheye)}, {8, typeid(ImmervisionFisheye)},
                          {0, typeid(MarlFisheye)},        {3, typeid(MarlFisheye)},
                          {9, typeid(MarlFisheye)},        {99, typeid(MarlFisheye)},
                          {-1, typeid(MarlFisheye)}};
    for (const Case& c : cases) {
        FISHEYE_HANDLE h = FISHEYE_init(c.type);
        ASSERT_NE(h, nullptr) << c.type;
        // Applied to the object and not to the pointer, typeid yields the class actually created
        // behind the interface.
        EXPECT_EQ(typeid(*static_cast<fisheyeInterface*>(h)), c.backend) << c.type;
        FISHEYE_term(h);
    }
    // Ending a null handle must be harmless.
    FISHEYE_term(nullptr);
}

TEST(FisheyeApi, AFrameThroughTheInterface) {
    FISHEYE_HANDLE h = FISHEYE_init(2);
    ASSERT_NE(h, nullptr);
    FISHEYE_SetViewMode(h, 2, 3);
    int inW = 0, inH = 0, outW = 0, outH = 0;
    // The request for 1280 x 960 is answered with 1024 x 768. The call also names the input size,
    // and the buffers below are sized from its answers, not from the request.
    FISHEYE_GetOutputResolution(h, 640, 480, 1280, 960, &inW, &inH, &outW, &outH);
    ASSERT_EQ(outW, 1024);
    ASSERT_EQ(outH, 768);
    std::vector<unsigned char> in(inW * inH * 4, 200), out(outW * outH * 4, 0);
    EXPECT_TRUE(FISHEYE_Draw(h, 640, 480, inW, inH, in.data(), &outW, &outH, out.data(), -1));
    // The index is pixel (256, 192), the centre of the first 512 x 384 quarter. Every input byte
    // is 200, so the expected colour does not depend on which point is sampled.
    EXPECT_EQ(out[(384 / 2 * 1024 + 256) * 4], 200);  // inside the first rectangle
    // The fourth byte is 255 although the input holds 200 there, so drawing sets it and does not
    // copy it.
    EXPECT_EQ(out[3], 255);
    PTZ_LIST list{};
    FISHEYE_GetPosition(h, &list);
    EXPECT_EQ(list.count, 4);
    EXPECT_DOUBLE_EQ(list.entries[2].pan, 0.5);
    FISHEYE_MouseEvent(h, MOUSE_LEFT_DOWN, 10, 10, 0, 0, 640, 480);
    EXPECT_TRUE(FISHEYE_MouseWheel(h, 1, 10, 10, 0, 0, 640, 480));
    FISHEYE_term(h);
}

// Tile rectangles come from the window: any int32 edges are safe, and an
// empty or inverted rectangle steers nothing.
TEST(FisheyeApi, HostileTileRectanglesAreSafe) {
    FISHEYE_HANDLE h = FISHEYE_init(2);
    ASSERT_NE(h, nullptr);
    FISHEYE_SetViewMode(h, 2, 3);
    struct Case {
        const char* name;
        int left, top, right, bottom;
        bool steers;
    };
    // The widest rectangle spans 4294967295 in each direction, which does not fit an int, so a
    // size worked out in 32 bits would overflow. The others have no area.
    const Case cases[] = {{"widest", INT_MIN, INT_MIN, INT_MAX, INT_MAX, true},
                          {"inverted", INT_MAX, INT_MAX, INT_MIN, INT_MIN, false},
                          {"inverted small", 640, 480, 0, 0, false},
                          {"empty", 5, 5, 5, 5, false}};
    for (const Case& c : cases) {
        // A whole drag is sent, press, move and release, so that no button is still held when the
        // next rectangle is tried.
        FISHEYE_MouseEvent(h, MOUSE_LEFT_DOWN, 10, 10, c.left, c.top, c.right, c.bottom);
        FISHEYE_MouseEvent(h, MOUSE_MOVE, 100, 10, c.left, c.top, c.right, c.bottom);
        FISHEYE_MouseEvent(h, MOUSE_LEFT_UP, 100, 10, c.left, c.top, c.right, c.bottom);
        // The wheel's answer is the visible sign of whether the rectangle let the event steer a
        // view.
        EXPECT_EQ(FISHEYE_MouseWheel(h, 1, 10, 10, c.left, c.top, c.right, c.bottom), c.steers)
            << c.name;
    }
    FISHEYE_term(h);
}

TEST(FisheyeApi, SharedLibraryExportsOnlyTheInterface) {
    // RTLD_NOW resolves the library's functions at once, so a missing one fails here and not at a
    // later call. RTLD_LOCAL keeps its symbols out of the lookups of other libraries.
    void* lib = dlopen(WARPLENS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* functions[] = {"FISHEYE_IsResolution", "FISHEYE_init",         "FISHEYE_SetViewMode",
                               "FISHEYE_SetPosition",  "FISHEYE_GetPosition",  "FISHEYE_MouseEvent",
                               "FISHEYE_MouseWheel",   "FISHEYE_GetOutputResolution",
                               "FISHEYE_Draw",         "FISHEYE_term",
                               "_ZN10CDewarping6UpdateEv", "_ZN10CDewarpingC1Ev"};
    for (const char* name : functions) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // Internal names, among them a member of the exported class itself, must not be found, so that
    // programs cannot come to depend on them.
    const char* hidden[] = {"_ZN8warplens13CDewarpEngine6UpdateEv", "timeGetTime",
                            "_ZN10CDewarping6EngineEv"};
    for (const char* name : hidden) EXPECT_EQ(dlsym(lib, name), nullptr) << name;
    using Init = FISHEYE_HANDLE (*)(int);
    using Term = void (*)(FISHEYE_HANDLE);
    auto init = reinterpret_cast<Init>(dlsym(lib, "FISHEYE_init"));
    auto term = reinterpret_cast<Term>(dlsym(lib, "FISHEYE_term"));
    // Types 1 and 2 alternate. Each handle is ended by the library that made it, and all are gone
    // before dlclose takes the code away.
    for (int i = 0; i < 20; ++i) term(init(1 + i % 2));
    dlclose(lib);
}

}  // namespace
