#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/tts/TtsTestSupport.h"

using namespace tts;

namespace {

// The codec tables and one recorded unit of the built package.
struct Voice {
    std::vector<uint8_t> pkg;
    G729_TABLES tables{};
    bool ok = false;
    Voice() {
        std::ifstream in(ttstest::packagePath(), std::ios::binary);
        pkg.assign(std::istreambuf_iterator<char>(in), {});
        if (pkg.size() < tts::pkg::kHeaderSize) return;
        uint32_t size;
        const uint8_t* t = slot(tts::pkg::kSlotCodecTables, &size);
        ok = jtTTS_LoadG729Tables(&tables, t, size);
    }
    const uint8_t* slot(int k, uint32_t* size) const {
        *size = tts::pkg::rd32(&pkg[12 + 8 * k]);
        return &pkg[tts::pkg::rd32(&pkg[8 + 8 * k])];
    }
    // coded bytes of the first unit of a syllable code
    std::vector<uint8_t> unit(int code) const {
        uint32_t size;
        const uint8_t* units = slot(tts::pkg::kSlotUnits, &size);
        const uint8_t* index = units + tts::pkg::kUnitHeaderLength + 4;
        uint32_t first = tts::pkg::rd32(index + 4 * code);
        const uint8_t* rec = index + 4 * (tts::pkg::kUnitCodeCount + 1) + 20 * first;
        const uint8_t* voice = slot(tts::pkg::kSlotVoice, &size) + tts::pkg::kVoiceDataOffset;
        const uint8_t* coded = voice + tts::pkg::rd32(rec + 4);
        return std::vector<uint8_t>(coded, coded + tts::pkg::rd16(rec + 2));
    }
};

const Voice& voice() {
    static Voice v;
    return v;
}

std::vector<int16_t> decodeAll(const std::vector<uint8_t>& coded, int roomBytes) {
    static G729_HANDLEDATA s;
    jTTSInitDecoder(&s, &voice().tables, coded.data(), static_cast<int32_t>(coded.size()), nullptr);
    std::vector<int16_t> out, buf(roomBytes / 2 + 1);
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t written = 0;
        int done = jTTSGetDecoderData(&s, buf.data(), roomBytes, &written);
        out.insert(out.end(), buf.begin(), buf.begin() + written / 2);
        if (done) break;
    }
    return out;
}

// Packs the 11 parameters into a frame in the engine's bit order.
std::vector<uint8_t> packFrame(const int16_t prm[11]) {
    static const int widths[11] = {8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7};
    uint16_t words[5] = {};
    int bit = 0;
    for (int i = 0; i < 11; ++i)
        for (int k = widths[i] - 1; k >= 0; --k, ++bit)
            if ((prm[i] >> k) & 1) words[bit / 16] |= static_cast<uint16_t>(1u << (15 - bit % 16));
    std::vector<uint8_t> f(10);
    for (int w = 0; w < 5; ++w) {
        f[2 * w] = static_cast<uint8_t>(words[w] & 0xFF);
        f[2 * w + 1] = static_cast<uint8_t>(words[w] >> 8);
    }
    return f;
}

class Decoder : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(voice().ok) << "speech package not built: " << ttstest::packagePath();
    }
};

TEST_F(Decoder, TenCodedBytesGiveEightySamples) {
    auto unit = voice().unit(1995);
    std::vector<uint8_t> frame(unit.begin(), unit.begin() + 10);
    EXPECT_EQ(decodeAll(frame, 4096).size(), 80u);
    EXPECT_EQ(decodeAll(unit, 4096).size(), unit.size() / 10 * 80);
}

TEST_F(Decoder, ASmallRoomTakesPartOfAFrameAndTheRestComesFirstNextTime) {
    auto unit = voice().unit(1995);
    std::vector<uint8_t> two(unit.begin(), unit.begin() + 20);
    G729_HANDLEDATA s;
    jTTSInitDecoder(&s, &voice().tables, two.data(), 20, nullptr);
    int16_t buf[200];
    int32_t written = 0;
    EXPECT_EQ(jTTSGetDecoderData(&s, buf, 100, &written), 0);
    EXPECT_EQ(written, 100);
    EXPECT_EQ(s.buffered, 30);
    EXPECT_EQ(jTTSGetDecoderData(&s, buf, 60, &written), 0);  // only the buffered tail
    EXPECT_EQ(written, 60);
    EXPECT_EQ(jTTSGetDecoderData(&s, buf, 400, &written), 1);  // the second frame, then done
    EXPECT_EQ(written, 160);
    // the pieces equal one uninterrupted decode
    auto whole = decodeAll(two, 4096);
    auto pieces = decodeAll(two, 100);
    EXPECT_EQ(whole, pieces);
}

