#include "tts/codec/G729Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tts {

namespace {

constexpr int M = kG729M;
constexpr int MP1 = M + 1;
constexpr int L_FRAME = kG729Frame;
constexpr int L_SUBFR = kG729Subframe;
constexpr int PIT_MIN = 20;
constexpr int PIT_MAX = kG729PitMax;
constexpr int L_INTERPOL = kG729Interpol;
constexpr int NC = 5;
constexpr int MA_NP = 4;
constexpr int16_t GAP1 = 10, GAP2 = 5, GAP3 = 321;
constexpr int16_t L_LIMIT = 40, M_LIMIT = 25681;
constexpr int16_t SHARPMAX = 13017, SHARPMIN = 3277;
constexpr int UP_SAMP = 3, L_INTER10 = 10;
constexpr int16_t GAMMA1_PST = 22938, GAMMA2_PST = 18022, MU = 26214;
constexpr int16_t AGC_FAC = 29491, AGC_FAC1 = 3277;
constexpr int16_t INV_GAMMAP = 21845, GAMMAP = 16384, GAMMAP_2 = 10923;
constexpr int L_H = 22;
constexpr int32_t MAX_32 = 0x7fffffff, MIN_32 = static_cast<int32_t>(0x80000000);

// Basic operators. The decoder state's overflow flag records saturation of the 32-bit adds,
// as the synthesis filter needs it.
thread_local bool* g_overflow = nullptr;
inline void setOverflow() {
    if (g_overflow) *g_overflow = true;
}

inline int16_t sat16(int32_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}
inline int16_t add(int16_t a, int16_t b) {
    return sat16(int32_t(a) + b);
}
inline int16_t sub(int16_t a, int16_t b) {
    return sat16(int32_t(a) - b);
}
inline int16_t negate(int16_t a) {
    return a == -32768 ? 32767 : static_cast<int16_t>(-a);
}
inline int16_t shr(int16_t v, int16_t b) {
    if (b < 0) return shl(v, static_cast<int16_t>(-b));
    if (b >= 15) return v < 0 ? -1 : 0;
    return static_cast<int16_t>(v >> b);
}
inline int16_t mult(int16_t a, int16_t b) {
    int32_t p = (int32_t(a) * b) >> 15;
    return sat16(p);
}
inline int32_t saturated(bool negative) {
    setOverflow();
    return negative ? MIN_32 : MAX_32;
}
// The 32-bit operators are on every sample's path: the processor's overflow flag decides
// saturation, and only a saturating operation leaves the straight line.
inline int32_t L_add(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_expect(__builtin_add_overflow(a, b, &r), 0)) return saturated(a < 0);
    return r;
}
inline int32_t L_sub(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_expect(__builtin_sub_overflow(a, b, &r), 0)) return saturated(a < 0);
    return r;
}
// Only -32768 * -32768 leaves the range, and saturates to the largest value.
inline int32_t L_mult(int16_t a, int16_t b) {
    int32_t r;
    if (__builtin_expect(__builtin_mul_overflow(int32_t(a) * 2, int32_t(b), &r), 0))
        return saturated(false);
    return r;
}
inline int32_t L_mac(int32_t acc, int16_t a, int16_t b) {
    return L_add(acc, L_mult(a, b));
}
inline int32_t L_msu(int32_t acc, int16_t a, int16_t b) {
    return L_sub(acc, L_mult(a, b));
}
// A left shift that loses no bit needs none of the saturation rule.
inline int32_t L_shl(int32_t v, int16_t b) {
    if (b > 0 && b < 31) {
        int32_t back = static_cast<int32_t>(static_cast<uint32_t>(v) << b) >> b;
        if (back == v) return static_cast<int32_t>(static_cast<uint32_t>(v) << b);
    }
    return jTTS_L_shl(v, b);
}
inline int32_t L_shr(int32_t v, int16_t b) {
    if (b < 0) return jTTS_L_shl(v, static_cast<int16_t>(-b));
    if (b >= 31) return v < 0 ? -1 : 0;
    return v >> b;
}
inline int32_t L_shr_r(int32_t v, int16_t b) {
    if (b > 31) return 0;
    int32_t r = L_shr(v, b);
    if (b > 0 && (v & (int32_t(1) << (b - 1)))) ++r;
    return r;
}
inline int16_t extract_h(int32_t v) {
    return static_cast<int16_t>(v >> 16);
}
inline int16_t extract_l(int32_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}
inline int16_t round16(int32_t v) {
    return extract_h(L_add(v, 0x8000));
}
inline int32_t L_deposit_h(int16_t v) {
    return int32_t(v) << 16;
}
inline int32_t L_deposit_l(int16_t v) {
    return v;
}
inline int16_t jTTS_norm_l(int32_t v) {
    if (v == 0) return 0;
    if (v == -1) return 31;
    int64_t x = v < 0 ? ~int64_t(v) : v;
    int16_t n = 0;
    while (x < 0x40000000) {
        x <<= 1;
        ++n;
    }
    return n;
}
inline int16_t jTTS_div_s(int16_t num, int16_t den) {
    if (num <= 0 || den <= 0 || num > den) return num == den && num > 0 ? 32767 : 0;
    if (num == den) return 32767;
    int32_t L_num = num, L_den = den;
    int16_t out = 0;
    for (int i = 0; i < 15; ++i) {
        out = static_cast<int16_t>(out << 1);
        L_num <<= 1;
        if (L_num >= L_den) {
            L_num -= L_den;
            out = static_cast<int16_t>(out + 1);
        }
    }
    return out;
}
inline void L_Extract(int32_t L, int16_t* hi, int16_t* lo) {
    *hi = extract_h(L);
    *lo = extract_l(L_msu(L_shr(L, 1), *hi, 16384));
}
inline int32_t L_Comp(int16_t hi, int16_t lo) {
    return L_mac(L_deposit_h(hi), lo, 1);
}
inline int32_t Mpy_32_16(int16_t hi, int16_t lo, int16_t n) {
    return L_mac(L_mult(hi, n), mult(lo, n), 1);
}
// Linear interpolation in a power, log or root table between entries i and i + 1 by the
// fraction a (Q15); the result holds the table's scale in its high half.
inline int32_t interpolate(const int16_t* table, int16_t i, int16_t a) {
    return L_msu(L_deposit_h(table[i]), sub(table[i], table[i + 1]), a);
}

