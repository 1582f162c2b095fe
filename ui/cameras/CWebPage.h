// Calls a script function of the loaded map page by name. The arguments go
// into the page as JSON data, never as script text, so no argument can change
// what runs. Calls run asynchronously in the order made; a failure that shows
// only in the page (no such function, the function threw) reaches the result
// callback and the last error text. Made for one use on the GUI thread; holds
// only a guarded pointer to the page.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class CWebPage {
public:
    // ok, and the function's result (ok) or the error text (not ok).
    using ResultCallback = std::function<void(bool ok, const QVariant& value)>;

    CWebPage();

    // Keeps the document (the page object of CExplorer1::Document).
    bool AttachDocument(QObject* document);
    // The object scripts run in: the attached document while it exists.
    bool GetScriptObject(QObject*& script);

    // Calls the global function `name` with the texts as its arguments. True
    // when the call was handed to the page.
    bool CallFunction(const QString& name, const QStringList& texts,
                      ResultCallback result = nullptr);
    bool CallFunction1(const QString& name, const QString& text);
    bool CallFunction0(const QString& name);

    // The last error text stays with the object; it is never shown.
    void ReportError(const QString& text);
    QString GetLastError() const { return *m_lastError; }

    // The system's text for an error number.
    static QString FormatSystemError(int code);

private:
    QPointer<QObject> m_document;
    // Shared with calls still running in the page, which may finish after
    // this object is gone.
    std::shared_ptr<QString> m_lastError;
};
