/*
 * Forwards the list's map calls to the page host, testing the guarded pointer first where the host
 * object is used, since the parent window may delete it earlier. A script call gives false until
 * the host has a document.
 */
#include "ui/cameras/CMapViewAdapter.h"

#include "ui/cameras/CExplorer1.h"
#include "ui/cameras/CWebPage.h"

CMapViewAdapter::CMapViewAdapter(QWidget* parent) : m_explorer(new CExplorer1(parent))
{
    m_explorer->hide();
}

CMapViewAdapter::~CMapViewAdapter()
{
    if (m_explorer && !m_explorer->parent())
        delete m_explorer.data();
}

bool CMapViewAdapter::HasWebView() const
{
    return CExplorer1::IsWebViewBuilt();
}

void CMapViewAdapter::MoveWindow(const QRect& rect)
{
    if (!m_explorer)
        return;
    if (rect.isEmpty()) {
        m_explorer->hide();
        return;
    }
    m_explorer->setGeometry(rect);
    m_explorer->show();
}

void CMapViewAdapter::Navigate2(const QString& path)
{
    if (m_explorer)
        m_explorer->Navigate2(path);
}

bool CMapViewAdapter::HasDocument() const
{
    return m_explorer && m_explorer->Document() != nullptr;
}

bool CMapViewAdapter::CallFunction(const QString& name, const QStringList& args)
{
    // The page object may end before the script answers, because the pending call shares its error
    // text instead of pointing back to it.
    CWebPage page;
    if (!m_explorer || !page.AttachDocument(m_explorer->Document()))
        return false;
    return page.CallFunction(name, args);
}