void jTTS_Copy(const int16_t* x, int16_t* y, int n) {
    std::memmove(y, x, sizeof(int16_t) * n);
}
void jTTS_Set_zero(int16_t* x, int n) {
    std::memset(x, 0, sizeof(int16_t) * n);
}

void jtTTS_Log2_Codec(const G729_TABLES* t, int32_t L_x, int16_t* exponent, int16_t* fraction) {
    if (L_x <= 0) {
        *exponent = 0;
        *fraction = 0;
        return;
    }
    int16_t exp = jTTS_norm_l(L_x);
    L_x = L_shl(L_x, exp);
    *exponent = sub(30, exp);
    L_x = L_shr(L_x, 9);
    int16_t i = extract_h(L_x);
    L_x = L_shr(L_x, 1);
    int16_t a = static_cast<int16_t>(extract_l(L_x) & 0x7fff);
    i = sub(i, 32);
    *fraction = extract_h(interpolate(t->tablog, i, a));
}

int32_t jtTTS_Pow2(const G729_TABLES* t, int16_t exponent, int16_t fraction) {
    int32_t L_x = L_mult(fraction, 32);
    int16_t i = extract_h(L_x);
    L_x = L_shr(L_x, 1);
    int16_t a = static_cast<int16_t>(extract_l(L_x) & 0x7fff);
    return L_shr_r(interpolate(t->tabpow, i, a), sub(30, exponent));
}

int32_t Inv_sqrt(const G729_TABLES* t, int32_t L_x) {
    if (L_x <= 0) return 0x3fffffff;
    int16_t exp = jTTS_norm_l(L_x);
    L_x = L_shl(L_x, exp);
    exp = sub(30, exp);
    if ((exp & 1) == 0) L_x = L_shr(L_x, 1);
    exp = add(shr(exp, 1), 1);
    L_x = L_shr(L_x, 9);
    int16_t i = extract_h(L_x);
    L_x = L_shr(L_x, 1);
    int16_t a = static_cast<int16_t>(extract_l(L_x) & 0x7fff);
    i = sub(i, 16);
    return L_shr(interpolate(t->tabsqr, i, a), exp);
}

// ---- LSP decoding ------------------------------------------------------------------------

void jtTTS_Lsp_expand_1_2(int16_t* buf, int16_t gap) {
    for (int j = 1; j < M; ++j) {
        if (j == NC) continue;  // the two halves expand separately
        int16_t diff = sub(buf[j - 1], buf[j]);
        int16_t tmp = shr(add(diff, gap), 1);
        if (tmp > 0) {
            buf[j - 1] = sub(buf[j - 1], tmp);
            buf[j] = add(buf[j], tmp);
        }
    }
}

void jtTTS_Lsp_prev_compose(const int16_t* lsp_ele, int16_t* lsp, const int16_t fg[4][10],
                            int16_t freq_prev[4][10], const int16_t* fg_sum) {
    for (int j = 0; j < M; ++j) {
        int32_t L_acc = L_mult(lsp_ele[j], fg_sum[j]);
        for (int k = 0; k < MA_NP; ++k) L_acc = L_mac(L_acc, freq_prev[k][j], fg[k][j]);
        lsp[j] = extract_h(L_acc);
    }
}

void jtTTS_Lsp_prev_update(const int16_t* lsp_ele, int16_t freq_prev[4][10]) {
    for (int k = MA_NP - 1; k > 0; --k) jTTS_Copy(freq_prev[k - 1], freq_prev[k], M);
    jTTS_Copy(lsp_ele, freq_prev[0], M);
}

void jtTTS_Lsp_stability(int16_t* buf) {
    for (int j = 0; j < M - 1; ++j) {
        if (L_sub(buf[j + 1], buf[j]) < 0) std::swap(buf[j], buf[j + 1]);
    }
    if (buf[0] < L_LIMIT) buf[0] = L_LIMIT;
    for (int j = 0; j < M - 1; ++j) {
        if (L_sub(L_sub(buf[j + 1], buf[j]), GAP3) < 0) buf[j + 1] = add(buf[j], GAP3);
    }
    if (buf[M - 1] > M_LIMIT) buf[M - 1] = M_LIMIT;
}

void jtTTS_Lsp_get_quant(G729_HANDLEDATA* s, int code0, int code1, int code2, int mode,
                         int16_t* lspq) {
    const G729_TABLES* t = s->tables;
    int16_t buf[M];
    for (int j = 0; j < NC; ++j) buf[j] = add(t->lspcb1[code0][j], t->lspcb2[code1][j]);
    for (int j = NC; j < M; ++j) buf[j] = add(t->lspcb1[code0][j], t->lspcb2[code2][j]);
    jtTTS_Lsp_expand_1_2(buf, GAP1);
    jtTTS_Lsp_expand_1_2(buf, GAP2);
    jtTTS_Lsp_prev_compose(buf, lspq, t->fg[mode], s->freq_prev, t->fg_sum[mode]);
    jtTTS_Lsp_prev_update(buf, s->freq_prev);
    jtTTS_Lsp_stability(lspq);
}

