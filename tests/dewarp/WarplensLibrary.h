// The built libWarplens.so opened by path as the program opens it, with its
// plain functions looked up by name. Tests only.
#pragma once

#include <dlfcn.h>

#include "dewarp/Warplens.h"

// Opens the library in the constructor, fills one pointer per exported function and closes the
// library again in the destructor. A failed open or a missing name leaves null pointers, so
// callers check Complete before the first call. The pointers are valid only while this object
// lives.
struct WarplensLibrary {
    WarplensLibrary() : handle(dlopen(WARPLENS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle)
            return;
        Bind(init, "FISHEYE_init");
        Bind(term, "FISHEYE_term");
        Bind(setViewMode, "FISHEYE_SetViewMode");
        Bind(setPosition, "FISHEYE_SetPosition");
        Bind(getPosition, "FISHEYE_GetPosition");
        Bind(mouseEvent, "FISHEYE_MouseEvent");
        Bind(mouseWheel, "FISHEYE_MouseWheel");
        Bind(outputResolution, "FISHEYE_GetOutputResolution");
        Bind(draw, "FISHEYE_Draw");
    }
    ~WarplensLibrary()
    {
        if (handle)
            dlclose(handle);
    }
    // A copy would hold the same handle and close it a second time.
    WarplensLibrary(const WarplensLibrary&) = delete;
    WarplensLibrary& operator=(const WarplensLibrary&) = delete;

    bool Complete() const
    {
        return init && term && setViewMode && setPosition && getPosition && mouseEvent &&
               mouseWheel && outputResolution && draw;
    }

    void* handle;
    // decltype takes just the function's type from the header, so the test needs no link to the
    // library itself.
    decltype(&FISHEYE_init) init = nullptr;
    decltype(&FISHEYE_term) term = nullptr;
    decltype(&FISHEYE_SetViewMode) setViewMode = nullptr;
    decltype(&FISHEYE_SetPosition) setPosition = nullptr;
    decltype(&FISHEYE_GetPosition) getPosition = nullptr;
    decltype(&FISHEYE_MouseEvent) mouseEvent = nullptr;
    decltype(&FISHEYE_MouseWheel) mouseWheel = nullptr;
    decltype(&FISHEYE_GetOutputResolution) outputResolution = nullptr;
    decltype(&FISHEYE_Draw) draw = nullptr;

private:
    template <typename F>
    void Bind(F& f, const char* name)
    {
        // dlsym returns null for an unknown name, which Complete then reports.
        f = reinterpret_cast<F>(dlsym(handle, name));
    }
};
