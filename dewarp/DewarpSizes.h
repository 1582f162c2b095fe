// The picture sizes the engine accepts: input sizes, the outputs allowed for
// each input, and the width the fisheye circle spans on a large-sensor camera.
// Constant tables; any thread.
#pragma once

namespace warplens {

class DewarpSizes {
public:
    // Square pictures (the fisheye circle inside them) whose side is the
    // height of a listed input are inputs too, served like that input.
    static bool IsInputSize(int width, int height);
    // The width of the listed input of that height, or 0.
    static int ListedWidthForHeight(int height);
    static bool IsOutputSize(int inWidth, int inHeight, int outWidth, int outHeight);
    // Circle width of a large-sensor camera for an accepted input size; the
    // input width for any other size.
    static int LargeSensorCircleWidth(int width, int height);
};

}  // namespace warplens