void jtTTS_Lsp_iqua_cs(G729_HANDLEDATA* s, const int16_t* prm, int16_t* lsf_q) {
    int mode = (prm[0] >> 7) & 1;
    int code0 = prm[0] & 127;
    int code1 = (prm[1] >> 5) & 31;
    int code2 = prm[1] & 31;
    jtTTS_Lsp_get_quant(s, code0, code1, code2, mode, lsf_q);
    jTTS_Copy(lsf_q, s->prev_lsp, M);
    s->prev_ma = static_cast<int16_t>(mode);
}

void jtTTS_Lsf_lsp2(const G729_TABLES* t, const int16_t* lsf, int16_t* lsp) {
    for (int i = 0; i < M; ++i) {
        int16_t freq = mult(lsf[i], 20861);  // lsf / (2 pi) in Q15... as a quarter-turn index
        int16_t ind = shr(freq, 8);
        int16_t offset = static_cast<int16_t>(freq & 0xff);
        if (ind > 63) ind = 63;
        int32_t diff = int32_t(t->table2[ind + 1]) - t->table2[ind];
        lsp[i] = sat16(t->table2[ind] + ((diff * offset) >> 8));
    }
}

void D_lsp(G729_HANDLEDATA* s, const int16_t* prm, int16_t* lsp_q) {
    int16_t lsf_q[M];
    jtTTS_Lsp_iqua_cs(s, prm, lsf_q);
    jtTTS_Lsf_lsp2(s->tables, lsf_q, lsp_q);
}

void Get_lsp_pol(const int16_t* lsp, int32_t* f) {
    f[0] = L_mult(4096, 2048);
    f[1] = L_msu(0, lsp[0], 512);
    int32_t* fp = f + 2;
    const int16_t* lp = lsp + 2;
    for (int i = 2; i <= 5; ++i) {
        *fp = fp[-2];
        for (int j = 1; j < i; ++j, --fp) {
            int16_t hi, lo;
            L_Extract(fp[-1], &hi, &lo);
            int32_t t0 = Mpy_32_16(hi, lo, *lp);
            t0 = L_shl(t0, 1);
            *fp = L_add(*fp, fp[-2]);
            *fp = L_sub(*fp, t0);
        }
        *fp = L_msu(*fp, *lp, 512);
        fp += i;
        lp += 2;
    }
}

void jTTS_Lsp_Az(const int16_t* lsp, int16_t* a) {
    int32_t f1[6], f2[6];
    Get_lsp_pol(&lsp[0], f1);
    Get_lsp_pol(&lsp[1], f2);
    for (int i = 5; i > 0; --i) {
        f1[i] = L_add(f1[i], f1[i - 1]);
        f2[i] = L_sub(f2[i], f2[i - 1]);
    }
    a[0] = 4096;
    for (int i = 1, j = 10; i <= 5; ++i, --j) {
        a[i] = extract_l(L_shr_r(L_add(f1[i], f2[i]), 13));
        a[j] = extract_l(L_shr_r(L_sub(f1[i], f2[i]), 13));
    }
}

void jtTTS_Int_qlpc(const int16_t* lsp_old, const int16_t* lsp_new, int16_t* Az) {
    int16_t lsp[M];
    for (int i = 0; i < M; ++i) lsp[i] = add(shr(lsp_new[i], 1), shr(lsp_old[i], 1));
    jTTS_Lsp_Az(lsp, Az);
    jTTS_Lsp_Az(lsp_new, Az + MP1);
}

// ---- excitation --------------------------------------------------------------------------

void jtTTS_Dec_lag3(int16_t index, int16_t i_subfr, int16_t* T0, int16_t* T0_frac) {
    if (i_subfr == 0) {
        if (index < 197) {
            *T0 = add(mult(add(index, 2), 10923), 19);
            int16_t i = add(add(*T0, *T0), *T0);
            *T0_frac = add(sub(index, i), 58);
        } else {
            *T0 = sub(index, 112);
            *T0_frac = 0;
        }
    } else {
        int16_t T0_min = sub(*T0, 5);
        if (T0_min < PIT_MIN) T0_min = PIT_MIN;
        int16_t T0_max = add(T0_min, 9);
        if (T0_max > PIT_MAX) {
            T0_max = PIT_MAX;
            T0_min = sub(T0_max, 9);
        }
        int16_t i = sub(mult(add(index, 2), 10923), 1);
        *T0 = add(i, T0_min);
        i = add(add(i, i), i);
        *T0_frac = sub(sub(index, 2), i);
    }
}

// Sum of a[k] * b[k] for k < N without saturation (the callers know it cannot reach it): the
// widening multiply-add the vector unit does in one step for eight pairs.
template <int N>
inline int32_t plainDot(const int16_t* a, const int16_t* b) {
    int32_t s = 0;
    int k = 0;
#ifdef __SSE2__
    // (no pair of products reaches 2^31: the callers' bound keeps their sum below 2^30)
    __m128i lanes = _mm_setzero_si128();
    for (; k + 8 <= N; k += 8)
        lanes = _mm_add_epi32(
            lanes, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k))));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, 0x4E));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, 0xB1));
    s = _mm_cvtsi128_si32(lanes);
#endif
    for (; k < N; ++k) s += int32_t(a[k]) * b[k];
    return s;
}

