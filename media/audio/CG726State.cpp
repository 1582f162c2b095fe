/*
 * Rebuilds each sample as a prediction from past samples and differences plus a difference read
 * from the code, then adapts to the result. DecodeCode first reads the state through the two
 * predictor sums and the step size, and calls Update last, so a sample depends on its own code and
 * the ones before it. These steps share one state, so codes must arrive in stream order, and a new
 * stream needs Reset.
 */
#include "media/audio/CG726State.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Tables are indexed by the whole code, sign bit included. A code and its bitwise complement share
// their entries, and signBit alone tells them apart: at 4 bits, codes 1 and 14 both give a dqln of
// 4.
struct RateTables {
    const int16_t* dqln;  // reconstructed normalised log magnitude per code
    const int* wi;        // scale-factor multiplier per code (already scaled)
    const int16_t* fi;    // speed-control input per code
    unsigned signBit;
};

constexpr int16_t kDqln16[4] = {116, 365, 365, 116};
constexpr int kWi16[4] = {-704, 14048, 14048, -704};
constexpr int16_t kFi16[4] = {0x000, 0xE00, 0xE00, 0x000};

constexpr int16_t kDqln24[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int kWi24[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int16_t kFi24[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

constexpr int16_t kDqln32[16] = {-2048, 4,   135, 213, 273, 323, 373, 425,
                                 425,   373, 323, 273, 213, 135, 4,   -2048};
constexpr int kWi32[16] = {-384,  576,   1312, 2048, 3584, 6336, 11360, 35904,
                           35904, 11360, 6336, 3584, 2048, 1312, 576,   -384};
constexpr int16_t kFi32[16] = {0,     0,     0,     0x200, 0x200, 0x200, 0x600, 0xE00,
                               0xE00, 0x600, 0x200, 0x200, 0x200, 0,     0,     0};

constexpr int16_t kDqln40[32] = {-2048, -66, 28,  104, 169, 224, 274, 318, 358, 395,  429,
                                 459,   488, 514, 539, 566, 566, 539, 514, 488, 459,  429,
                                 395,   358, 318, 274, 224, 169, 104, 28,  -66, -2048};
constexpr int kWi40[32] = {448,  448,   768,   1248,  1280,  1312,  1856,  3200,  4512,  5728, 7008,
                           8960, 11456, 14080, 16928, 22272, 22272, 16928, 14080, 11456, 8960, 7008,
                           5728, 4512,  3200,  1856,  1312,  1280,  1248,  768,   448,   448};
constexpr int16_t kFi40[32] = {0,     0,     0,     0,     0,     0x200, 0x200, 0x200,
                               0x200, 0x200, 0x400, 0x600, 0x800, 0xA00, 0xC00, 0xC00,
                               0xC00, 0xC00, 0xA00, 0x800, 0x600, 0x400, 0x200, 0x200,
                               0x200, 0x200, 0x200, 0,     0,     0,     0,     0};

const RateTables& TablesFor(int bitsPerCode)
{
    static const RateTables k16{kDqln16, kWi16, kFi16, 0x02};
    static const RateTables k24{kDqln24, kWi24, kFi24, 0x04};
    static const RateTables k32{kDqln32, kWi32, kFi32, 0x08};
    static const RateTables k40{kDqln40, kWi40, kFi40, 0x10};
    switch (bitsPerCode) {
        case 2:
            return k16;
        case 3:
            return k24;
        case 5:
            return k40;
        default:
            return k32;
    }
}

// Number of powers of two (1, 2, 4 ... 0x4000) not above val: the exponent of
// val, 0 for 0 and at most 15.
int Exponent(int val)
{
    // __builtin_clz is undefined for 0, so zero must leave here.
    if (val <= 0) {
        return 0;
    }
    return std::min(15, 32 - __builtin_clz(static_cast<unsigned>(val)));
}

// Product of a predictor coefficient and a value in the floating form (FMULT).
int FloatMultiply(int an, int srn)
{
    const int anmag = an > 0 ? an : ((-an) & 0x1FFF);
    const int anexp = Exponent(anmag) - 6;
    const int anmant = anmag == 0 ? 32 : (anexp >= 0 ? anmag >> anexp : anmag << -anexp);
    const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
    // Example: an 2048 and srn 498 (the value 100) give mantissas 32 and 50 and wanexp 0, so the
    // product is (1600 + 48) >> 4 = 103, in half units.
    const int wanmant = (anmant * (srn & 077) + 0x30) >> 4;
    const int retval = wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp);
    return (an ^ srn) < 0 ? -retval : retval;
}

// Log-domain reconstruction of the quantised difference (ADDA, ANTILOG), in
// sign-magnitude form with the sign at bit 15.
int Reconstruct(bool negative, int dqln, int y)
{
    // With y 544 and dqln 425 the log is 561: exponent 4, mantissa 177, difference 22. It cannot
    // exceed 566 + 1280 = 1846, so dex peaks at 14 and the shift below stays non-negative.
    const int16_t dql = static_cast<int16_t>(dqln + (y >> 2));
    if (dql < 0) {
        return negative ? -0x8000 : 0;
    }
    const int dex = (dql >> 7) & 15;
    const int dqt = 128 + (dql & 127);
    const int16_t dq = static_cast<int16_t>((dqt << 7) >> (14 - dex));
    return negative ? dq - 0x8000 : dq;
}

// A magnitude in the 4-bit exponent, 6-bit mantissa form (FLOAT A and B).
int16_t ToFloat(int mag, bool negative)
{
    // 100 has exponent 7 and mantissa 50, giving 498. Subtracting 0x400 makes the value negative
    // but leaves the low ten bits, which FloatMultiply reads, unchanged.
    const int exp = Exponent(mag);
    const int value = (exp << 6) + ((mag << 6) >> exp);
    return static_cast<int16_t>(negative ? value - 0x400 : value);
}

}  // namespace

void CG726State::Reset()
{
    // 34816 is 544 * 64, so both scale factors start level at the lower limit.
    m_yl = 34816;
    m_yu = 544;
    m_dms = 0;
    m_dml = 0;
    m_ap = 0;
    for (int i = 0; i < 2; ++i) {
        m_a[i] = 0;
        m_pk[i] = 0;
        m_sr[i] = 32;
    }
    for (int i = 0; i < 6; ++i) {
        m_b[i] = 0;
        m_dq[i] = 32;
    }
    m_td = 0;
}

int CG726State::StepSize() const
{
    if (m_ap >= 256) {
        return m_yu;
    }
    int y = m_yl >> 6;
    const int dif = m_yu - y;
    const int al = m_ap >> 2;
    if (dif > 0) {
        y += (dif * al) >> 6;
    } else if (dif < 0) {
        // The added 0x3F rounds towards zero: a dif of -1 with al 32 gives 0, not -1.
        y += (dif * al + 0x3F) >> 6;
    }
    return y;
}

int CG726State::PredictorZero() const
{
    int sezi = 0;
    for (int i = 0; i < 6; ++i) {
        sezi += FloatMultiply(m_b[i] >> 2, m_dq[i]);
    }
    return sezi;
}

int CG726State::PredictorPole() const
{
    return FloatMultiply(m_a[1] >> 2, m_sr[1]) + FloatMultiply(m_a[0] >> 2, m_sr[0]);
}

int16_t CG726State::DecodeCode(unsigned code, int bitsPerCode)
{
    const RateTables& t = TablesFor(bitsPerCode);
    code &= (1u << bitsPerCode) - 1;
    const int16_t sezi = static_cast<int16_t>(PredictorZero());
    const int16_t sez = static_cast<int16_t>(sezi >> 1);
    // The sums are in half units and are halved only after adding, which keeps the carry: 3 and 1
    // give 2, while halving each first would give 1.
    const int16_t sei = static_cast<int16_t>(sezi + PredictorPole());
    const int16_t se = static_cast<int16_t>(sei >> 1);
    const int y = StepSize();
    const int16_t dq = static_cast<int16_t>(Reconstruct((code & t.signBit) != 0, t.dqln[code], y));
    // dq is sign-magnitude, not two's complement, so a negative one is masked and subtracted.
    const int16_t sr = static_cast<int16_t>(dq < 0 ? se - (dq & 0x7FFF) : se + dq);
    const int16_t dqsez = static_cast<int16_t>(sr - se + sez);
    Update(bitsPerCode, y, t.wi[code], t.fi[code], dq, sr, dqsez);
    return static_cast<int16_t>(std::clamp(sr * 4, -32768, 32767));
}

void CG726State::Update(int bitsPerCode, int y, int wi, int fi, int dq, int sr, int dqsez)
{
    const int pk0 = dqsez < 0 ? 1 : 0;
    const int mag = dq & 0x7FFF;

    // Transition detector (TRANS).
    const int ylint = m_yl >> 15;
    const int ylfrac = (m_yl >> 10) & 0x1F;
    const int thr1 = (32 + ylfrac) << ylint;
    const int thr2 = ylint > 9 ? 31 << 10 : thr1;
    // One and a half times thr2, halved. After Reset ylint is 1 and ylfrac 2, so thr2 is 68 and
    // dqthr 51.
    const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
    const bool tr = m_td != 0 && mag > dqthr;

    // Quantiser scale factor adaptation.
    int yu = y + ((wi - y) >> 5);
    yu = yu < 544 ? 544 : (yu > 5120 ? 5120 : yu);
    m_yu = static_cast<int16_t>(yu);
    // A leaky sum that settles at 64 times m_yu, which is why StepSize shifts it down by 6.
    m_yl += m_yu + ((-m_yl) >> 6);

    int a2p = 0;
    if (tr) {
        m_a[0] = m_a[1] = 0;
        for (int16_t& b : m_b) {
            b = 0;
        }
    } else {
        const int pks1 = pk0 ^ m_pk[0];
        // UPA2
        a2p = m_a[1] - (m_a[1] >> 7);
        if (dqsez != 0) {
            const int fa1 = pks1 ? m_a[0] : -m_a[0];
            if (fa1 < -8191) {
                a2p -= 0x100;
            } else if (fa1 > 8191) {
                a2p += 0xFF;
            } else {
                // The fixed steps on either side continue this shift at its ends: -8192 >> 5 is
                // -0x100 and 8191 >> 5 is 0xFF.
                a2p += fa1 >> 5;
            }
            if (pk0 ^ m_pk[1]) {
                // The thresholds are the limits moved by the step of 0x80, so a2p saturates at
                // -12288 and 12288.
                a2p = a2p <= -12160 ? -12288 : (a2p >= 12416 ? 12288 : a2p - 0x80);
            } else {
                a2p = a2p <= -12416 ? -12288 : (a2p >= 12160 ? 12288 : a2p + 0x80);
            }
        }
        m_a[1] = static_cast<int16_t>(a2p);

        // UPA1 and LIMD
        int a1 = m_a[0] - (m_a[0] >> 8);
        if (dqsez != 0) {
            a1 += pks1 == 0 ? 192 : -192;
        }
        // The bound on the first coefficient depends on the new second one, so a2p must be final
        // here. An a2p of 12288 leaves a1 only -3072 to 3072.
        const int a1ul = 15360 - a2p;
        a1 = a1 < -a1ul ? -a1ul : (a1 > a1ul ? a1ul : a1);
        m_a[0] = static_cast<int16_t>(a1);

        // UPB: the 40 kbit/s rate leaks more slowly.
        const int leak = bitsPerCode == 5 ? 9 : 8;
        for (int i = 0; i < 6; ++i) {
            int b = m_b[i] - (m_b[i] >> leak);
            if (mag != 0) {
                // Only the signs are compared, so the differing formats of dq and m_dq do not
                // matter. This must run before the history shifts below, while m_dq[i] still holds
                // the earlier differences.
                b += (dq ^ m_dq[i]) >= 0 ? 128 : -128;
            }
            m_b[i] = static_cast<int16_t>(b);
        }
    }

    for (int i = 5; i > 0; --i) {
        m_dq[i] = m_dq[i - 1];
    }
    if (mag == 0) {
        // Zero keeps its sign and a mantissa of 32: the negative form is -992, or 32 - 0x400.
        m_dq[0] = static_cast<int16_t>(dq >= 0 ? 0x20 : 0xFC20 - 0x10000);
    } else {
        m_dq[0] = ToFloat(mag, dq < 0);
    }

    m_sr[1] = m_sr[0];
    if (sr == 0) {
        m_sr[0] = 0x20;
    } else if (sr > 0) {
        m_sr[0] = ToFloat(sr, false);
    } else if (sr > -32768) {
        m_sr[0] = ToFloat(-sr, true);
    } else {
        // ToFloat would turn this magnitude into 960 + 64 - 1024 = 0 and lose the sign, so the
        // negative zero form is stored.
        m_sr[0] = static_cast<int16_t>(0xFC20 - 0x10000);
    }

    m_pk[1] = m_pk[0];
    m_pk[0] = static_cast<int16_t>(pk0);

    // Tone detector: a strongly negative second pole coefficient marks modem data.
    if (tr) {
        m_td = 0;
    } else {
        m_td = a2p < -11776 ? 1 : 0;
    }

    // Adaptation speed control.
    m_dms = static_cast<int16_t>(m_dms + ((fi - m_dms) >> 5));
    // This average is kept at four times the scale of m_dms, hence the shift of m_dms in the
    // comparison below.
    m_dml = static_cast<int16_t>(m_dml + (((fi << 2) - m_dml) >> 7));
    if (tr) {
        // 256 makes StepSize use the fast scale factor alone from the next code on.
        m_ap = 256;
    } else if (y < 1536 || m_td == 1 || std::abs((m_dms << 2) - m_dml) >= (m_dml >> 3)) {
        // Climbs towards 0x200; starting from 0 it passes 256 after eleven codes.
        m_ap = static_cast<int16_t>(m_ap + ((0x200 - m_ap) >> 4));
    } else {
        m_ap = static_cast<int16_t>(m_ap + ((-m_ap) >> 4));
    }
}
