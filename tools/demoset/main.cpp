// vantory-demo-set FOLDER [--plain | --bframes | --setback SECONDS]: writes a
// demo backup set into FOLDER, encrypted under the pass phrase "demo" unless
// --plain is given; --bframes writes the plain four-codec set with a B-frame
// channel; --setback writes a plain two-channel set whose recorder's clock
// was set back SECONDS (0 to 86400) between two recordings of 20 s.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/demoset/CBFrameSetWriter.h"
#include "tools/demoset/CDemoSetWriter.h"
#include "tools/demoset/CSetBackSetWriter.h"

namespace {

// SECONDS of --setback, or -1 when it is not a whole number in range.
long SetBackSeconds(const char* text)
{
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && seconds >= 0 && seconds <= 86400 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool plain = argc == 3 && std::strcmp(argv[2], "--plain") == 0;
    const bool bFrames = argc == 3 && std::strcmp(argv[2], "--bframes") == 0;
    const long setBack =
        argc == 4 && std::strcmp(argv[2], "--setback") == 0 ? SetBackSeconds(argv[3]) : -1;
    if (argc != 2 && !plain && !bFrames && setBack < 0) {
        std::fprintf(stderr, "usage: %s FOLDER [--plain | --bframes | --setback SECONDS]\n",
                     argv[0]);
        return 2;
    }
    if (bFrames)
        return CBFrameSetWriter(argv[1]).Write() ? 0 : 1;
    if (setBack >= 0)
        return CSetBackSetWriter(argv[1], int(setBack)).Write() ? 0 : 1;
    const char* passPhrase = plain ? "" : "demo";
    CDemoSetWriter writer(argv[1], passPhrase);
    if (!writer.Write())
        return 1;
    if (!plain)
        std::printf("vantory-demo-set: the set is encrypted; its pass phrase is \"%s\"\n", passPhrase);
    return 0;
}