void jtTTS_Pred_lt_3(const G729_TABLES* t, int16_t* exc, int16_t T0, int16_t frac, int L_subfr) {
    int16_t* x0 = &exc[-T0];
    frac = negate(frac);
    if (frac < 0) {
        frac = add(frac, UP_SAMP);
        --x0;
    }
    const int16_t* c1 = &t->inter_3l[frac];
    const int16_t* c2 = &t->inter_3l[UP_SAMP - frac];
    // A delay longer than the subframe reads only the past excitation; when the filter's size
    // times the largest value read cannot reach the 32-bit range, every output is a plain sum.
    bool plain = false;
    if (T0 > L_subfr + L_INTER10) {
        int64_t coef = 0;
        int32_t largest = 0;
        for (int i = 0, k = 0; i < L_INTER10; ++i, k += UP_SAMP)
            coef += std::abs(int32_t(c1[k])) + std::abs(int32_t(c2[k]));
        for (int i = -L_INTER10; i < L_subfr + L_INTER10; ++i)
            largest = std::max(largest, std::abs(int32_t(x0[i])));
        plain = 2 * coef * largest <= MAX_32;
    }
    // both halves of the interpolation as one filter over x1[-9] ... x2[9], in that order
    int16_t taps[2 * L_INTER10];
    for (int i = 0; i < L_INTER10; ++i) {
        taps[L_INTER10 - 1 - i] = c1[i * UP_SAMP];
        taps[L_INTER10 + i] = c2[i * UP_SAMP];
    }
    for (int j = 0; j < L_subfr; ++j) {
        int16_t* x1 = x0++;
        int16_t* x2 = x0;
        int32_t s = 0;
        if (plain) {
            s = 2 * plainDot<2 * L_INTER10>(taps, x1 - (L_INTER10 - 1));
        } else {
            for (int i = 0, k = 0; i < L_INTER10; ++i, k += UP_SAMP) {
                s = L_mac(s, x1[-i], c1[k]);
                s = L_mac(s, x2[i], c2[k]);
            }
        }
        exc[j] = round16(s);
    }
}

void jtTTS_Decod_ACELP(int16_t sign, int16_t index, int16_t* cod) {
    int16_t pos[4];
    int16_t i = index & 7;
    pos[0] = add(i, shl(i, 2));
    index = shr(index, 3);
    i = index & 7;
    pos[1] = add(add(i, shl(i, 2)), 1);
    index = shr(index, 3);
    i = index & 7;
    pos[2] = add(add(i, shl(i, 2)), 2);
    index = shr(index, 3);
    int16_t j = index & 1;
    index = shr(index, 1);
    i = index & 7;
    pos[3] = add(add(add(i, shl(i, 2)), 3), j);
    jTTS_Set_zero(cod, L_SUBFR);
    for (int k = 0; k < 4; ++k) {
        cod[pos[k]] = (sign & 1) ? 8191 : -8192;
        sign = shr(sign, 1);
    }
}

void jtTTS_Gain_predict(const G729_TABLES* t, const int16_t* past_qua_en, const int16_t* code,
                        int16_t* gcode0, int16_t* exp_gcode0) {
    int32_t L_tmp = 0;
    for (int i = 0; i < L_SUBFR; ++i) L_tmp = L_mac(L_tmp, code[i], code[i]);
    int16_t exp, frac;
    jtTTS_Log2_Codec(t, L_tmp, &exp, &frac);
    L_tmp = Mpy_32_16(exp, frac, -24660);
    L_tmp = L_mac(L_tmp, 32588, 32);
    L_tmp = L_shl(L_tmp, 10);
    // the prediction coefficients are Q14: sum the products at Q25 and bring them to Q24
    int32_t L_pred = 0;
    for (int i = 0; i < 4; ++i) L_pred = L_mac(L_pred, t->pred[i], past_qua_en[i]);
    L_tmp = L_add(L_tmp, L_shr(L_pred, 1));
    *gcode0 = extract_h(L_tmp);
    L_tmp = L_mult(*gcode0, 5439);
    L_tmp = L_shr(L_tmp, 8);
    L_Extract(L_tmp, &exp, &frac);
    *gcode0 = extract_l(jtTTS_Pow2(t, 14, frac));
    *exp_gcode0 = sub(14, exp);
}

void jtTTS_Gain_update(const G729_TABLES* t, int16_t* past_qua_en, int32_t L_gbk12) {
    for (int i = 3; i > 0; --i) past_qua_en[i] = past_qua_en[i - 1];
    int16_t exp, frac;
    jtTTS_Log2_Codec(t, L_gbk12, &exp, &frac);
    int32_t L_acc = L_Comp(sub(exp, 13), frac);
    int16_t tmp = extract_h(L_shl(L_acc, 13));
    past_qua_en[0] = mult(tmp, 24660);
}

void Dec_gain(G729_HANDLEDATA* s, int16_t index, const int16_t* code, int16_t* gain_pit,
              int16_t* gain_cod) {
    const G729_TABLES* t = s->tables;
    int index1 = t->imap1[(index >> 4) & 7];
    int index2 = t->imap2[index & 15];
    *gain_pit = add(t->gbk1[index1][0], t->gbk2[index2][0]);
    int16_t gcode0, exp_gcode0;
    jtTTS_Gain_predict(t, s->past_qua_en, code, &gcode0, &exp_gcode0);
    int16_t tmp = add(t->gbk1[index1][1], t->gbk2[index2][1]);  // Q12
    int32_t L_gbk12 = L_shr(L_mult(tmp, 1), 0);                 // Q13
    int32_t L_acc = L_mult(tmp, gcode0);
    L_acc = L_shl(L_acc, add(negate(exp_gcode0), -12 - 1 + 1 + 16));
    *gain_cod = extract_h(L_acc);
    jtTTS_Gain_update(t, s->past_qua_en, L_gbk12);
}

