// The vantory program: one application object, one main window. Arguments
// are ignored.
#include <QApplication>

#include <cstdio>
#include <memory>

#include "app/CKavVantory16App.h"
#include "platform/fonts/FontSubstitutions.h"

int main(int argc, char** argv)
{
    CKavVantory16App program;
    std::unique_ptr<QApplication> application;
    if (CKavVantory16App::WindowSystemAvailable()) {
        application = std::make_unique<QApplication>(argc, argv);
        InstallFontSubstitutions();
    }
    program.InitInstance();
    return program.ExitInstance();
}
