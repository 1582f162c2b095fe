// One ITU-T G.726 ADPCM decoder state (scale factors, speed control, the two
// pole and six zero predictor coefficients, the quantised difference and
// reconstructed-signal histories, the tone detector) and the decoding of one
// code at 16, 24, 32 or 40 kbit/s. Fields keep the recommendation's 16-bit
// widths (the long-term scale factor needs 32), so the arithmetic wraps where
// the recommendation's does. Owned by one decoder; no lock.
#pragma once

#include <cstdint>

class CG726State {
public:
    CG726State() { Reset(); }

    void Reset();
    // Decodes one code of bitsPerCode bits (2 to 5) into a 16-bit sample: the
    // reconstructed signal times 4, limited to the 16-bit range (a loud signal can
    // overshoot it, and wrapping would flip the sample's sign).
    int16_t DecodeCode(unsigned code, int bitsPerCode);

private:
    int StepSize() const;
    int PredictorZero() const;
    int PredictorPole() const;
    void Update(int bitsPerCode, int y, int wi, int fi, int dq, int sr, int dqsez);

    int32_t m_yl;     // slow (locked) scale factor
    int16_t m_yu;     // fast (unlocked) scale factor
    int16_t m_dms;    // short-term average of F[I]
    int16_t m_dml;    // long-term average of F[I]
    int16_t m_ap;     // speed control
    int16_t m_a[2];   // pole predictor coefficients
    int16_t m_b[6];   // zero predictor coefficients
    int16_t m_pk[2];  // signs of the last two partial signals
    int16_t m_dq[6];  // quantised differences, 4-bit exponent and 6-bit mantissa
    int16_t m_sr[2];  // reconstructed signals, same floating form
    int16_t m_td;     // tone detected
};
