// CPlaybackDlg over the viewer controller itself. Kept apart so that a bar
// built over another IPlaybackViewer does not link the controller.
#include "ui/timeline/CPlaybackDlg.h"
#include "ui/timeline/CPlaybackViewerAdapter.h"

CPlaybackDlg::CPlaybackDlg(CViewerCore& viewer, QWidget* parent)
    : QWidget(parent),
      m_ownAdapter(std::make_unique<CPlaybackViewerAdapter>(viewer)),
      m_viewer(*m_ownAdapter),
      m_timeline(60, 8, this)
{
    Build();
}