// The sum of the sizes of a filter's coefficients; a filter whose sum is below 2^15 cannot
// saturate on 16-bit samples (each step's partial sum stays within 2 * 32768 * sum < 2^31), so
// its samples are plain sums, and only the others take every step by the saturation rule.
int32_t coefficientSize(const int16_t* a) {
    int32_t size = 0;
    for (int j = 0; j <= M; ++j) size += a[j] < 0 ? -int32_t(a[j]) : a[j];
    return size;
}
constexpr int32_t kPlainSumLimit = 32767;

void jtTTS_Syn_filt(const int16_t* a, const int16_t* x, int16_t* y, int lg, int16_t* mem,
                    int update) {
    int16_t tmp[100];
    int16_t* yy = tmp;
    for (int i = 0; i < M; ++i) *yy++ = mem[i];
    if (coefficientSize(a) <= kPlainSumLimit) {
        int16_t reversed[M];  // a[M] ... a[1], in the order of yy[-M] ... yy[-1]
        for (int j = 1; j <= M; ++j) reversed[M - j] = a[j];
        for (int i = 0; i < lg; ++i) {
            int32_t s = int32_t(x[i]) * a[0] - plainDot<M>(reversed, yy - M);
            *yy++ = round16(L_shl(2 * s, 3));
        }
    } else {
        for (int i = 0; i < lg; ++i) {
            int32_t s = L_mult(x[i], a[0]);
            for (int j = 1; j <= M; ++j) s = L_msu(s, a[j], yy[-j]);
            s = L_shl(s, 3);
            *yy++ = round16(s);
        }
    }
    for (int i = 0; i < lg; ++i) y[i] = tmp[i + M];
    if (update)
        for (int i = 0; i < M; ++i) mem[i] = y[lg - M + i];
}

void jtTTS_Residu(const int16_t* a, const int16_t* x, int16_t* y, int lg) {
    const bool plain = coefficientSize(a) <= kPlainSumLimit;
    int16_t reversed[M];  // a[M] ... a[1], in the order of x[i - M] ... x[i - 1]
    for (int j = 1; j <= M; ++j) reversed[M - j] = a[j];
    for (int i = 0; i < lg; ++i) {
        int32_t s;
        if (plain) {
            s = 2 * (int32_t(x[i]) * a[0] + plainDot<M>(reversed, x + i - M));
        } else {
            s = L_mult(x[i], a[0]);
            for (int j = 1; j <= M; ++j) s = L_mac(s, a[j], x[i - j]);
        }
        s = L_shl(s, 3);
        y[i] = round16(s);
    }
}

void jtTTS_Weight_Az(const int16_t* a, int16_t gamma, int16_t* ap) {
    ap[0] = a[0];
    int16_t fac = gamma;
    for (int i = 1; i < M; ++i) {
        ap[i] = round16(L_mult(a[i], fac));
        fac = round16(L_mult(fac, gamma));
    }
    ap[M] = round16(L_mult(a[M], fac));
}

// Decodes one frame into s->synth_buf + M; Az gets both subframes' filters, T0 the first
// subframe's integer pitch delay.
void jtTTS_Decod_ld8k(G729_HANDLEDATA* s, const int16_t* prm, int16_t* Az, int16_t* T0_first) {
    int16_t* exc = s->old_exc + PIT_MAX + L_INTERPOL;
    int16_t* synth = s->synth_buf + M;
    int16_t lsp_new[M];
    D_lsp(s, prm, lsp_new);
    jtTTS_Int_qlpc(s->lsp_old, lsp_new, Az);
    jTTS_Copy(lsp_new, s->lsp_old, M);
    const int16_t* p = prm + 2;
    int16_t* az = Az;
    int16_t T0 = s->old_T0, T0_frac = 0;
    for (int i_subfr = 0; i_subfr < L_FRAME; i_subfr += L_SUBFR) {
        int16_t index = *p++;
        if (i_subfr == 0) {
            int16_t bad_pitch = *p++;
            if (bad_pitch == 0) {
                jtTTS_Dec_lag3(index, static_cast<int16_t>(i_subfr), &T0, &T0_frac);
                s->old_T0 = T0;
            } else {  // parity error: the previous delay is used again
                T0 = s->old_T0;
                T0_frac = 0;
                s->old_T0 = add(s->old_T0, 1);
                if (s->old_T0 > PIT_MAX) s->old_T0 = PIT_MAX;
            }
            *T0_first = T0;
        } else {
            jtTTS_Dec_lag3(index, static_cast<int16_t>(i_subfr), &T0, &T0_frac);
            s->old_T0 = T0;
        }
        jtTTS_Pred_lt_3(s->tables, &exc[i_subfr], T0, T0_frac, L_SUBFR);
        int16_t code[L_SUBFR];
        jtTTS_Decod_ACELP(p[1], p[0], code);
        p += 2;
        int16_t j = shl(s->sharp, 1);
        for (int i = T0; i < L_SUBFR; ++i) code[i] = add(code[i], mult(code[i - T0], j));
        index = *p++;
        Dec_gain(s, index, code, &s->gain_pitch, &s->gain_code);
        s->sharp = s->gain_pitch;
        if (s->sharp > SHARPMAX) s->sharp = SHARPMAX;
        if (s->sharp < SHARPMIN) s->sharp = SHARPMIN;
        for (int i = 0; i < L_SUBFR; ++i) {
            int32_t L_temp = L_mult(exc[i + i_subfr], s->gain_pitch);
            L_temp = L_mac(L_temp, code[i], s->gain_code);
            L_temp = L_shl(L_temp, 1);
            exc[i + i_subfr] = round16(L_temp);
        }
        s->overflow = false;
        jtTTS_Syn_filt(az, &exc[i_subfr], &synth[i_subfr], L_SUBFR, s->mem_syn, 0);
        if (s->overflow) {
            for (int i = 0; i < PIT_MAX + L_INTERPOL + L_FRAME; ++i)
                s->old_exc[i] = shr(s->old_exc[i], 2);
            jtTTS_Syn_filt(az, &exc[i_subfr], &synth[i_subfr], L_SUBFR, s->mem_syn, 1);
        } else {
            jTTS_Copy(&synth[i_subfr + L_SUBFR - M], s->mem_syn, M);
        }
        az += MP1;
    }
    jTTS_Copy(&s->old_exc[L_FRAME], &s->old_exc[0], PIT_MAX + L_INTERPOL);
}

