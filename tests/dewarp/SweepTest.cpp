// Every allowed input and output pair, in every position, view and quality:
// under AddressSanitizer this shows that no builder or renderer reads or
// writes outside its pictures and maps, and every answer is a defined code.
#include "DewarpFixture.h"
#include "dewarp/DewarpSizes.h"

#include <gtest/gtest.h>

using dewarptest::EngineRig;
using dewarptest::RenderSetup;
using warplens::DewarpSizes;

namespace {

constexpr int kInputs[][2] = {{320, 240},   {640, 480},   {640, 360},   {720, 480},  {800, 600},
                              {1024, 768},  {1280, 1024}, {1280, 960},  {1280, 720}, {1600, 1200},
                              {1920, 1080}, {2048, 1536}, {2560, 2048}};
constexpr int kOutputs[][2] = {{160, 120},  {240, 180},   {320, 120},  {320, 240},  {480, 240},
                               {480, 360},  {640, 240},   {640, 360},  {640, 480},  {720, 480},
                               {800, 300},  {800, 600},   {960, 480},  {960, 720},  {1024, 384},
                               {1024, 768}, {1280, 480},  {1280, 720}, {1280, 960}, {1280, 1024},
                               {1600, 600}, {1600, 1200}, {1920, 960}, {1920, 1080}, {1920, 1440},
                               {2048, 768}, {2048, 1536}, {2560, 2048}};

// One case per input size and position, so that ctest can spread them.
class Sweep : public ::testing::TestWithParam<int> {};

TEST_P(Sweep, EveryAllowedOutputViewAndQuality) {
    const int* i = kInputs[GetParam() / 3];
    const int position = GetParam() % 3;
    EngineRig rig;
    int rendered = 0;
    for (const auto& o : kOutputs) {
        if (!DewarpSizes::IsOutputSize(i[0], i[1], o[0], o[1])) continue;
        for (int view = 0; view <= 8; ++view) {
            for (int quality = 0; quality < 2; ++quality) {
                RenderSetup s{position, view, i[0], i[1], 4, o[0], o[1], 4, quality,
                              (i[0] + o[0] + view) % 3 == 0};
                // One band: the split itself is checked elsewhere, and starting
                // threads would cost more than the work here.
                const int prepared = rig.Prepare(s, 1);
                if (prepared != 1) {
                    EXPECT_EQ(prepared, 1006) << i[0] << "x" << i[1] << " view " << view;
                    continue;
                }
                const int rc = rig.Update();
                const bool big = o[0] > 2048 || o[1] > 1536;
                EXPECT_TRUE(rc == 1 || rc == 1006 || (big && rc == 1004))
                    << i[0] << "x" << i[1] << " -> " << o[0] << "x" << o[1] << " pos " << position
                    << " view " << view << " rc " << rc;
                rendered += rc == 1;
            }
        }
    }
    EXPECT_GT(rendered, 20);
}

INSTANTIATE_TEST_SUITE_P(InputsAndPositions, Sweep, ::testing::Range(0, 3 * 13));

}  // namespace
