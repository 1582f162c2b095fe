// Forwards the main window's calls to the viewer controller it is given (not
// owned); the verification run opens CVerifyDlg on the controller's set.
// User-interface thread only.
#pragma once

#include "app/IMainDialogViewer.h"

class CViewerCore;

class CMainDialogViewerAdapter : public IMainDialogViewer {
public:
    explicit CMainDialogViewerAdapter(CViewerCore& viewer) : m_viewer(viewer) {}

    void SetLayout(int32_t tiles) override;
    void Snapshot() override;
    void Print() override;
    void SetMute(int32_t on) override;
    void SetVolume(int32_t volume) override;
    void SetDeinterlace(int32_t on) override;
    void SetOsdOn(int32_t on) override;
    void SetKeepAspect(int32_t on) override;
    void SetWatermarkCheck(int32_t on) override;
    int32_t GetGroupCount() override;
    void RequestPause() override;
    void RunVerification(QWidget* parent) override;
    void RemoveSelectedChannel() override;
    void RedrawAll() override;

private:
    CViewerCore& m_viewer;
};
