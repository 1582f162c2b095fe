// The main window's start sequence: language, caption, CD flag, work folder
// and carried files, Warplens, the engine, toolbar, panes, the set, the map.
#include "app/CKavVantory16Dlg.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>

#include "app/MainDialogControls.h"
#include "media/engine/Vidrune.h"
#include "platform/core/DriveType.h"
#include "platform/core/TempFolder.h"
#include "platform/resource/ExtractResource.h"
#include "resources/strings/UiLanguage.h"
#include "resources/strings/UiStrings.h"
#include "ui/cameras/CCameraTreeWindow.h"
#include "ui/cameras/CInternetTest.h"
#include "app/CarriedFiles.h"
#include "ui/timeline/CPlaybackDlg.h"
#include "ui/tiles/CTileContainer.h"
#include "ui/controls/CSimpleButton.h"
#include "app/FisheyeLibrary.h"
#include "ui/skin/SkinImages.h"
#include "ui/cameras/WriteMapPage.h"

namespace {

// The OSD images the engine draws, in the order it takes them.
constexpr int kOsdBitmaps[6] = {159, 155, 153, 156, 160, 154};

}  // namespace

// The order of the steps matters because later ones use what earlier ones leave. The work folder
// feeds the Warplens load, the engine and the set, and the toolbar and panes are built before the
// set is loaded into them. A failed extraction is shown to the user and does not change the
// result, which is true on both return paths.
bool CKavVantory16Dlg::InitDialog()
{
    if (m_initialised)
        return true;
    // Raised before the work, so a call that arrives while the message box below is open also
    // returns at once instead of starting the engine twice.
    m_initialised = true;

    SelectUiLanguage();
    setWindowIcon(QIcon(QPixmap::fromImage(LoadSkinPng(128))));
    setWindowTitle(QStringLiteral("Vantory v2.0"));
    m_cdFlag = IsExecutableOnCdDrive() ? 1 : 0;

    VidruneBitmap osd[6];
    for (int i = 0; i < 6; ++i)
        osd[i] = new QImage(LoadSkinBitmap(kOsdBitmaps[i]));

    std::string folder;
    bool carried = CreateTempFolder(&folder);
    // Two failures meet in one message. Without a folder m_workFolder is not assigned; when an
    // extraction fails it keeps the folder's name, so the steps below still run with the files
    // written so far.
    if (carried) {
        m_workFolder = folder;
        carried = ExtractCarriedFiles(m_workFolder);
    }
    if (!carried) {
        SelectUiLanguage();
        Dialogs()->ShowMessageBox(LoadUiString(181), "", 0);
    }

    // With an empty folder the loader would be left with the bare library name, which dlopen looks
    // up along the system's search path.
    if (!m_workFolder.empty())
        LoadWarplens(m_workFolder);
    Vidrune_init(&osd[0], &osd[1], &osd[2], &osd[3], &osd[4], &osd[5], m_workFolder.c_str());
    m_engineStarted = true;

    BuildToolbar();
    setGeometry(0, 0, kStartWidth, kStartHeight);
    update();
    CreateChildPanes();
    CreateToolPanels();

    m_viewer.SetOsdOn(1);
    m_viewer.SetDialogs(Dialogs(), &m_strings);
    // The three getters hand over the pane pointers as they stand now, hence the call after the
    // panes are built.
    m_viewer.LoadSet(this, CameraListInterface(), TileContainerInterface(),
                     PlaybackBarInterface(), {}, m_workFolder);
    Button(IDC_OSD)->SetCheck(true);

    // The window does not wait for the check: the map page follows its answer.
    if (m_viewer.HasGpsData()) {
        // Raised before the test starts, because the answer lowers it; the other order could leave
        // it up after an early answer.
        m_startupTestPending = true;
        // The QPointer turns null when the window is destroyed, so a late answer is dropped
        // instead of reaching a dead object.
        StartInternetTest([window = QPointer<CKavVantory16Dlg>(this)](bool connected) {
            if (window)
                window->OnStartupInternetAnswer(connected);
        });
    }
    return true;
}

void CKavVantory16Dlg::OnStartupInternetAnswer(bool connected)
{
    m_startupTestPending = false;
    // After the close request the set and the engine are gone.
    if (!connected || m_shutDown)
        return;
    // Without a work folder there is no page to write or show: a bare name
    // would land in whatever the current folder is.
    const std::string page = m_workFolder + "mapv1.html";
    // The folder test comes first, so an empty folder skips the write, shows the message and does
    // not navigate. The page has the same path as the carried mapv1.html extracted at start.
    const bool written = !m_workFolder.empty() && WriteMapPage(page, m_viewer.GetMapKey());
    if (!written)
        Dialogs()->ShowMessageBox("ERROR: Failed to Load map html!", "", 0);
    if (!m_workFolder.empty())
        NavigateMap(page);
}

void CKavVantory16Dlg::SetExecutablePath(const std::string& path)
{
    // An empty path leaves the stored one as it was. To count for the CD flag, a path has to be
    // set before InitDialog, which computes that flag once.
    if (!path.empty())
        m_viewer.GetFileSet().SetProgramPath(path);
}

IDialogRunner* CKavVantory16Dlg::Dialogs()
{
    return m_dialogOverride ? m_dialogOverride : &m_dialogRunner;
}

ICameraList* CKavVantory16Dlg::CameraListInterface() { return m_cameraList; }
ITileContainer* CKavVantory16Dlg::TileContainerInterface() { return m_tiles; }
IPlaybackBar* CKavVantory16Dlg::PlaybackBarInterface() { return m_playbackBar; }

bool CKavVantory16Dlg::IsExecutableOnCdDrive()
{
    // The path set by SetExecutablePath wins over the one Qt reports. The folder keeps its final
    // slash: "/media/disc/player" gives "/media/disc/", and a bare "player" gives ".".
    const std::string path = m_viewer.GetFileSet().GetProgramPath();
    const std::string exe = path.empty() ? QCoreApplication::applicationFilePath().toStdString() : path;
    const size_t slash = exe.find_last_of('/');
    return IsCdRomFolder(slash == std::string::npos ? std::string(".") : exe.substr(0, slash + 1));
}

// The leading :: is needed because the member hides the free function of the same name.
bool CKavVantory16Dlg::CreateTempFolder(std::string* folder) { return ::CreateTempFolder(*folder); }

bool CKavVantory16Dlg::ExtractCarriedFiles(const std::string& folder)
{
    // The resource type is dropped here, since the member ExtractResourceFile supplies the same
    // kCarriedResourceType itself.
    return ::ExtractCarriedFiles(folder, [this](uint32_t id, const char*, const std::string& path) {
        return ExtractResourceFile(int(id), path);
    });
}

bool CKavVantory16Dlg::ExtractResourceFile(int id, const std::string& path)
{
    return ::ExtractResourceFile(uint32_t(id), kCarriedResourceType, path);
}

void CKavVantory16Dlg::LoadWarplens(const std::string& folder) { LoadFisheyeLibrary(folder); }
void CKavVantory16Dlg::StartInternetTest(std::function<void(bool)> answer)
{
    // Created at the first start and reused by later ones.
    if (!m_internetTest)
        m_internetTest = new CInternetTest(this);
    m_internetTest->Start(std::move(answer));
}

bool CKavVantory16Dlg::WriteMapPage(const std::string& path, const char* key)
{
    return ::WriteMapPage(QString::fromStdString(path), key);
}

void CKavVantory16Dlg::NavigateMap(const std::string& page)
{
    if (m_cameraList)
        m_cameraList->NavigateMap(QString::fromStdString(page));
}
