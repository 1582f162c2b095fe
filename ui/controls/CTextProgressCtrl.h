// A progress bar that draws its own percentage (or window text) in two
// colours, changing where the bar passes under it, with a marquee mode on a
// timer. Each progress message is a method; SendMessage dispatches them by
// number for callers that hold the number. Colours are COLORREF values
// (0x00BBGGRR); kSystemColour picks the palette's colour. GUI thread only.
#pragma once

#include <QBasicTimer>
#include <QWidget>
#include <cstdint>

class CTextProgressCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr uint32_t kSystemColour = 0xFF000000;

    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    // Dispatch of the message numbers 0x401-0x40A, 0x2001, 0x464-0x46C; 0 for
    // any other.
    intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    intptr_t SetRange(uint32_t packedRange);                    // 0x401
    int SetPos(int position);                                   // 0x402
    int DeltaPos(int delta);                                    // 0x403
    int SetStep(int step);                                      // 0x404
    int StepIt();                                               // 0x405
    intptr_t SetRange32(int minimum, int maximum);              // 0x406
    int GetRange(bool wantMinimum, int* low, int* high) const;  // 0x407
    int GetPos() const { return m_position; }                   // 0x408
    uint32_t SetBarColour(uint32_t colour);                     // 0x409
    uint32_t SetBkColour(uint32_t colour);                      // 0x2001
    bool SetMarquee(bool on, int periodMs);                     // 0x40A
    uint32_t GetBarColour() const;                              // 0x464
    uint32_t GetBkColour() const;                               // 0x465
    uint32_t SetTextColour(uint32_t colour);                    // 0x466
    uint32_t GetTextColour() const;                             // 0x467
    uint32_t SetTextBkColour(uint32_t colour);                  // 0x468
    uint32_t GetTextBkColour() const;                           // 0x469
    bool SetShowPercent(bool on);                               // 0x46A
    int SetTextAlign(int align);                                // 0x46B
    int SetMarqueeSize(int percent);                            // 0x46C

    void SetVertical(bool on);
    bool IsMarquee() const { return m_marquee; }
    // The text drawn now: the percentage or the window text.
    QString DisplayText() const;
    // One marquee step (the timer's work).
    void MarqueeStep();
    // Where the marquee turns back.
    int MarqueeEnd() const;

protected:
    // The window text is drawn when the percentage is not: a new one repaints.
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    double Fraction() const;
    void Redraw();
    // Stores a colour, repaints, answers the old one.
    uint32_t SwapColour(uint32_t& field, uint32_t colour);

    int m_showPercent = 1;
    uint32_t m_barColour = kSystemColour;
    uint32_t m_backColour = kSystemColour;
    uint32_t m_textColour = kSystemColour;
    uint32_t m_textBackColour = kSystemColour;
    int m_textAlign = 1;
    int m_position = 0;
    int m_step = 10;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_marqueeSize = 20;
    bool m_marquee = false;
    bool m_vertical = false;
    QBasicTimer m_marqueeTimer;
};
