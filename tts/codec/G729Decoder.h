#pragma once

#include <cstdint>

#include "tts/package/PackageFormat.h"

namespace tts {

// The voice's units are CS-ACELP (8 kbit/s) coded speech: 10-byte frames of 80 samples.
// The codebook tables come from the voice package (its codec table file), the rest of the
// decoder's constants are its own.
struct G729_TABLES {
    int16_t lspcb1[128][10];
    int16_t lspcb2[32][10];
    int16_t fg[2][4][10];
    int16_t fg_sum[2][10];
    int16_t fg_sum_inv[2][10];
    int16_t freq_prev_reset[10];
    int16_t gbk1[8][2];  // pitch gain Q14, code gain Q12
    int16_t gbk2[16][2];
    int16_t imap1[8];
    int16_t imap2[16];
    int16_t inter_3l[31];
    int16_t pred[4];  // Q14
    // derived at load time from their defining formulas
    int16_t table2[65];  // cos(i*pi/64), Q15
    int16_t tabpow[33];  // 2^(i/32), Q14
    int16_t tablog[33];  // log2(1+i/32), Q15
    int16_t tabsqr[49];  // 1/sqrt((16+i)/64), Q14
};

// Fills the tables from the codec table file (pkg::CodecTableSizes::kTotal int16 values,
// little-endian). Returns false when the size is wrong.
bool jtTTS_LoadG729Tables(G729_TABLES* t, const uint8_t* bytes, uint32_t size);

constexpr int kG729M = 10;
constexpr int kG729Frame = 80;
constexpr int kG729Subframe = 40;
constexpr int kG729PitMax = 143;
constexpr int kG729Interpol = 11;

struct G729_HANDLEDATA {
    const G729_TABLES* tables;
    // decoder
    int16_t old_exc[kG729Frame + kG729PitMax + kG729Interpol];
    int16_t mem_syn[kG729M];
    int16_t lsp_old[kG729M];
    int16_t freq_prev[4][kG729M];
    int16_t prev_lsp[kG729M];
    int16_t prev_ma;
    int16_t past_qua_en[4];
    int16_t sharp;
    int16_t old_T0;
    int16_t gain_code;
    int16_t gain_pitch;
    int16_t seed;
    int16_t synth_buf[kG729Frame + kG729M];
    // post filter
    int16_t res2_buf[kG729PitMax + kG729Subframe];
    int16_t scal_res2_buf[kG729PitMax + kG729Subframe];
    int16_t mem_syn_pst[kG729M];
    int16_t mem_pre;
    int16_t past_gain;
    // post-processing
    int16_t y2_hi, y2_lo, y1_hi, y1_lo, x0, x1;
    // the engine's fields
    const uint8_t* coded;
    int32_t remaining;
    int16_t buffered;  // samples of the last frame not yet delivered
    int16_t frame[kG729Frame];
    int16_t voicing;
    int16_t synth_mem[kG729M];
    bool overflow;
};

int jTTSInitDecoder(G729_HANDLEDATA* state, const G729_TABLES* tables, const uint8_t* coded,
                    int32_t length, void* record);
void jTTSInitDecoderMoreData(G729_HANDLEDATA* state, const uint8_t* coded, int32_t length);
// Returns 1 once every coded byte is decoded and every sample delivered, else 0.
int jTTSGetDecoderData(G729_HANDLEDATA* state, int16_t* output, int32_t roomBytes,
                       int32_t* written);

// Exposed for tests: the parity of the first pitch delay (0 when it matches).
int16_t jtTTS_Check_Parity_Pitch(int16_t pitch_index, int16_t parity);
void jtTTS_bits2prm_ld8k(const uint8_t* frame, int16_t prm[11]);
// The saturation rule of the decoder's left shifts.
int16_t shl(int16_t var, int16_t b);
int32_t jTTS_L_shl(int32_t var, int16_t b);

}  // namespace tts
