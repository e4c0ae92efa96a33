#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "tests/tts/TtsTestSupport.h"

using namespace tts;

namespace {

constexpr uint16_t tag2(char a, char b = 0) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8));
}

CI word(int start, int len, int16_t cixin, float prob = 5.f) {
    CI w{};
    w.fProb = prob;
    w.nStart = static_cast<int16_t>(start);
    w.nLen = static_cast<int16_t>(len);
    w.nType = 3;
    w.nCiXin = static_cast<uint16_t>(cixin);
    std::fill(std::begin(w.py), std::end(w.py), static_cast<int16_t>(-1));
    return w;
}

TEST(Tagger, TransitionsOfTheModel) {
    EXPECT_FLOAT_EQ(ejTTS_GetPossibility(tag2('n'), tag2('v')), 0.150149f);
    EXPECT_FLOAT_EQ(ejTTS_GetPossibility(tag2('m'), tag2('q')), 0.472296f);
    EXPECT_FLOAT_EQ(ejTTS_GetPossibility(tag2('x', 'x'), tag2('v')), 1.0e-10f);
}

TEST(Tagger, DictionaryWordsTakeTheirTagAndReadingsAndNamesPreferNr) {
    ASSERT_TRUE(ttstest::havePackage()) << "speech package not built: " << ttstest::packagePath();
    ttstest::Engine e;
    ASSERT_EQ(e.init, 0);
    const uint16_t text[] = {0xB0C7, 0xBDB7, 'a', 'b',
                             0};  // 前方, then letters no dictionary knows
    CIARRAY words = {word(0, 2, 0), word(2, 1, -29812), word(3, 1, 0)};
    DoTag(e.engine(), text, words);
    EXPECT_EQ(words[0].nCiXin, tag2('f'));
    EXPECT_NE(words[0].py[0], -1);
    EXPECT_NE(words[0].py[1], -1);
    EXPECT_EQ(words[1].nCiXin, tag2('n', 'r'));
    EXPECT_EQ(words[2].nCiXin, 0);  // unknown: no tag, reading left open
    EXPECT_EQ(words[2].py[0], -1);
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A rule library whose default block holds one merge rule over two one-character blocks.
std::vector<uint8_t> ruleLibrary(uint8_t action) {
    std::vector<uint8_t> b;
    put16(b, 0);
    for (int i = 0; i < 41; ++i) put16(b, 0);
    const uint32_t block = 2 + 82 + 164;
    for (int i = 0; i < 41; ++i) put32(b, block);
    const uint32_t rules = block + 40;
    put32(b, rules);  // kind 0: one rule
    put32(b, 1);
    for (int k = 1; k < 5; ++k) {
        put32(b, rules);
        put32(b, 0);
    }
    b.push_back(action);
    b.push_back(2);  // two blocks
    b.push_back(0);
    b.push_back(0);
    put32(b, 90000);
    for (int j = 0; j < 2; ++j) {
        std::vector<uint8_t> cond(12, 0);
        cond[1] = 1;  // one character
        b.insert(b.end(), cond.begin(), cond.end());
    }
    return b;
}

CIKUAIARRAY oneCharBlocks(int n) {
    CIKUAIARRAY blocks(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        blocks[i].nLen = 1;
        blocks[i].nType = 3;
        blocks[i].nCiXin = tag2('n');
        blocks[i].wc[0] = static_cast<uint16_t>(0xB0B0 + i);
        blocks[i].nCharIndex[0] = static_cast<uint16_t>(i);
    }
    return blocks;
}

struct RuleEngine {
    TTSENGINE engine{};
    GENERICLIB generic{};
    std::string path;
    FILE* f = nullptr;
    explicit RuleEngine(const std::vector<uint8_t>& lib) {
        path =
            (std::filesystem::temp_directory_path() / ("tts-prule-" + std::to_string(::getpid())))
                .string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(lib.data()), static_cast<long>(lib.size()));
        f = std::fopen(path.c_str(), "rb");
        LoadPRuleLib(&generic.prule, f, 0);
        engine.generic = &generic;
    }
    ~RuleEngine() {
        std::fclose(f);
        std::remove(path.c_str());
    }
};

TEST(ProsodyRules, AMatchedMergeRuleJoinsBlocks) {
    RuleEngine re(ruleLibrary(0));
    auto blocks = oneCharBlocks(3);
    ProsodyRuleDetect(&re.engine, blocks);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].nLen, 2);
    EXPECT_EQ(blocks[0].wc[1], 0xB0B1);
    EXPECT_EQ(blocks[0].nCharIndex[1], 1);
    EXPECT_EQ(blocks[1].nLen, 1);
}

TEST(ProsodyRules, AJoinRuleMarksInsteadOfMerging) {
    RuleEngine re(ruleLibrary(2));
    auto blocks = oneCharBlocks(3);
    ProsodyRuleDetect(&re.engine, blocks);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(blocks[0].wKuaiFlag & 0x0002 || blocks[1].wKuaiFlag & 0x0002);
}

TEST(ProsodyRules, DigitStringsAndOtherKindsStayOutOfRules) {
    RuleEngine re(ruleLibrary(0));
    auto blocks = oneCharBlocks(3);
    blocks[0].wKuaiFlag = 0x00C0;
    blocks[1].wKuaiFlag = 0x00C0;
    blocks[2].nType = 2;
    ProsodyRuleDetect(&re.engine, blocks);
    EXPECT_EQ(blocks.size(), 3u);
}

}  // namespace
