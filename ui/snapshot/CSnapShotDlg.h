// The modal snapshot dialog of the Capture and Print buttons: shows the
// selected tile's picture, the boxes for the burnt-in texts, the second
// resolution of 1280 x 480 and 1280 x 576 pictures and (capturing) the folder;
// after OK it writes the JPEG (SaveSnapshotJpeg) or prints (PrintSnapshot).
// Owns its picture, fonts and controls. GUI thread only. The folder browser,
// the print dialog and the permission check go through SnapshotHooks so tests
// can answer them; its message goes to the dialog runner it is handed.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include "backup/FrameTime.h"
#include "ui/dialogs/CSkinDialog.h"
#include "ui/snapshot/CSnapshotBitmap.h"
#include "ui/snapshot/SnapshotHooks.h"

class CPopupButton;
class CSimpleButton;
class IDialogRunner;
class QLineEdit;
class QPrinter;
struct VideoPicture;


class CSnapShotDlg : public CSkinDialog {
    Q_OBJECT
public:
    enum ControlId {
        kDescriptionField = 1006,
        kFolderField = 1008,
        kBrowseButton = 1009,
        kCloseBox = 1045,
        kNameBox = 1046,
        kDateBox = 1047,
        kDescriptionBox = 1048,
        kScaledOption = 1049,
        kOwnSizeOption = 1050,
    };

    explicit CSnapShotDlg(QWidget* parent, SnapshotHooks hooks = SnapshotHooks::Defaults());
    ~CSnapShotDlg() override;

    // Where the no-permission message goes; none: no message.
    void SetDialogs(IDialogRunner* dialogs) { m_dialogs = dialogs; }
    void SetWorkFolder(const QString& folder) { m_workFolder = folder; }
    // 1 capture to a file, 0 print.
    void SetCaptureMode(int mode) { m_captureMode = mode ? 1 : 0; }
    // Nothing when picture is null.
    void SetPicture(const VideoPicture* picture, LocalSeconds frameTime, const QString& deviceName,
                    const QString& channelTitle, int channelNumber);

    // 1 when the file was written, else 0.
    int SaveSnapshotJpeg();
    // 1 when printed or when the user cancelled the print dialog, 0 on a
    // failure or without a picture.
    int PrintSnapshot(QWidget* owner);
    // The file SaveSnapshotJpeg wrote last.
    QString SavedPath() const { return m_savedPath; }

    const CSnapshotBitmap& Picture() const { return m_picture; }
    int ResolutionOffered() const { return m_resolutionOffered; }
    int ScaledWidth() const { return m_scaledWidth; }
    int ScaledHeight() const { return m_scaledHeight; }
    // The control of an id above, or OK (1) and Cancel (2).
    QWidget* Control(int id) const;
    // The scaled size is used: its option is shown and selected.
    bool UsesScaledSize() const;
    QString FolderText() const;

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ToggleBox(CSimpleButton* box);
    void SelectOption(CSimpleButton* chosen, CSimpleButton* other);
    void Browse();
    void Accept();
    // The picture to write: scaled when the scaled size is used; empty on
    // failure.
    CSnapshotBitmap OutputPicture() const;
    void BurnTexts(QImage& image) const;
    // Draws the page; false when a printing step fails.
    bool PrintPage(QPrinter& printer, const CSnapshotBitmap& picture) const;

    SnapshotHooks m_hooks;
    IDialogRunner* m_dialogs = nullptr;
    QString m_workFolder;
    QWidget* m_parent;
    CSnapshotBitmap m_picture;
    QImage m_preview;
    int m_captureMode = 1;
    int m_resolutionOffered = 0;
    LocalSeconds m_frameTime = 0;
    QString m_channelTitle;
    QString m_deviceName;
    QFont m_boldFont;
    QFont m_normalFont;
    CSimpleButton* m_closeBox;
    CSimpleButton* m_nameBox;
    CSimpleButton* m_dateBox;
    CSimpleButton* m_descriptionBox;
    CSimpleButton* m_browseButton;
    CSimpleButton* m_scaledOption;
    CSimpleButton* m_ownSizeOption;
    QLineEdit* m_descriptionField;
    QLineEdit* m_folderField;
    CPopupButton* m_okButton;
    CPopupButton* m_cancelButton;
    QString m_description;
    int m_withName = 0;
    int m_withDate = 0;
    int m_withDescription = 0;
    int m_channelNumber = 0;
    int m_scaledWidth = 0;
    int m_scaledHeight = 0;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    QString m_labels[8];
    bool m_optionsShown = false;
    QString m_savedPath;
};
