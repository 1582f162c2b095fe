/*
 * Calls a global script function by handing the page a fixed wrapper followed by the name and
 * arguments as JSON. AttachDocument must succeed before CallFunction can reach a page, and the
 * pointer is tested again on each call because the page may have been destroyed since. Failures on
 * this side return false at once, while script failures arrive later through the callback. A build
 * without the web engine keeps the same methods, but attaching and calling fail there.
 */
#include "ui/cameras/CWebPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <system_error>

#if VANTORY_WEBVIEW
#include <QWebEnginePage>
#endif

namespace {

const QString kErrorPrefix = QStringLiteral("JSCall Error:\n");

}  // namespace

// The string is created up front, so reporting and reading an error need no null test.
CWebPage::CWebPage() : m_lastError(std::make_shared<QString>()) {}

void CWebPage::ReportError(const QString& text)
{
    *m_lastError = kErrorPrefix + text;
}

QString CWebPage::FormatSystemError(int code)
{
    // strerror's fallback for numbers it does not know is no message.
    const std::string text = std::generic_category().message(code);
    // rfind with start 0 only tests whether the text begins with the phrase.
    if (text.empty() || text.rfind("Unknown error", 0) == 0)
        return QStringLiteral("FormatMessage Netive Error");
    return QString::fromStdString(text);
}

#if VANTORY_WEBVIEW

namespace {

// Looks the name up among the page's globals and reports instead of throwing.
// Takes one JSON array: [name, [arguments...]].
constexpr char kCallWrapper[] =
    "(function (name, args) {"
    " var f = window[name];"
    " if (typeof f !== 'function') return { ok: false, error: 'no function ' + name };"
    " try { var v = f.apply(window, args); return { ok: true, value: v === undefined ? null : v }; "
    "}"
    " catch (e) { return { ok: false, error: String(e) }; }"
    "}).apply(null, ";

// For name "f" and texts "a" and "b" the tail is ["f",["a","b"]]) and the array becomes apply's
// argument list, giving the wrapper its name and args. The last parenthesis closes the apply call.
QString CallScript(const QString& name, const QStringList& texts)
{
    const QJsonArray call{name, QJsonArray::fromStringList(texts)};
    return QString::fromLatin1(kCallWrapper) +
           QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)) +
           QStringLiteral(")");
}

}  // namespace

bool CWebPage::AttachDocument(QObject* document)
{
    if (!document) {
        ReportError(QStringLiteral("NULL pointer"));
        return false;
    }
    // The cast gives null for an object of another type, and a document attached earlier then
    // stays in place.
    auto* page = qobject_cast<QWebEnginePage*>(document);
    if (!page) {
        ReportError(QStringLiteral("Failed to get HTML document COM object"));
        return false;
    }
    m_document = page;
    return true;
}

bool CWebPage::GetScriptObject(QObject*& script)
{
    script = m_document.data();
    if (!script) {
        ReportError(QStringLiteral("NULL pointer"));
        return false;
    }
    return true;
}

// True says only that the script was queued; its outcome is known later. When this returns false,
// the result callback is not called.
bool CWebPage::CallFunction(const QString& name, const QStringList& texts, ResultCallback result)
{
    QObject* script = nullptr;
    if (!GetScriptObject(script)) {
        // Replaces the "NULL pointer" text that GetScriptObject has just stored.
        ReportError(QStringLiteral("Cannot GetScript"));
        return false;
    }
    // The static cast holds because AttachDocument stores nothing but a QWebEnginePage.
    auto* page = static_cast<QWebEnginePage*>(script);
    // The lambda captures this shared string and not the object, which may be gone when the page
    // answers.
    std::shared_ptr<QString> lastError = m_lastError;
    page->runJavaScript(
        CallScript(name, texts), [lastError, result = std::move(result)](const QVariant& answer) {
            // An answer that is no map becomes an empty one, so it counts as a failure with an
            // empty error text.
            const QVariantMap map = answer.toMap();
            const bool ok = map.value(QStringLiteral("ok")).toBool();
            const QVariant value =
                ok ? map.value(QStringLiteral("value")) : map.value(QStringLiteral("error"));
            if (!ok)
                *lastError = kErrorPrefix + value.toString();
            if (result)
                result(ok, value);
        });
    return true;
}

#else

bool CWebPage::AttachDocument(QObject* document)
{
    ReportError(document ? QStringLiteral("Failed to get HTML document COM object")
                         : QStringLiteral("NULL pointer"));
    return false;
}

bool CWebPage::GetScriptObject(QObject*& script)
{
    script = nullptr;
    ReportError(QStringLiteral("NULL pointer"));
    return false;
}

// The callback is dropped uncalled here, so the caller has to act on the false result.
bool CWebPage::CallFunction(const QString&, const QStringList&, ResultCallback)
{
    ReportError(QStringLiteral("Cannot GetScript"));
    return false;
}

#endif

bool CWebPage::CallFunction1(const QString& name, const QString& text)
{
    return CallFunction(name, QStringList{text});
}

bool CWebPage::CallFunction0(const QString& name)
{
    return CallFunction(name, QStringList{});
}
