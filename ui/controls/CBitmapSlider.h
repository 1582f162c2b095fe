// A slider drawn from bitmaps: a channel (with an optional active part up to
// the thumb) and a thumb (with an optional image while dragged); key-colour
// masks become alpha. Posts WM_SLIDER_MOVING and WM_SLIDER_MOVED to its
// parent. Owns its images. GUI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class CBitmapSlider : public QWidget {
    Q_OBJECT
public:
    explicit CBitmapSlider(QWidget* parent = nullptr);

    // An invalid transparent colour takes the image's pixel at (x, y).
    bool SetBitmapChannel(int channelId, int activeId, bool transparent,
                          const QColor& transparentColour = QColor(), int x = 0, int y = 0);
    bool SetBitmapThumb(int thumbId, int activeId, bool transparent,
                        const QColor& transparentColour = QColor(), int x = 0, int y = 0);
    void SetRange(int minimum, int maximum, bool redraw = false);
    void GetRange(int& minimum, int& maximum) const;
    void SetPos(int position, bool notify = false);
    int GetPos() const { return m_position; }
    void SetMarginLeft(int pixels) { m_marginLeft = pixels; }
    void SetMarginRight(int pixels) { m_marginRight = pixels; }
    void SetMarginTop(int pixels) { m_marginTop = pixels; }
    void SetMarginBottom(int pixels) { m_marginBottom = pixels; }
    int SetPageSize(int size);
    void SetDrawFocusRect(bool on, bool redraw = false);
    void SetVertical(bool on) { m_vertical = on; }
    void SetShowValue(bool on) { m_showValue = on; }
    void Enable(bool on);
    bool IsEnabledSlider() const { return m_enabled != 0; }
    bool IsDragging() const { return m_dragging != 0; }
    void SetToolTipText(const QString& text);
    void UpdateToolTipText(const QString& text);

    // Geometry: centre pixel of a position, and the position of a pixel.
    // An empty range or no usable length puts everything at the start.
    int PixelOfPosition(int position) const;
    int PositionOfPixel(int pixel) const;
    // The usable length U: what the thumb's centre can travel.
    int UsableLength() const;

    // The volume and zoom tooltips' percentage of a position; 0 for an empty
    // range.
    int TooltipPercent(int position) const;

    QSize sizeHint() const override { return QSize(m_width, m_height); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void MoveTo(int coordinate);
    void PostMoved();
    void DrawChannel(QPainter& painter);
    void DrawThumb(QPainter& painter);

    int m_maximum = 100;
    int m_minimum = 0;
    int m_position = 0;
    int m_pageSize = 20;
    QRect m_controlRect;
    int m_width = 0;
    int m_height = 0;
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    int m_marginTop = 0;
    int m_marginBottom = 0;
    int m_grabOffset = 0;
    int m_vertical = 0;
    int m_hasActiveChannel = 0;
    int m_hasActiveThumb = 0;
    int m_transparentChannel = 0;
    int m_transparentThumb = 0;
    int m_thumbLoaded = 0;
    int m_channelLoaded = 0;
    int m_dragging = 0;
    int m_hasFocus = 0;
    int m_drawFocusRect = 1;
    int m_enabled = 1;
    int m_showValue = 0;
    bool m_tooltipCreated = false;
    QImage m_channel;
    QImage m_activeChannel;
    QImage m_thumb;
    QImage m_activeThumb;
};
