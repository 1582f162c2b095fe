// Moves a frameless window when the left button is pressed within its top
// band, as if its caption had been pressed: the window system's move where it
// takes it, else by following the mouse. Installed as an event filter on the
// window, which it does not own. GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <climits>

class QWidget;

class CBandDrag : public QObject {
    Q_OBJECT
public:
    static constexpr int kBandHeight = 36;
    static constexpr int kWholeWindow = INT_MAX;

    // bandHeight: how far down from the client top a press starts a move.
    CBandDrag(QWidget* window, int bandHeight = kBandHeight);

    bool IsDragging() const { return m_dragging; }
    // An inactive band starts no move (a maximised window stays put).
    void SetActive(bool active) { m_active = active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    int m_bandHeight;
    bool m_active = true;
    bool m_dragging = false;
    QPoint m_grab;  // press point relative to the window's top-left
};
