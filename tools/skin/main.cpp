// vantory-skin FOLDER: draws every skin image into FOLDER and lists them in
// FOLDER/skin.qrc for the resource compiler.
#include "tools/skin/CSkinWriter.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantory-skin FOLDER\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    CSkinWriter writer(QString::fromLocal8Bit(argv[1]));
    if (!writer.Write(CSkinTable::All())) {
        std::fprintf(stderr, "vantory-skin: %s\n", qPrintable(writer.Error()));
        return 1;
    }
    return 0;
}
