// A skinned push button drawn from one frame of a PNG strip with alpha, over
// an optional background brush. Owns its image; the brush is a value. GUI
// thread only.
#pragma once

#include <QBrush>
#include <QImage>

#include "ui/controls/CHoverButton.h"

class CPngButton : public CHoverButton {
    Q_OBJECT
public:
    explicit CPngButton(QWidget* parent = nullptr);

    // Loads PNG id as a strip of frameCount frames; nothing when id is the
    // one already shown; a missing or broken image leaves no image.
    void SetPng(int id, int frameCount);
    void SetCheck(bool checked);
    bool GetCheck() const { return m_checked != 0; }
    void SetBackgroundBrush(const QBrush& brush) { m_backgroundBrush = brush; }

    bool IsLoaded() const { return m_loaded != 0; }
    int CurrentFrame() const;

    // Frame of a strip for a state (hover and press swap places against the
    // simple button's four-frame rule).
    static int FrameFor(int frameCount, bool disabled, bool checked, bool pressed, bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_pngId = 0;
    int m_checked = 0;
    int m_loaded = 0;
    int m_frameCount = 1;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    QImage m_image;
    QBrush m_backgroundBrush;  // Qt::NoBrush: none
};