// ---- post filter -------------------------------------------------------------------------

int16_t pit_pst_filt(const int16_t* signal, const int16_t* scal_sig, int16_t t0_min, int16_t t0_max,
                     int16_t* signal_pst) {
    int32_t cor_max = MIN_32;
    int16_t t0 = t0_min;
    // samples no larger than 5181 cannot saturate a correlation of a subframe (40 * 2 * 5181^2
    // < 2^31): those are plain sums
    int32_t largest = 0;
    for (int j = -t0_max; j < L_SUBFR; ++j)
        largest = std::max(largest, scal_sig[j] < 0 ? -int32_t(scal_sig[j]) : scal_sig[j]);
    const bool plain = largest <= 5181;
    for (int16_t i = t0_min; i <= t0_max; ++i) {
        int32_t L_temp = 0;
        if (plain) {
            for (int j = 0; j < L_SUBFR; ++j) L_temp += int32_t(scal_sig[j]) * scal_sig[j - i];
            L_temp *= 2;
        } else {
            for (int j = 0; j < L_SUBFR; ++j) L_temp = L_mac(L_temp, scal_sig[j], scal_sig[j - i]);
        }
        if (L_sub(L_temp, cor_max) >= 0) {
            cor_max = L_temp;
            t0 = i;
        }
    }
    int32_t ener = 1, ener0 = 1;
    for (int i = 0; i < L_SUBFR; ++i) ener = L_mac(ener, scal_sig[i - t0], scal_sig[i - t0]);
    for (int i = 0; i < L_SUBFR; ++i) ener0 = L_mac(ener0, scal_sig[i], scal_sig[i]);
    if (cor_max < 0) cor_max = 0;
    int32_t temp = cor_max;
    if (ener > temp) temp = ener;
    if (ener0 > temp) temp = ener0;
    int16_t j = jTTS_norm_l(temp);
    int16_t cmax = round16(L_shl(cor_max, j));
    int16_t en = round16(L_shl(ener, j));
    int16_t en0 = round16(L_shl(ener0, j));
    int32_t L_temp = L_mult(cmax, cmax);
    L_temp = L_sub(L_temp, L_shr(L_mult(en, en0), 1));
    if (L_temp < 0) {
        for (int i = 0; i < L_SUBFR; ++i) signal_pst[i] = signal[i];
        return 0;
    }
    int16_t g0, gain;
    if (cmax > en) {
        g0 = INV_GAMMAP;
        gain = GAMMAP_2;
    } else {
        cmax = shr(mult(cmax, GAMMAP), 1);
        en = shr(en, 1);
        int16_t i = add(cmax, en);
        if (i > 0) {
            gain = jTTS_div_s(cmax, i);
            g0 = sub(32767, gain);
        } else {
            g0 = 32767;
            gain = 0;
        }
    }
    for (int i = 0; i < L_SUBFR; ++i)
        signal_pst[i] = add(mult(g0, signal[i]), mult(gain, signal[i - t0]));
    return t0;
}

void preemphasis(G729_HANDLEDATA* s, int16_t* signal, int16_t g) {
    int16_t* p1 = signal + L_SUBFR - 1;
    int16_t temp = *p1;
    for (int i = 0; i <= L_SUBFR - 2; ++i, --p1) *p1 = sub(*p1, mult(g, *(p1 - 1)));
    *p1 = sub(*p1, mult(g, s->mem_pre));
    s->mem_pre = temp;
}

void agc(G729_HANDLEDATA* s, const int16_t* sig_in, int16_t* sig_out) {
    int16_t temp = shr(sig_out[0], 2);
    int32_t sum = L_mult(temp, temp);
    for (int i = 1; i < L_SUBFR; ++i) {
        temp = shr(sig_out[i], 2);
        sum = L_mac(sum, temp, temp);
    }
    if (sum == 0) {
        s->past_gain = 0;
        return;
    }
    int16_t exp = sub(jTTS_norm_l(sum), 1);
    int16_t gain_out = round16(L_shl(sum, exp));
    temp = shr(sig_in[0], 2);
    sum = L_mult(temp, temp);
    for (int i = 1; i < L_SUBFR; ++i) {
        temp = shr(sig_in[i], 2);
        sum = L_mac(sum, temp, temp);
    }
    int16_t g0;
    if (sum == 0) {
        g0 = 0;
    } else {
        int16_t i = jTTS_norm_l(sum);
        int16_t gain_in = round16(L_shl(sum, i));
        exp = sub(exp, i);
        int32_t q = L_deposit_l(jTTS_div_s(gain_out, gain_in));
        q = L_shl(q, 7);
        q = L_shr(q, exp);
        q = Inv_sqrt(s->tables, q);
        i = round16(L_shl(q, 9));
        g0 = mult(i, AGC_FAC1);
    }
    int16_t gain = s->past_gain;
    for (int i = 0; i < L_SUBFR; ++i) {
        gain = mult(gain, AGC_FAC);
        gain = add(gain, g0);
        sig_out[i] = extract_h(L_shl(L_mult(sig_out[i], gain), 3));
    }
    s->past_gain = gain;
}

