// Host of the map page inside the camera list. The web view is created at the
// first navigation, so a set without GPS never starts the web engine; built
// without the web view (VANTORY_WEBVIEW off) the host stays a blank widget.
// The page runs silently: console output and script dialogs are dropped, and
// a failed navigation shows nothing. A page file runs under a web origin of
// its own, not as a local document, so nothing in it can read local files.
// Owns its view and page; GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

class QWebEngineView;
class QWebEnginePage;

class CExplorer1 : public QWidget {
    Q_OBJECT
public:
    explicit CExplorer1(QWidget* parent = nullptr);
    ~CExplorer1() override;

    // Navigates to a page file (absolute path, read at once; at most 1 MB) or
    // an address; false when the program is built without the web view.
    bool Navigate2(const QString& address);

    // The loaded document (its page object) once the page has finished
    // loading, else null.
    QObject* Document() const;

    // Whether the program is built with the web view at all.
    static bool IsWebViewBuilt();
    // Whether the web view exists: a navigation has happened.
    bool IsWebViewCreated() const;

signals:
    // The page finished loading (ok) or failed to (not ok).
    void DocumentComplete(bool ok);

private:
    void CreateWebView();

    QWebEngineView* m_view = nullptr;
    QWebEnginePage* m_page = nullptr;
    bool m_documentComplete = false;
};
