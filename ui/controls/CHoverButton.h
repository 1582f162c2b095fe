// Base of the skinned buttons: hover tracking from enter and leave events, a
// repaint for every state change, the hover hook and the tooltip. The
// subclasses draw. GUI thread only.
#pragma once

#include <QAbstractButton>

class CHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CHoverButton(QWidget* parent = nullptr);

    bool IsHovered() const { return m_hover != 0; }
    void SetToolTipText(const QString& text);

    // The strip rules every skinned button shares: 8 frames (a checked half)
    // and 3 frames; fourFrame is the class's own rule for 4 or more frames.
    static int StripFrame(int frameCount, bool disabled, bool checked, bool pressed, bool hovered,
                          int fourFrame);

protected:
    // Called on every hover change; empty but in the arrow button.
    virtual void OnHover(bool hovering);
    // The button or a window above it is disabled.
    bool IsDisabled() const { return !isEnabled(); }

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_hover = 0;
};
