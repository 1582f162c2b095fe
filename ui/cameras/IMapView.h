// The map the camera list shows on its GPS tab: a web page in a child window
// of the list, driven only through the calls below. The list places it, has
// it load the page file once, and calls the page's script functions by name.
// GUI thread only; the list does not own it (it is a child window).
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class IMapView {
public:
    virtual ~IMapView() = default;

    // False in a build without the web view: the map stays blank, and the
    // list's text panel does without it.
    virtual bool HasWebView() const = 0;
    // Places the child window in the list's client coordinates; an empty
    // rectangle hides it.
    virtual void MoveWindow(const QRect& rect) = 0;
    // Loads the page file at path (a local file).
    virtual void Navigate2(const QString& path) = 0;
    // Whether the page's document exists, i.e. the page has finished loading.
    virtual bool HasDocument() const = 0;
    // Calls the page's script function name with the texts as its arguments,
    // in order (passed as JSON strings, never pasted into script text). False
    // when there is no document; script errors are not reported.
    virtual bool CallFunction(const QString& name, const QStringList& args) = 0;
};
