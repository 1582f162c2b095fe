// The camera list's map: the list's IMapView over the page host CExplorer1,
// with each script call made through a CWebPage. Creates the host as a child
// of the list's window, which owns it. GUI thread only.
#pragma once

#include <QPointer>

#include "ui/cameras/CExplorer1.h"
#include "ui/cameras/IMapView.h"

class QWidget;

class CMapViewAdapter : public IMapView {
public:
    explicit CMapViewAdapter(QWidget* parent);
    ~CMapViewAdapter() override;

    bool HasWebView() const override;
    void MoveWindow(const QRect& rect) override;
    void Navigate2(const QString& path) override;
    bool HasDocument() const override;
    bool CallFunction(const QString& name, const QStringList& args) override;

    CExplorer1* Explorer() const { return m_explorer; }

private:
    // The parent window deletes the host; without a parent this object does.
    QPointer<CExplorer1> m_explorer;
};
