// The calls the main window's toolbar makes on the viewer controller: layouts,
// sound, picture toggles, snapshot and print, the verification run and the
// removal of the selected channel. Tests give the window a recording fake;
// the program uses CMainDialogViewerAdapter. User-interface thread only.
#pragma once

#include <cstdint>

class QWidget;

class IMainDialogViewer {
public:
    virtual ~IMainDialogViewer() = default;

    // Split layouts of 1, 4, 6, 9, 12 or 16 tiles; the controller calls the
    // window's SetSplitMode back.
    virtual void SetLayout(int32_t tiles) = 0;
    virtual void Snapshot() = 0;
    virtual void Print() = 0;
    virtual void SetMute(int32_t on) = 0;
    virtual void SetVolume(int32_t volume) = 0;
    virtual void SetDeinterlace(int32_t on) = 0;
    virtual void SetOsdOn(int32_t on) = 0;
    virtual void SetKeepAspect(int32_t on) = 0;
    virtual void SetWatermarkCheck(int32_t on) = 0;
    // The number of loaded channel groups.
    virtual int32_t GetGroupCount() = 0;
    virtual void RequestPause() = 0;
    // The verification dialog over parent, modally.
    virtual void RunVerification(QWidget* parent) = 0;
    virtual void RemoveSelectedChannel() = 0;
    virtual void RedrawAll() = 0;
};
