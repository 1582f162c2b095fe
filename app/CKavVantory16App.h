// The application object: starts the interface (the window system stands for
// the graphics library the program needs), writes the browser-mode value,
// runs the main window modally, and at exit deletes the value and removes the
// work folder. One per process, on the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CKavVantory16Dlg;

class CKavVantory16App {
public:
    static constexpr const char* kNoWindowSystem = "ERROR: Failed to initialize GDI+ library!";
    // The exit code when the interface could not start.
    static constexpr int kStartFailed = 1;

    CKavVantory16App();
    ~CKavVantory16App();

    // Whether a window system can be reached (before the QApplication is made).
    static bool WindowSystemAvailable();

    // The program's path (tests: a path beside a test set); empty for the
    // running executable.
    void SetExecutablePath(const std::string& path) { m_executablePath = path; }
    // Makes the main window; tests give one with their own services.
    void SetDialogFactory(std::function<std::unique_ptr<CKavVantory16Dlg>()> factory)
    {
        m_factory = std::move(factory);
    }
    // Called with the window before its modal run (tests drive it from there).
    void SetDialogObserver(std::function<void(CKavVantory16Dlg&)> observer)
    {
        m_observer = std::move(observer);
    }
    // Notes each start and shut-down step in order.
    void SetStepObserver(std::function<void(const std::string&)> observer)
    {
        m_stepObserver = std::move(observer);
    }

    // Runs the main window to its end; always false, so the process ends.
    bool InitInstance();
    // The exit steps; the exit code (kStartFailed when nothing started).
    int ExitInstance();

    const std::string& WorkFolder() const { return m_workFolder; }

private:
    void NoteStep(const std::string& step);

    std::string m_executablePath;
    std::string m_workFolder;
    std::string m_valueName;
    bool m_started = false;
    std::function<std::unique_ptr<CKavVantory16Dlg>()> m_factory;
    std::function<void(CKavVantory16Dlg&)> m_observer;
    std::function<void(const std::string&)> m_stepObserver;
};
