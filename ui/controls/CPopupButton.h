// A skinned push button drawn from three bitmaps (left cap, one-pixel middle
// column stretched, right cap) with a centred caption. Owns its images. GUI
// thread only.
#pragma once

#include <QImage>

#include "ui/controls/CHoverButton.h"

class CPopupButton : public CHoverButton {
    Q_OBJECT
public:
    explicit CPopupButton(QWidget* parent = nullptr);

    void SetImages(int leftId, int middleId, int rightId, const QString& caption);
    QString Caption() const { return m_caption; }

    // 3 disabled, 2 pressed, 1 hovered, else 0.
    int CurrentState() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_loaded = 0;
    QImage m_leftImage;
    QImage m_middleImage;
    QImage m_rightImage;
    QString m_caption;
};
