// vantory-demo-set FOLDER [--plain] [--channels N] [--full-hd] | FOLDER --bframes |
// FOLDER --setback SECONDS [--glitch]: writes a demo backup set into FOLDER, encrypted
// under the pass phrase "demo" unless --plain is given; --channels writes N
// channels (1 to 16, default 4), --full-hd 1080p pictures at a recorder's bit
// rate; --bframes writes the plain four-codec set with a B-frame channel;
// --setback writes a plain two-channel set whose recorder's clock was set back
// SECONDS (0 to 86400) between two recordings of 20 s, with --glitch one
// picture of it stamped a minute ahead in its frame header.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/demoset/CBFrameSetWriter.h"
#include "tools/demoset/CDemoSetWriter.h"
#include "tools/demoset/CSetBackSetWriter.h"

namespace {

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s FOLDER [--plain] [--channels N] [--full-hd]\n"
                 "       %s FOLDER --bframes\n"
                 "       %s FOLDER --setback SECONDS [--glitch]\n",
                 program, program, program);
    return 2;
}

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
    if (argc < 2)
        return Usage(argv[0]);
    if (argc == 3 && std::strcmp(argv[2], "--bframes") == 0)
        return CBFrameSetWriter(argv[1]).Write() ? 0 : 1;
    if (argc >= 3 && std::strcmp(argv[2], "--setback") == 0) {
        const bool glitch = argc == 5 && std::strcmp(argv[4], "--glitch") == 0;
        const long setBack = argc == 4 || glitch ? SetBackSeconds(argv[3]) : -1;
        if (setBack < 0)
            return Usage(argv[0]);
        return CSetBackSetWriter(argv[1], int(setBack), glitch).Write() ? 0 : 1;
    }
    bool plain = false;
    DemoSetShape shape;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0) {
            plain = true;
        } else if (std::strcmp(argv[i], "--full-hd") == 0) {
            shape.fullHd = true;
        } else if (std::strcmp(argv[i], "--channels") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || n < 1 || n > DemoSetShape::kMaxChannels)
                return Usage(argv[0]);
            shape.channels = int(n);
        } else {
            return Usage(argv[0]);
        }
    }
    const char* passPhrase = plain ? "" : "demo";
    CDemoSetWriter writer(argv[1], passPhrase, shape);
    if (!writer.Write())
        return 1;
    if (!plain)
        std::printf("vantory-demo-set: the set is encrypted; its pass phrase is \"%s\"\n", passPhrase);
    return 0;
}
