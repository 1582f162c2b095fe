// A skinned push button drawn from one frame of a bitmap strip, chosen by the
// button's state; optionally posts press and release notifications to its
// parent and outlines itself when checked. Owns its strip. GUI thread only.
#pragma once

#include <QImage>

#include "ui/controls/CHoverButton.h"

class CSimpleButton : public CHoverButton {
    Q_OBJECT
public:
    explicit CSimpleButton(QWidget* parent = nullptr);

    // Loads bitmap id as a strip of frameCount frames and resizes the button
    // to one frame; nothing when id is the one already shown.
    void SetBitmap(int id, int frameCount);
    void SetCheck(bool checked);
    bool GetCheck() const { return m_checked != 0; }
    void SetNotifyMode(bool on) { m_notifyMode = on; }
    void SetOutline(bool on) { m_outline = on; }
    void SetStretch(bool on) { m_stretch = on; }

    int BitmapId() const { return m_bitmapId; }
    int FrameCount() const { return m_frameCount; }
    QSize FrameSize() const { return QSize(m_frameWidth, m_frameHeight); }
    // The frame drawn in the current state.
    int CurrentFrame() const;

    // Frame of a strip for a state.
    static int FrameFor(int frameCount, bool disabled, bool checked, bool pressed, bool hovered);

    QSize sizeHint() const override { return FrameSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    uintptr_t NotifyWParam() const;

    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_stretch = 1;
    QImage m_bitmap;
    int m_frameCount = 1;
    int m_loaded = 0;
    int m_notifyMode = 0;
    int m_checked = 0;
    int m_pressed = 0;
    int m_bitmapId = 0;
    int m_outline = 0;
};
