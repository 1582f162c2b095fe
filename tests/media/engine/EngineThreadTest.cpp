// Several channels' threads create and destroy decoders at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "media/engine/CVidruneEngine.h"
#include "media/engine/Vidrune.h"

namespace {

TEST(DecoderFacadeThreads, CreateAndDestroyFromManyThreads)
{
    Vidrune_init_decoder();
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                CYMediaDecoder* d = Vidrune_create_decoder(nullptr);
                Vidrune_destroy_decoder(d);
                // Each round makes two decoders and destroys one, so 200 rounds leave 200 per
                // thread.
                Vidrune_create_decoder(nullptr);  // left for the last term
            }
        });
    }
    // All threads must be done before counting, as the exact total of 6 * 200 = 1200 holds only
    // then.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(CVidruneEngine::Instance().DecoderCount(), 6u * 200u);
    Vidrune_term_decoder();
    EXPECT_EQ(CVidruneEngine::Instance().DecoderCount(), 0u);
}

}  // namespace
