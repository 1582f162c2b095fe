// vantory-demo-set FOLDER [--plain | --bframes]: writes a demo backup set
// into FOLDER, encrypted under the pass phrase "demo" unless --plain is
// given; --bframes writes the plain four-codec set with a B-frame channel.
#include <cstdio>
#include <cstring>

#include "tools/demoset/CBFrameSetWriter.h"
#include "tools/demoset/CDemoSetWriter.h"

int main(int argc, char** argv)
{
    const bool plain = argc == 3 && std::strcmp(argv[2], "--plain") == 0;
    const bool bFrames = argc == 3 && std::strcmp(argv[2], "--bframes") == 0;
    if (argc != 2 && !plain && !bFrames) {
        std::fprintf(stderr, "usage: %s FOLDER [--plain | --bframes]\n", argv[0]);
        return 2;
    }
    if (bFrames)
        return CBFrameSetWriter(argv[1]).Write() ? 0 : 1;
    const char* passPhrase = plain ? "" : "demo";
    CDemoSetWriter writer(argv[1], passPhrase);
    if (!writer.Write())
        return 1;
    if (!plain)
        std::printf("vantory-demo-set: the set is encrypted; its pass phrase is \"%s\"\n", passPhrase);
    return 0;
}