// Post-filters one subframe of s->synth_buf (at offset) into out; returns its voicing.
int16_t jtTTS_Post(G729_HANDLEDATA* s, int16_t t0, int offset, const int16_t* Az, int16_t* out) {
    int16_t* syn = s->synth_buf + M + offset;
    int16_t* res2 = s->res2_buf + PIT_MAX;
    int16_t* scal_res2 = s->scal_res2_buf + PIT_MAX;
    int16_t t0_min = sub(t0, 3);
    int16_t t0_max = add(t0_min, 6);
    if (t0_max > PIT_MAX) {
        t0_max = PIT_MAX;
        t0_min = sub(t0_max, 6);
    }
    int16_t Ap3[MP1], Ap4[MP1];
    jtTTS_Weight_Az(Az, GAMMA2_PST, Ap3);
    jtTTS_Weight_Az(Az, GAMMA1_PST, Ap4);
    jtTTS_Residu(Ap3, syn, res2, L_SUBFR);
    for (int j = 0; j < L_SUBFR; ++j) scal_res2[j] = shr(res2[j], 2);
    int16_t res2_pst[L_SUBFR];
    int16_t voiced = pit_pst_filt(res2, scal_res2, t0_min, t0_max, res2_pst);
    int16_t h[L_H];
    jTTS_Copy(Ap3, h, MP1);
    jTTS_Set_zero(&h[MP1], L_H - MP1);
    jtTTS_Syn_filt(Ap4, h, h, L_H, &h[MP1], 0);
    int32_t L_tmp = L_mult(h[0], h[0]);
    for (int i = 1; i < L_H; ++i) L_tmp = L_mac(L_tmp, h[i], h[i]);
    int16_t temp1 = extract_h(L_tmp);
    L_tmp = L_mult(h[0], h[1]);
    for (int i = 1; i < L_H - 1; ++i) L_tmp = L_mac(L_tmp, h[i], h[i + 1]);
    int16_t temp2 = extract_h(L_tmp);
    if (temp2 <= 0) {
        temp2 = 0;
    } else {
        temp2 = mult(temp2, MU);
        temp2 = jTTS_div_s(temp2, temp1);
    }
    preemphasis(s, res2_pst, temp2);
    jtTTS_Syn_filt(Ap4, res2_pst, out, L_SUBFR, s->mem_syn_pst, 1);
    agc(s, syn, out);
    jTTS_Copy(&res2[L_SUBFR - PIT_MAX], &res2[-PIT_MAX], PIT_MAX);
    jTTS_Copy(&scal_res2[L_SUBFR - PIT_MAX], &scal_res2[-PIT_MAX], PIT_MAX);
    return voiced;
}

// 100 Hz high-pass with up-scaling by two.
void jTTS_Post_Process(G729_HANDLEDATA* s, int16_t* signal, int lg) {
    static const int16_t b100[3] = {7699, -15398, 7699};
    static const int16_t a100[3] = {8192, 15836, -7667};
    for (int i = 0; i < lg; ++i) {
        int16_t x2 = s->x1;
        s->x1 = s->x0;
        s->x0 = signal[i];
        int32_t L_tmp = Mpy_32_16(s->y1_hi, s->y1_lo, a100[1]);
        L_tmp = L_add(L_tmp, Mpy_32_16(s->y2_hi, s->y2_lo, a100[2]));
        L_tmp = L_mac(L_tmp, s->x0, b100[0]);
        L_tmp = L_mac(L_tmp, s->x1, b100[1]);
        L_tmp = L_mac(L_tmp, x2, b100[2]);
        L_tmp = L_shl(L_tmp, 2);
        signal[i] = round16(L_shl(L_tmp, 1));
        s->y2_hi = s->y1_hi;
        s->y2_lo = s->y1_lo;
        L_Extract(L_tmp, &s->y1_hi, &s->y1_lo);
    }
}

void decodeFrame(G729_HANDLEDATA* s) {
    g_overflow = &s->overflow;
    int16_t prm[11];
    jtTTS_bits2prm_ld8k(s->coded, prm);
    prm[3] = jtTTS_Check_Parity_Pitch(prm[2], prm[3]);
    int16_t Az[2 * MP1];
    int16_t T0_first = 0;
    jtTTS_Decod_ld8k(s, prm, Az, &T0_first);
    int16_t voicing = 0;
    for (int i = 0; i < L_FRAME; i += L_SUBFR) {
        int16_t v = jtTTS_Post(s, T0_first, i, Az + (i / L_SUBFR) * MP1, s->frame + i);
        if (v != 0) voicing = v;
    }
    s->voicing = voicing != 0 ? voicing : s->voicing;
    jTTS_Copy(&s->synth_buf[L_FRAME], &s->synth_buf[0], M);
    jTTS_Copy(s->mem_syn, s->synth_mem, M);
    jTTS_Post_Process(s, s->frame, L_FRAME);
    // the engine doubles the decoded speech once more
    for (int i = 0; i < L_FRAME; ++i) s->frame[i] = sat16(int32_t(s->frame[i]) * 2);
    g_overflow = nullptr;
}

}  // namespace

// Left shifts saturate by looking at two bits of the operand only.
int16_t shl(int16_t var, int16_t b) {
    if (b <= 0) return shr(var, static_cast<int16_t>(-b));
    if (b > 16) b = 16;
    int32_t v = var;
    bool hi = (v >> (16 - b)) & 1, lo = (v >> (15 - b)) & 1;
    if (lo && !hi) return 32767;
    if (hi && !lo) return -32768;
    return static_cast<int16_t>(static_cast<uint32_t>(v) << b);
}

