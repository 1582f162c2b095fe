// Test entry for the interface: widgets and fonts need a QApplication; the
// font substitutions are the program's.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/fonts/FontSubstitutions.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
