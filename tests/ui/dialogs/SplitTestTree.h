// The main window's pane tree on a bare split dialog: a stacked root without
// bar, the upper pane (camera list 220 x 300 minimum, tile container 400 x
// 300) and an empty lower pane, with top margin 92 and bottom margin 74, on a
// 1074 x 768 window, shown. The two children are plain coloured widgets.
#pragma once

#include <QPalette>
#include <QWidget>

#include "ui/dialogs/CSplitDialog.h"

struct SplitTestTree {
    CSplitDialog dialog;
    QWidget* cameraList;
    QWidget* tiles;
    CSplitPane* root = nullptr;
    CSplitPane* upper = nullptr;
    CSplitPane* lower = nullptr;

    SplitTestTree() : cameraList(new QWidget(&dialog)), tiles(new QWidget(&dialog))
    {
        Paint(cameraList, QColor(60, 90, 160));
        Paint(tiles, QColor(30, 30, 30));
        dialog.resize(1074, 768);
        root = dialog.CreatePane(CSplitPane::kStacked, nullptr, 1, false);
        upper = dialog.CreatePane(CSplitPane::kSideBySide, root, 1, true);
        lower = dialog.CreatePane(CSplitPane::kSideBySide, root, 2, true);
        dialog.AttachWindow(upper, cameraList, 1, 220, 300, 220, 602);
        dialog.AttachWindow(upper, tiles, 2, 400, 300, 854, 602);
        dialog.SetTopMargin(92);
        dialog.SetBottomMargin(74);
        // A hidden window gets its resize events only when shown.
        dialog.show();
    }

    static void Paint(QWidget* w, const QColor& colour)
    {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
};
