// The Warplens binding at start-up: a folder without the library leaves
// everything null, the built library binds all ten functions by its full
// path, a later call loads nothing again, and the current directory never
// changes. One process-wide binding, so one test walks the whole sequence.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "playback/CChannelRenderer.h"
#include "app/FisheyeLibrary.h"

namespace {

std::string CurrentDirectory()
{
    char buffer[4096] = {};
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::vector<std::pair<const char*, void*>> Bound(const WarplensTable& t)
{
    return {
        {"FISHEYE_IsResolution", reinterpret_cast<void*>(t.FISHEYE_IsResolution)},
        {"FISHEYE_init", reinterpret_cast<void*>(t.FISHEYE_init)},
        {"FISHEYE_SetViewMode", reinterpret_cast<void*>(t.FISHEYE_SetViewMode)},
        {"FISHEYE_SetPosition", reinterpret_cast<void*>(t.FISHEYE_SetPosition)},
        {"FISHEYE_GetPosition", reinterpret_cast<void*>(t.FISHEYE_GetPosition)},
        {"FISHEYE_MouseEvent", reinterpret_cast<void*>(t.FISHEYE_MouseEvent)},
        {"FISHEYE_MouseWheel", reinterpret_cast<void*>(t.FISHEYE_MouseWheel)},
        {"FISHEYE_GetOutputResolution", reinterpret_cast<void*>(t.FISHEYE_GetOutputResolution)},
        {"FISHEYE_Draw", reinterpret_cast<void*>(t.FISHEYE_Draw)},
        {"FISHEYE_term", reinterpret_cast<void*>(t.FISHEYE_term)},
    };
}

}  // namespace

TEST(FisheyeLibrary, BindsTheTenFunctionsOnceByFullPathWithoutChangingDirectory)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const std::string before = CurrentDirectory();

    // Missing: nothing bound, nothing handed to the render workers.
    EXPECT_FALSE(LoadFisheyeLibrary(empty.path().toStdString()));
    EXPECT_EQ(FisheyeModule(), nullptr);
    for (const auto& [name, pointer] : Bound(FisheyeLibrary())) EXPECT_EQ(pointer, nullptr) << name;
    EXPECT_EQ(CChannelRenderer::GetWarplensTable(), nullptr);
    EXPECT_EQ(CurrentDirectory(), before);

    // The built library, from a folder given without its final separator.
    const std::string folder = WARPLENS_FOLDER;
    ASSERT_TRUE(LoadFisheyeLibrary(folder));
    void* module = FisheyeModule();
    ASSERT_NE(module, nullptr);
    const std::string path = folder + "/libWarplens.so";
    void* same = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(same, nullptr) << "loaded from elsewhere";
    for (const auto& [name, pointer] : Bound(FisheyeLibrary()))
        EXPECT_EQ(pointer, dlsym(same, name)) << name;
    dlclose(same);
    EXPECT_EQ(CChannelRenderer::GetWarplensTable(), &FisheyeLibrary());
    EXPECT_EQ(CurrentDirectory(), before);
    int sizeClass = -1;
    EXPECT_TRUE(FisheyeLibrary().FISHEYE_IsResolution(1000, 1000, &sizeClass));
    EXPECT_EQ(sizeClass, 0);

    // Later calls keep what is bound, whatever folder they name.
    const WarplensTable first = FisheyeLibrary();
    EXPECT_TRUE(LoadFisheyeLibrary(empty.path().toStdString() + "/"));
    EXPECT_TRUE(LoadFisheyeLibrary(folder + "/"));
    EXPECT_EQ(FisheyeModule(), module);
    EXPECT_EQ(Bound(FisheyeLibrary()), Bound(first));
    EXPECT_EQ(CurrentDirectory(), before);
}
