// vantory-demo-set FOLDER [--plain]: writes a demo backup set into FOLDER,
// encrypted under the pass phrase "demo" unless --plain is given.
#include <cstdio>
#include <cstring>

#include "tools/demoset/CDemoSetWriter.h"

int main(int argc, char** argv)
{
    const bool plain = argc == 3 && std::strcmp(argv[2], "--plain") == 0;
    if (argc != 2 && !plain) {
        std::fprintf(stderr, "usage: %s FOLDER [--plain]\n", argv[0]);
        return 2;
    }
    const char* passPhrase = plain ? "" : "demo";
    CDemoSetWriter writer(argv[1], passPhrase);
    if (!writer.Write())
        return 1;
    if (!plain)
        std::printf("vantory-demo-set: the set is encrypted; its pass phrase is \"%s\"\n", passPhrase);
    return 0;
}
