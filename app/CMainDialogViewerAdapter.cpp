/*
 * Passes the toolbar's calls straight to the viewer controller, on the caller's thread and with no
 * state beyond the reference, so the controller must outlive this object. The group count is read
 * from the controller's file set instead and narrowed to 32 bits. Verification builds a dialog
 * from the controller's set, work folder and password.
 */
#include "app/CMainDialogViewerAdapter.h"

#include "viewer/CViewerCore.h"
#include "ui/dialogs/CVerifyDlg.h"

void CMainDialogViewerAdapter::SetLayout(int32_t tiles) { m_viewer.SetLayout(tiles); }
void CMainDialogViewerAdapter::Snapshot() { m_viewer.Snapshot(); }
void CMainDialogViewerAdapter::Print() { m_viewer.Print(); }
void CMainDialogViewerAdapter::SetMute(int32_t on) { m_viewer.SetMute(on); }
void CMainDialogViewerAdapter::SetVolume(int32_t volume) { m_viewer.SetVolume(volume); }
void CMainDialogViewerAdapter::SetDeinterlace(int32_t on) { m_viewer.SetDeinterlace(on); }
void CMainDialogViewerAdapter::SetOsdOn(int32_t on) { m_viewer.SetOsdOn(on); }
void CMainDialogViewerAdapter::SetKeepAspect(int32_t on) { m_viewer.SetKeepAspect(on); }
void CMainDialogViewerAdapter::SetWatermarkCheck(int32_t on) { m_viewer.SetWatermarkCheck(on); }
int32_t CMainDialogViewerAdapter::GetGroupCount()
{
    return int32_t(m_viewer.GetFileSet().GetGroupCount());
}
void CMainDialogViewerAdapter::RequestPause() { m_viewer.RequestPause(); }
void CMainDialogViewerAdapter::RemoveSelectedChannel() { m_viewer.RemoveSelectedChannel(); }
void CMainDialogViewerAdapter::RedrawAll() { m_viewer.RedrawAll(); }

void CMainDialogViewerAdapter::RunVerification(QWidget* parent)
{
    // A null password is replaced by an empty string before it reaches the dialog.
    CVerifyDlg dialog(&m_viewer.GetFileSet(), m_viewer.GetWorkFolder(),
                      m_viewer.GetPassword() ? m_viewer.GetPassword() : "", parent);
    // Blocks in a nested event loop until the dialog closes, so the local object lives long
    // enough.
    dialog.exec();
}
