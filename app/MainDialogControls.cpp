/*
 * Holds the toolbar as one constant table and offers it whole or by control id. A row joins a
 * control's picture, tooltip, place and first visibility, so moving or adding a button means
 * editing its row, and neighbours do not shift by themselves. Nothing here changes at run time, so
 * the pointers and the span handed out stay valid for the whole run.
 */
#include "app/MainDialogControls.h"

#include <array>

namespace {

// One-letter names keep the table's rows on one line each.
constexpr ControlAnchor L = ControlAnchor::Left;
constexpr ControlAnchor R = ControlAnchor::Right;
constexpr ControlAnchor T = ControlAnchor::Template;

// Values follow MainControl's field order: id, bitmap, frames, tooltip number, fixed tooltip, x,
// y, width, height, anchor, hidden. Left places are absolute and must add up by hand: capture
// starts at 381 and is 48 wide, so its separator sits at 429, and that is 2 wide, so print starts
// at 431. The right-anchored offsets 58, 41 and 24 step by 17, a 13-pixel button and a 4-pixel
// gap. Splits 4 and 6 share one place, as do 9 and 12, so showing both of a pair would overlap
// them. Rows with a fixed tooltip have number 0.
constexpr std::array kControls = {
    MainControl{IDC_TITLE, 171, 1, 0, nullptr, 13, 13, 109, 13, L, false},
    MainControl{IDC_MINIMIZE, 174, 4, 133, nullptr, 58, 12, 13, 13, R, false},
    MainControl{IDC_MAXIMIZE, 173, 4, 134, nullptr, 41, 12, 13, 13, R, false},
    MainControl{IDC_CLOSE, 172, 4, 135, nullptr, 24, 12, 13, 13, R, false},
    MainControl{IDC_FULLSCREEN, 162, 4, 122, nullptr, 0, 50, 47, 31, L, true},
    MainControl{IDC_SEPARATOR_FULLSCREEN, 175, 1, 0, nullptr, 47, 50, 2, 31, L, true},
    MainControl{IDC_GROUP_43, 178, 4, 0, nullptr, 57, 50, 41, 15, L, false},
    MainControl{IDC_GROUP_169, 177, 4, 0, nullptr, 57, 66, 41, 15, L, false},
    MainControl{IDC_SPLIT_1, 199, 4, 136, nullptr, 101, 50, 38, 31, L, false},
    MainControl{IDC_SPLIT_4, 200, 4, 137, nullptr, 139, 50, 38, 31, L, false},
    MainControl{IDC_SPLIT_6, 201, 4, 138, nullptr, 139, 50, 38, 31, L, false},
    MainControl{IDC_SPLIT_9, 202, 4, 139, nullptr, 177, 50, 38, 31, L, false},
    MainControl{IDC_SPLIT_12, 203, 4, 140, nullptr, 177, 50, 38, 31, L, false},
    MainControl{IDC_SPLIT_16, 198, 4, 141, nullptr, 215, 50, 38, 31, L, false},
    MainControl{IDC_SEPARATOR_SPLIT, 175, 1, 0, nullptr, 263, 50, 2, 31, L, false},
    MainControl{IDC_DEWARP_ARROW, 258, 4, 0, "Dewarping Mode", 306, 57, 11, 15, L, false},
    MainControl{IDC_SEPARATOR_DEWARP, 175, 1, 0, nullptr, 327, 50, 2, 31, L, false},
    MainControl{IDC_DIGITAL_ZOOM, 234, 4, 0, "Digital Zoom", 337, 50, 32, 31, L, false},
    MainControl{IDC_SEPARATOR_ZOOM, 175, 1, 0, nullptr, 379, 50, 2, 31, L, false},
    MainControl{IDC_CAPTURE, 163, 4, 104, nullptr, 381, 50, 48, 31, L, false},
    MainControl{IDC_SEPARATOR_CAPTURE, 175, 1, 0, nullptr, 429, 50, 2, 31, L, false},
    MainControl{IDC_PRINT, 164, 4, 105, nullptr, 431, 50, 47, 31, L, false},
    MainControl{IDC_SEPARATOR_PRINT, 175, 1, 0, nullptr, 478, 50, 2, 31, L, false},
    MainControl{IDC_SOUND, 170, 4, 103, nullptr, 480, 50, 43, 31, L, false},
    MainControl{IDC_SEPARATOR_SOUND, 175, 1, 0, nullptr, 626, 50, 2, 31, L, false},
    MainControl{IDC_WATERMARK, 165, 4, 0, nullptr, 628, 50, 39, 31, L, false},
    MainControl{IDC_SEPARATOR_WATERMARK, 175, 1, 0, nullptr, 667, 50, 2, 31, L, false},
    MainControl{IDC_DEINTERLACE, 166, 4, 120, nullptr, 669, 50, 41, 31, L, false},
    MainControl{IDC_SEPARATOR_DEINTERLACE, 175, 1, 0, nullptr, 710, 50, 2, 31, L, false},
    MainControl{IDC_OSD, 231, 4, 143, nullptr, 717, 50, 32, 31, L, false},
    MainControl{IDC_SEPARATOR_OSD, 175, 1, 0, nullptr, 752, 50, 2, 31, L, false},
    MainControl{IDC_RATIO, 280, 4, 176, nullptr, 759, 50, 32, 31, L, false},
    MainControl{IDC_ABOUT, 187, 4, 101, nullptr, 51, 50, 41, 31, R, false},
    // Never shown: the level buttons and their separators.
    MainControl{IDC_BRIGHTNESS_UP, 259, 4, 0, "0", 0, 0, 11, 15, T, true},
    MainControl{IDC_BRIGHTNESS_DOWN, 258, 4, 0, "0", 0, 0, 11, 15, T, true},
    MainControl{IDC_CONTRAST_UP, 259, 4, 0, "0", 0, 0, 11, 15, T, true},
    MainControl{IDC_CONTRAST_DOWN, 258, 4, 0, "0", 0, 0, 11, 15, T, true},
    MainControl{IDC_NOISE_UP, 259, 4, 0, "0", 0, 0, 11, 15, T, true},
    MainControl{IDC_NOISE_DOWN, 258, 4, 0, "0", 0, 0, 11, 15, T, true},
    MainControl{IDC_SEPARATOR_LEVEL_1, 175, 1, 0, nullptr, 0, 0, 2, 31, T, true},
    MainControl{IDC_SEPARATOR_LEVEL_2, 175, 1, 0, nullptr, 0, 0, 2, 31, T, true},
    MainControl{IDC_SEPARATOR_LEVEL_3, 175, 1, 0, nullptr, 0, 0, 2, 31, T, true},
};

}  // namespace

// Includes the rows that start hidden; the span points into the table and copies nothing.
std::span<const MainControl> MainControls() { return kControls; }

// Scans from the front, which is enough for a table this short, and returns a pointer into it that
// the caller must not free. Ids are unique in the table, so the first match is the sole one.
const MainControl* FindMainControl(int id)
{
    for (const MainControl& control : kControls)
        if (control.id == id)
            return &control;
    // Reached for ids without a row, such as IDC_VOLUME, whose place comes from separate
    // constants, so callers need a null check.
    return nullptr;
}
