// The main window's control ids and the toolbar table: each button's bitmap
// strip, tooltip and place in client pixels. Constant data; any thread.
#pragma once

#include <span>

enum MainControlId : int {
    IDC_CAPTURE = 1000,
    IDC_PRINT = 1001,
    IDC_WATERMARK = 1002,
    IDC_DEINTERLACE = 1003,
    IDC_ABOUT = 1004,
    IDC_FULLSCREEN = 1005,
    IDC_SOUND = 1006,
    IDC_TITLE = 1007,
    IDC_MINIMIZE = 1008,
    IDC_MAXIMIZE = 1009,
    IDC_CLOSE = 1010,
    IDC_SEPARATOR_FULLSCREEN = 1011,
    IDC_SEPARATOR_SPLIT = 1012,
    IDC_SEPARATOR_DEWARP = 1013,
    IDC_SEPARATOR_ZOOM = 1014,
    IDC_SEPARATOR_CAPTURE = 1015,
    IDC_SEPARATOR_PRINT = 1016,
    IDC_GROUP_43 = 1017,
    IDC_GROUP_169 = 1018,
    IDC_SPLIT_1 = 1019,
    IDC_SPLIT_4 = 1020,
    IDC_SPLIT_9 = 1021,
    IDC_SPLIT_16 = 1022,
    IDC_SPLIT_6 = 1023,
    IDC_SPLIT_12 = 1024,
    IDC_OSD = 1025,
    IDC_SEPARATOR_SOUND = 1026,
    IDC_VOLUME = 1027,
    IDC_DIGITAL_ZOOM = 1028,
    IDC_SEPARATOR_WATERMARK = 1030,
    IDC_SEPARATOR_DEINTERLACE = 1036,
    IDC_SEPARATOR_OSD = 1037,
    IDC_SEPARATOR_LEVEL_1 = 1038,
    IDC_SEPARATOR_LEVEL_2 = 1039,
    IDC_SEPARATOR_LEVEL_3 = 1040,
    IDC_BRIGHTNESS_UP = 1057,
    IDC_BRIGHTNESS_DOWN = 1058,
    IDC_CONTRAST_UP = 1059,
    IDC_CONTRAST_DOWN = 1060,
    IDC_NOISE_UP = 1061,
    IDC_NOISE_DOWN = 1062,
    IDC_DEWARP_ARROW = 1063,
    IDC_RATIO = 1070,
};

// How a control's place is given.
enum class ControlAnchor {
    Left,      // x from the client's left edge
    Right,     // x back from the client's right edge (placed on every size change)
    Template,  // kept where the template puts it (hidden controls)
};

struct MainControl {
    int id;
    int bitmap;
    int frames;
    int tooltip;               // string-table number; 0 for none
    const char* fixedTooltip;  // a fixed word instead of a table text, or null
    int x, y, width, height;
    ControlAnchor anchor;
    bool hiddenAtStart;
};

// Every skinned button of the window, left to right across the toolbar, then
// the hidden ones.
std::span<const MainControl> MainControls();

// The entry of a control id, or null.
const MainControl* FindMainControl(int id);

// The volume slider's place.
constexpr int kVolumeX = 520, kVolumeY = 58, kVolumeWidth = 106, kVolumeHeight = 16;
// Left edges of the painted strip behind the split buttons and of the dewarp
// view picture.
constexpr int kSplitStripX = 98;
constexpr int kDewarpPictureX = 268;
// Client size at start; pane margins; the band that moves the window; the
// corner square that resizes it.
constexpr int kStartWidth = 1074, kStartHeight = 768;
constexpr int kTopMargin = 92, kBottomMargin = 74;
constexpr int kBandHeight = 37;
constexpr int kCornerSize = 10;
