/*
 * Decides which input and output picture sizes go together and how wide the fisheye circle is for
 * an input. One table of inputs serves the input test, the lookup by height and the circle width,
 * while the outputs are chosen by a chain of tests on the input size. A square input that is not
 * in the table borrows the outputs of the first listed input of its height. Sizes match exactly,
 * with no rounding to a near one.
 */
#include "dewarp/DewarpSizes.h"

#include <initializer_list>

namespace warplens {

namespace {

struct Size {
    int w, h;
};

bool Contains(std::initializer_list<Size> sizes, int w, int h) {
    for (const Size& s : sizes)
        if (s.w == w && s.h == h) return true;
    return false;
}

// The outputs a 2048 x 1536 input allows; a 2560 x 2048 input adds its own size.
bool IsLargeOutput(int w, int h) {
    return Contains({{320, 120}, {320, 240}, {640, 240}, {640, 480}, {800, 300}, {800, 600},
                     {960, 480}, {960, 720}, {1024, 384}, {1024, 768}, {1280, 480}, {1280, 960},
                     {1600, 600}, {1600, 1200}, {1920, 960}, {1920, 1440}, {2048, 768},
                     {2048, 1536}},
                    w, h);
}

// The outputs shared by the 1024 x 768 to 1920 x 1080 inputs.
bool IsMiddleOutput(int w, int h) {
    return Contains({{320, 120}, {320, 240}, {640, 240}, {640, 480}, {800, 300}, {800, 600},
                     {960, 480}, {960, 720}},
                    w, h);
}

bool IsSmallOutput(int w, int h) {
    return Contains({{160, 120}, {320, 120}, {320, 240}, {480, 240}, {480, 360}}, w, h);
}

// The listed inputs, with the circle width a large-sensor camera gives at
// each; 640 x 480 before 720 x 480, the first of that height.
struct Input {
    int w, h, circle;
};
// The order counts, because the lookup by height takes the first match; a new entry that repeats a
// height changes square inputs if it is put before the existing one.
constexpr Input kInputs[] = {
    {320, 240, 300},     {640, 480, 600},     {640, 360, 450},     {720, 480, 600},
    {800, 600, 750},     {1024, 768, 960},    {1280, 1024, 1280},  {1280, 960, 1200},
    {1280, 720, 900},    {1600, 1200, 1500},  {1920, 1080, 1350},  {2048, 1536, 1920},
    {2560, 2048, 2560},
};

const Input* ListedInput(int w, int h) {
    for (const Input& e : kInputs)
        if (e.w == w && e.h == h) return &e;
    return nullptr;
}

bool IsListedInput(int w, int h) { return ListedInput(w, h) != nullptr; }

}  // namespace

int DewarpSizes::ListedWidthForHeight(int h) {
    for (const Input& e : kInputs)
        if (e.h == h) return e.w;
    // 0 stands for "no such height"; both callers test for a width above 0.
    return 0;
}

bool DewarpSizes::IsInputSize(int w, int h) {
    // 480 x 480 passes because 480 is a listed height, 500 x 500 does not.
    return IsListedInput(w, h) || (w == h && ListedWidthForHeight(h) > 0);
}

bool DewarpSizes::IsOutputSize(int iw, int ih, int w, int h) {
    if (iw == ih && !IsListedInput(iw, ih)) {
        // Not the listed input's own size: that copies a picture of another shape.
        const int listed = ListedWidthForHeight(ih);
        // The recursion is one level deep, since the listed size skips this branch. For 480 x 480
        // the listed width is 640, so 320 x 240 is allowed and 640 x 480 refused.
        return listed > 0 && !(w == listed && h == ih) && IsOutputSize(listed, ih, w, h);
    }
    const bool own = (w == iw && h == ih);
    if (iw == 320 && ih == 240) return Contains({{160, 120}, {240, 180}, {320, 120}, {320, 240},
                                                 {480, 240}, {480, 360}},
                                                w, h);
    if ((iw == 640 && (ih == 480 || ih == 360)) || (iw == 720 && ih == 480))
        return IsSmallOutput(w, h) || own;
    // Not the middle list: 800 x 300 is missing here.
    if (iw == 800 && ih == 600)
        return Contains({{320, 120}, {320, 240}, {640, 240}, {640, 480}, {800, 600}, {960, 480},
                         {960, 720}},
                        w, h);
    if ((iw == 1024 && ih == 768) || (iw == 1280 && ih == 720))
        return IsMiddleOutput(w, h) || own;
    if (iw == 1280 && (ih == 960 || ih == 1024))
        return IsMiddleOutput(w, h) || Contains({{1024, 384}, {1024, 768}}, w, h) || own;
    if ((iw == 1600 && ih == 1200) || (iw == 1920 && ih == 1080))
        return IsMiddleOutput(w, h) ||
               Contains({{1024, 384}, {1024, 768}, {1280, 480}, {1280, 960}}, w, h) || own;
    if (iw == 2048 && ih == 1536) return IsLargeOutput(w, h);
    if (iw == 2560 && ih == 2048) return IsLargeOutput(w, h) || own;
    // Every entry of the input table has a branch above; a new one without a branch would end here
    // and allow no output.
    return false;
}

int DewarpSizes::LargeSensorCircleWidth(int w, int h) {
    const Input* e = ListedInput(w, h);
    // Unlisted sizes, squares among them, use their full width: 480 x 480 gives 480, while 1920 x
    // 1080 gives 1350.
    return e ? e->circle : w;
}

}  // namespace warplens
