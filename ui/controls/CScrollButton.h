// A flat coloured push button with a one-line caption, used for the group
// numbers of the tile container. Owns its font and colours. GUI thread only.
#pragma once

#include <QFont>

#include "ui/controls/CHoverButton.h"

class CScrollButton : public CHoverButton {
    Q_OBJECT
public:
    explicit CScrollButton(QWidget* parent = nullptr);

    void SetText(const QString& text);
    void SetCheck(bool checked);
    bool GetCheck() const { return m_checked != 0; }

    // Where the caption's rectangle starts: 2 for a one-character caption,
    // else the left edge.
    int TextLeft() const;
    // Caption colour in the current state.
    QColor TextColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    QColor m_normalBrush{90, 90, 90};
    QColor m_checkedBrush{36, 36, 36};
    QColor m_topLineBrush{108, 108, 108};
    QColor m_bottomLineBrush{40, 40, 40};
    int m_checked = 0;
    QString m_text;
};
