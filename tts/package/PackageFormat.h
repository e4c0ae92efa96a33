#pragma once

#include <cstdint>

// Layout constants of the Chinese resource package, shared by the engine's loaders and by the
// package builder. Every number in a package is little-endian.
namespace tts::pkg {

constexpr int kHeaderSize = 184;
constexpr int kSlotCount = 22;
constexpr int kSlotGendict = 0;
constexpr int kSlotSymbol = 2;
constexpr int kSlotPRule = 5;
constexpr int kSlotSJIS = 10;
constexpr int kSlotGBK = 11;
constexpr int kSlotBig5 = 12;
constexpr int kSlotUnicode = 13;
constexpr int kSlotVoice = 15;
constexpr int kSlotUnits = 17;
// The codec tables of the voice's coded units travel with the voice (our own slot).
constexpr int kSlotCodecTables = 21;
// Our own slots: the voice's duration and pitch planning model and the tagger's transition
// matrix (50 x 50 f32, row = previous tag).
constexpr int kSlotPlanModel = 19;
constexpr int kSlotTagTransitions = 20;
constexpr int kTagTransitionBytes = 50 * 50 * 4;
constexpr int kPitchRows = 720;

constexpr int kGBKTableBytes = 28714;
constexpr int kBig5TableBytes = 27062;
constexpr int kSJISTableBytes = 22680;
constexpr int kDictBucketCount = 6768;
constexpr int kDictMinSize = 27072;
constexpr int kSymbolCount = 208;
constexpr int kSymbolPool = 1248;
constexpr int kUnicodeDirectFirst = 0x4E00;
constexpr int kUnicodeDirectLast = 0x9FA5;

constexpr uint32_t kUnitVersion = 0x01000000;
constexpr int kUnitHeaderLength = 48;  // 32-byte block and 16-byte block
constexpr int kUnitCodeCount = 4300;   // syllables and letters
constexpr int kUnitRecordSize = 20;
constexpr int kVoiceDataOffset = 64;  // coded audio starts after the two 32-byte blocks

// Codec table file: int16 arrays in this order and with these element counts.
struct CodecTableSizes {
    static constexpr int kLsp1 = 128 * 10;        // first-stage LSP codebook, Q13
    static constexpr int kLsp2 = 32 * 10;         // second-stage LSP codebook, Q13
    static constexpr int kMaPred = 2 * 4 * 10;    // MA predictor, Q15
    static constexpr int kMaPredSum = 2 * 10;     // 1 - sum of predictor, Q15
    static constexpr int kMaPredSumInv = 2 * 10;  // its inverse, Q12
    static constexpr int kLsfReset = 10;          // LSF reset vector, Q13
    static constexpr int kGainA = 8 * 2;          // gain codebook A: pitch gain Q14, code gain Q12
    static constexpr int kGainB = 16 * 2;         // gain codebook B: pitch gain Q14, code gain Q12
    static constexpr int kMapA = 8;               // transmitted index to codebook A row
    static constexpr int kMapB = 16;              // transmitted index to codebook B row
    static constexpr int kInterp = 31;            // 1/3 resolution interpolation filter, Q15
    static constexpr int kGainPred = 4;           // energy prediction coefficients, Q14
    static constexpr int kTotal = kLsp1 + kLsp2 + kMaPred + kMaPredSum + kMaPredSumInv + kLsfReset +
                                  kGainA + kGainB + kMapA + kMapB + kInterp + kGainPred;
};

inline uint16_t rd16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t rd32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace tts::pkg
