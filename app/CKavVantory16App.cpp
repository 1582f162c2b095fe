#include "app/CKavVantory16App.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/CKavVantory16Dlg.h"
#include "platform/core/TempFolder.h"
#include "app/BrowserMode.h"

CKavVantory16App::CKavVantory16App() = default;
CKavVantory16App::~CKavVantory16App() = default;

bool CKavVantory16App::WindowSystemAvailable()
{
    // A platform named outright (offscreen, xcb, ...) is the user's choice;
    // otherwise a display must be there, or Qt would end the process.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool CKavVantory16App::InitInstance()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", kNoWindowSystem);
        return false;
    }
    m_started = true;
    const std::string executable = m_executablePath.empty()
                                       ? QCoreApplication::applicationFilePath().toStdString()
                                       : m_executablePath;
    m_valueName = BrowserModeValueName(executable);
    WriteBrowserModeValue(m_valueName);
    NoteStep("WriteBrowserModeValue");
    // The framework's settings key; the program stores nothing there.
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));

    std::unique_ptr<CKavVantory16Dlg> dialog =
        m_factory ? m_factory() : std::make_unique<CKavVantory16Dlg>();
    dialog->SetExecutablePath(m_executablePath);
    dialog->SetStepObserver([this](const std::string& step) { NoteStep(step); });
    dialog->InitDialog();
    m_workFolder = dialog->WorkFolder();
    if (m_observer)
        m_observer(*dialog);
    dialog->exec();
    dialog.reset();
    return false;
}

int CKavVantory16App::ExitInstance()
{
    // Nothing could start: a failure status, so scripts and launchers see it.
    if (!m_started)
        return kStartFailed;
    DeleteBrowserModeValue(m_valueName);
    NoteStep("DeleteBrowserModeValue");
    // Each run makes a new work folder; none is left behind.
    if (!m_workFolder.empty() && RemoveWorkFolder(m_workFolder))
        NoteStep("RemoveWorkFolder");
    return 0;
}

void CKavVantory16App::NoteStep(const std::string& step)
{
    if (m_stepObserver)
        m_stepObserver(step);
}
