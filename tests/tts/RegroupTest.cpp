// Word block regrouping over hand-made blocks with given parts of speech.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tts/frontend/Rules.h"
#include "tts/text/Words.h"

using namespace tts;

namespace {

uint16_t tag(const char* t) {
    return static_cast<uint16_t>(static_cast<uint8_t>(t[0]) |
                                 (t[1] ? static_cast<uint8_t>(t[1]) << 8 : 0));
}

// A Chinese block of a UTF-8 literal whose characters all carry the given parts of speech.
CIKUAI block(const char* utf8, std::vector<const char*> pos) {
    CIKUAI k{};
    const WText& w = Gbk(utf8);
    k.nLen = static_cast<int16_t>(w.size());
    k.nType = 3;
    for (size_t i = 0; i < w.size(); ++i) {
        k.wc[i] = w[i];
        k.py[i] = -1;
        k.nCharCiXin[i] = tag(pos[std::min(i, pos.size() - 1)]);
    }
    return k;
}

std::vector<size_t> lengths(const CIKUAIARRAY& a) {
    std::vector<size_t> out;
    for (const CIKUAI& k : a) out.push_back(static_cast<size_t>(k.nLen));
    return out;
}

TEST(Regroup, SplitKuaiDetachesCharactersOfTheNeighbour) {
    CIKUAIARRAY a = {block("落实", {"v"}), block("好", {"a"})};
    SplitKuai(a);
    EXPECT_EQ(lengths(a), (std::vector<size_t>{3}));
    CIKUAIARRAY b = {block("学习", {"v"}), block("好", {"a"})};
    SplitKuai(b);
    EXPECT_EQ(lengths(b), (std::vector<size_t>{2, 1}));
    CIKUAIARRAY c = {block("我们", {"r"}), block("于是", {"p", "p"})};
    SplitKuai(c);
    EXPECT_EQ(lengths(c), (std::vector<size_t>{2, 1, 1}));
    CIKUAIARRAY d = {block("我们", {"r"}), block("于是", {"c"})};
    SplitKuai(d);
    EXPECT_EQ(lengths(d), (std::vector<size_t>{2, 2}));
    CIKUAIARRAY e = {block("我们", {"r"}), block("人之初", {"n", "u", "n"})};
    SplitKuai(e);
    EXPECT_EQ(lengths(e), (std::vector<size_t>{2, 1, 2}));
}

TEST(Regroup, CombineAttachesOneCharacterBlocks) {
    CIKUAIARRAY a = {block("很", {"d"}), block("喜欢", {"v"})};
    CombineCiKuai(a);
    EXPECT_EQ(lengths(a), (std::vector<size_t>{3}));
    // 一 at the sentence start joins what follows, not punctuation
    CIKUAIARRAY b = {block("一", {"m"}), block("个", {"q"}), block("人", {"n"})};
    CombineCiKuai(b);
    EXPECT_EQ(lengths(b), (std::vector<size_t>{2, 1}));
    CIKUAIARRAY c = {block("一", {"m"}), block("，", {"w"})};
    CombineCiKuai(c);
    EXPECT_EQ(lengths(c), (std::vector<size_t>{1, 1}));
    // 的 is left alone
    CIKUAIARRAY d = {block("我", {"r"}), block("的", {"u"}), block("书", {"n"})};
    CombineCiKuai(d);
    EXPECT_EQ(lengths(d), (std::vector<size_t>{1, 1, 1}));
    CIKUAIARRAY e = {block("这么", {"r"}), block("多", {"a"})};
    CombineCiKuai(e);
    EXPECT_EQ(lengths(e), (std::vector<size_t>{3}));
}

}  // namespace
