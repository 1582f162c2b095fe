// vantory-demo-set FOLDER: writes a demo backup set into FOLDER.
#include <cstdio>

#include "tools/demoset/CDemoSetWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    CDemoSetWriter writer(argv[1]);
    return writer.Write() ? 0 : 1;
}
