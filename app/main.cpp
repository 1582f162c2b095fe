// The vantory program: one application object, one main window.
#include <QApplication>

#include "app/CKavVantory16Dlg.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CKavVantory16Dlg dialog;
    dialog.BuildToolbar();
    dialog.setGeometry(0, 0, 1074, 768);
    dialog.CreateChildPanes();
    dialog.exec();
    return 0;
}
