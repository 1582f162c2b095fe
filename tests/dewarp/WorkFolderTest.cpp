// libWarplens.so and the kit libraries it links, copied together into a
// fresh folder as the program writes them out, load from there: each finds
// its neighbours beside itself. This program links none of them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string LoadedPathOf(const char* soname)
{
    void* h = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return {};
    link_map* map = nullptr;
    dlinfo(h, RTLD_DI_LINKMAP, &map);
    std::string path = map ? map->l_name : "";
    dlclose(h);
    return path;
}

TEST(WorkFolder, WarplensLoadsWithTheKitsBesideIt)
{
    char pattern[] = "/tmp/warplens-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path built = fs::path(WARPLENS_LIBRARY_PATH).parent_path();
    for (const char* name : {"libWarplens.so", "libIMV1.so", "libOrbwarp.so", "libOrbcore.so"})
        fs::copy_file(built / name, folder / name);

    void* lib = dlopen((folder / "libWarplens.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* soname : {"libIMV1.so", "libOrbwarp.so", "libOrbcore.so"})
        EXPECT_EQ(fs::path(LoadedPathOf(soname)).parent_path(), folder) << soname;
    using Init = void* (*)(int);
    using Term = void (*)(void*);
    auto init = reinterpret_cast<Init>(dlsym(lib, "FISHEYE_init"));
    auto term = reinterpret_cast<Term>(dlsym(lib, "FISHEYE_term"));
    ASSERT_TRUE(init && term);
    for (int type : {0, 4}) {
        void* h = init(type);
        EXPECT_NE(h, nullptr) << type;
        term(h);
    }
    dlclose(lib);
    fs::remove_all(folder);
}

}  // namespace