TEST_F(Decoder, DecodingAUnitTwiceGivesIdenticalSamples) {
    auto unit = voice().unit(1998);
    auto a = decodeAll(unit, 4096);
    auto b = decodeAll(unit, 4096);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    int peak = 0;
    for (int16_t v : a) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 1000);  // speech, not silence
}

TEST_F(Decoder, AParityErrorReusesThePreviousPitchDelay) {
    auto unit = voice().unit(1995);
    ASSERT_GE(unit.size(), 200u);
    // the frame after a voiced stretch, so that the previous delay is a real one
    std::vector<uint8_t> first(unit.begin(), unit.begin() + 190);
    std::vector<uint8_t> last(unit.begin() + 190, unit.begin() + 200);
    G729_HANDLEDATA s;
    jTTSInitDecoder(&s, &voice().tables, first.data(), 190, nullptr);
    std::vector<int16_t> sink(4096);
    int32_t w;
    while (!jTTSGetDecoderData(&s, sink.data(), 8192, &w)) {
    }
    const int16_t previous = s.old_T0;
    int16_t prm[11];
    jtTTS_bits2prm_ld8k(last.data(), prm);
    // broken parity versus the same frame carrying the previous delay (fraction 0) with good parity
    int16_t broken[11], explicitDelay[11];
    std::memcpy(broken, prm, sizeof prm);
    broken[3] = static_cast<int16_t>(prm[3] ^ 1);
    if (jtTTS_Check_Parity_Pitch(prm[2], prm[3]) != 0) broken[3] = prm[3];
    std::memcpy(explicitDelay, prm, sizeof prm);
    explicitDelay[2] = previous <= 85 ? static_cast<int16_t>(3 * previous - 58)
                                      : static_cast<int16_t>(previous + 112);
    explicitDelay[3] = 0;
    if (jtTTS_Check_Parity_Pitch(explicitDelay[2], 0) != 0) explicitDelay[3] = 1;
    auto decodeAfter = [&](const int16_t* p) {
        G729_HANDLEDATA st = s;
        auto frame = packFrame(p);
        jTTSInitDecoderMoreData(&st, frame.data(), 10);
        std::vector<int16_t> out(80);
        int32_t written;
        jTTSGetDecoderData(&st, out.data(), 160, &written);
        return std::make_pair(out, st.old_T0);
    };
    auto [withError, delayAfterError] = decodeAfter(broken);
    auto [withDelay, delayAfterGood] = decodeAfter(explicitDelay);
    EXPECT_EQ(withError, withDelay);
    (void)delayAfterError;
    (void)delayAfterGood;
}

TEST(DecoderOperators, LeftShiftsSaturateFromTwoBitsOnly) {
    struct Case {
        int16_t v, b, out;
    };
    const Case cases[] = {
        {0x0001, 1, 0x0002},
        {0x4000, 1, 32767},                         // bit 14 set, bit 15 clear
        {static_cast<int16_t>(0x8000), 1, -32768},  // bit 15 set, bit 14 clear
        {0x2000, 2, 32767},
        {0x1000, 2, 0x4000},
        {static_cast<int16_t>(0xC000), 1, static_cast<int16_t>(0x8000)},  // both set: shifted
        {0x6000, 2, -32768},  // bits 13 and 14 both set: truncated, not saturated
        {-1, 4, -16},
    };
    for (const Case& c : cases) EXPECT_EQ(shl(c.v, c.b), c.out) << c.v << "<<" << c.b;
    EXPECT_EQ(jTTS_L_shl(0x40000000, 1), 0x7fffffff);
    EXPECT_EQ(jTTS_L_shl(static_cast<int32_t>(0x80000000), 1), static_cast<int32_t>(0x80000000));
    EXPECT_EQ(jTTS_L_shl(3, 4), 48);
}

TEST(DecoderTables, AreRefusedWhenTheirSizeIsWrong) {
    static G729_TABLES t;
    std::vector<uint8_t> bytes(tts::pkg::CodecTableSizes::kTotal * 2 - 2);
    EXPECT_FALSE(jtTTS_LoadG729Tables(&t, bytes.data(), static_cast<uint32_t>(bytes.size())));
}

}  // namespace