int32_t jTTS_L_shl(int32_t var, int16_t b) {
    if (b <= 0) return L_shr(var, static_cast<int16_t>(-b));
    if (b > 32) b = 32;
    int64_t v = var;
    bool hi = (v >> (32 - b)) & 1, lo = (v >> (31 - b)) & 1;
    if (lo && !hi) {
        setOverflow();
        return MAX_32;
    }
    if (hi && !lo) {
        setOverflow();
        return MIN_32;
    }
    return static_cast<int32_t>(static_cast<uint64_t>(v) << b);
}

bool jtTTS_LoadG729Tables(G729_TABLES* t, const uint8_t* bytes, uint32_t size) {
    using S = pkg::CodecTableSizes;
    if (size != static_cast<uint32_t>(S::kTotal) * 2) return false;
    const uint8_t* p = bytes;
    auto take = [&](int16_t* dst, int n) {
        for (int i = 0; i < n; ++i, p += 2) dst[i] = static_cast<int16_t>(pkg::rd16(p));
    };
    take(&t->lspcb1[0][0], S::kLsp1);
    take(&t->lspcb2[0][0], S::kLsp2);
    take(&t->fg[0][0][0], S::kMaPred);
    take(&t->fg_sum[0][0], S::kMaPredSum);
    take(&t->fg_sum_inv[0][0], S::kMaPredSumInv);
    take(t->freq_prev_reset, S::kLsfReset);
    take(&t->gbk1[0][0], S::kGainA);
    take(&t->gbk2[0][0], S::kGainB);
    take(t->imap1, S::kMapA);
    take(t->imap2, S::kMapB);
    take(t->inter_3l, S::kInterp);
    take(t->pred, S::kGainPred);
    for (int i = 0; i < 8; ++i)
        if (t->imap1[i] < 0 || t->imap1[i] > 7) return false;
    for (int i = 0; i < 16; ++i)
        if (t->imap2[i] < 0 || t->imap2[i] > 15) return false;
    auto clamp16 = [](double v) {
        return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    };
    for (int i = 0; i <= 64; ++i) t->table2[i] = clamp16(32768.0 * std::cos(i * M_PI / 64));
    for (int i = 0; i <= 32; ++i) t->tabpow[i] = clamp16(16384.0 * std::pow(2.0, i / 32.0));
    for (int i = 0; i <= 32; ++i) t->tablog[i] = clamp16(32768.0 * std::log2(1.0 + i / 32.0));
    for (int i = 0; i <= 48; ++i) t->tabsqr[i] = clamp16(16384.0 / std::sqrt((16 + i) / 64.0));
    return true;
}

void jtTTS_bits2prm_ld8k(const uint8_t* frame, int16_t prm[11]) {
    static const int widths[11] = {8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7};
    int bit = 0;
    auto next = [&]() {
        int word = bit / 16, inWord = 15 - bit % 16;
        uint16_t w = pkg::rd16(frame + 2 * word);
        ++bit;
        return (w >> inWord) & 1;
    };
    for (int i = 0; i < 11; ++i) {
        int v = 0;
        for (int k = 0; k < widths[i]; ++k) v = (v << 1) | next();
        prm[i] = static_cast<int16_t>(v);
    }
}

int16_t jtTTS_Check_Parity_Pitch(int16_t pitch_index, int16_t parity) {
    int16_t temp = shr(pitch_index, 1);
    int16_t sum = 1;
    for (int i = 0; i <= 5; ++i) {
        temp = shr(temp, 1);
        sum = add(sum, static_cast<int16_t>(temp & 1));
    }
    sum = add(sum, parity);
    return static_cast<int16_t>(sum & 1);
}

int jTTSInitDecoder(G729_HANDLEDATA* s, const G729_TABLES* tables, const uint8_t* coded,
                    int32_t length, void* /*record*/) {
    std::memset(s, 0, sizeof *s);
    s->tables = tables;
    static const int16_t lspInit[M] = {30000, 26000, 21000,  15000,  8000,
                                       0,     -8000, -15000, -21000, -26000};
    jTTS_Copy(lspInit, s->lsp_old, M);
    for (int k = 0; k < MA_NP; ++k) jTTS_Copy(tables->freq_prev_reset, s->freq_prev[k], M);
    jTTS_Copy(tables->freq_prev_reset, s->prev_lsp, M);
    for (int k = 0; k < 4; ++k) s->past_qua_en[k] = -14336;
    s->seed = 21845;
    s->sharp = SHARPMIN;
    s->old_T0 = 60;
    s->past_gain = 4096;
    s->voicing = 60;
    s->coded = coded;
    s->remaining = length;
    return 0;
}

void jTTSInitDecoderMoreData(G729_HANDLEDATA* s, const uint8_t* coded, int32_t length) {
    s->coded = coded;
    s->remaining = length;
}

int jTTSGetDecoderData(G729_HANDLEDATA* s, int16_t* output, int32_t roomBytes, int32_t* written) {
    int32_t room = roomBytes / 2, out = 0;
    auto deliver = [&]() {
        int take = std::min<int32_t>(s->buffered, room - out);
        std::memcpy(output + out, s->frame + (L_FRAME - s->buffered), sizeof(int16_t) * take);
        out += take;
        s->buffered = static_cast<int16_t>(s->buffered - take);
    };
    if (s->buffered > 0) deliver();
    while (s->buffered == 0 && s->remaining >= 10 && out < room) {
        decodeFrame(s);
        s->coded += 10;
        s->remaining -= 10;
        s->buffered = L_FRAME;
        deliver();
    }
    *written = out * 2;
    return (s->remaining < 10 && s->buffered == 0) ? 1 : 0;
}

}  // namespace tts
