// The voice as a listener meets it, on the built package: words read with their own readings,
// syllables of a word joined without gaps, durations that follow the phrase, and the tagger's
// and rule library's data in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/tts/TtsTestSupport.h"
#include "tts/frontend/Rules.h"

using namespace tts;

namespace {

constexpr uint16_t tag2(char a, char b = 0) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8));
}

// The built package is a product of the build: its absence is a failure.
class Voice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ttstest::havePackage()) << ttstest::packagePath();
        ASSERT_EQ(e.init, 0);
        ASSERT_EQ(jTTSSetParam(e.handle, PARAM_CODEPAGE, 65001), 0);
    }
    std::vector<uint16_t> codes(const std::string& utf8) {
        std::vector<uint16_t> v;
        const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
        int32_t pos = 0, end = static_cast<int32_t>(utf8.size());
        while (pos < end) v.push_back(GetNextChar(e.engine(), 65001, p, &pos, end));
        return v;
    }
    // The sentence's unit list as the back end leaves it for the waveform stage.
    std::vector<SYLINFO> units(const std::string& utf8) {
        std::vector<uint16_t> s = {kSentenceBegin};
        for (uint16_t c : codes(utf8)) s.push_back(c);
        s.push_back(kSentenceEnd);
        s.push_back(0);
        TTSSTRUCTARRAY records;
        TAGINFO tags[1] = {};
        AnalysisText(e.engine(), 0, s.data(), tags, &records, e.cfg(), e.cfg());
        std::vector<SYLINFO> list(records.size() + 8);
        int count = 0;
        EXPECT_EQ(SelSyllable(e.engine(), 0, records.data(), -1, list.data(), &count), 0);
        list.resize(static_cast<size_t>(count));
        return list;
    }
    ttstest::Engine e;
};

// Every row of a table of words and their readings (a word, a tab, the toned reading) read
// through the front end: how many rows, how many read as `same` says, and the misses.
struct TableRead {
    int rows = 0, right = 0;
    std::string misses;
};
template <typename Same>
TableRead readTable(JTTS_HANDLE handle, const std::string& table, Same same) {
    TableRead out;
    std::ifstream in(std::string(ZUVO_SOURCE_DIR) + "/tests/tts/" + table);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << line;
        if (tab == std::string::npos) continue;
        const std::string dump = jtDumpAnalysis(handle, line.substr(0, tab));
        if (same(ttstest::syllablesOf(line.substr(tab + 1)), ttstest::syllablesOf(dump)))
            ++out.right;
        else
            out.misses += "\n  " + line + " | " + dump;
        ++out.rows;
    }
    return out;
}

TEST_F(Voice, WordsWithPolyphonicCharactersTakeTheirOwnReadings) {
    std::ifstream in(std::string(ZUVO_SOURCE_DIR) + "/tests/tts/readings.txt");
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        std::string word = line.substr(0, tab);
        EXPECT_EQ(ttstest::syllablesOf(jtDumpAnalysis(e.handle, word)),
                  ttstest::syllablesOf(line.substr(tab + 1)))
            << word;
        ++rows;
    }
    EXPECT_GE(rows, 150);
}

// Everyday polyphones in words, place names and surnames (姓曾, 查先生): the share read right
// is a measure of the dictionary and the rules together, held at 98%.
TEST_F(Voice, EverydayPolyphonesAreReadRight) {
    const TableRead read = readTable(e.handle, "polyphones.txt", std::equal_to<>());
    ASSERT_GE(read.rows, 200);
    EXPECT_GE(read.right * 100, read.rows * 98)
        << read.right << " of " << read.rows << " right; misses:" << read.misses;
}

// Real street, district, county, island, mountain and landmark names from all over the country
// (兴隆路 xing1, 长兴岛 chang2, 西藏路 zang4, 济宁 ji3, 会稽山 kuai4): guidance speaks them, so
// their share read right is held at 98% like the everyday words'.
TEST_F(Voice, RealPlaceNamesAreReadRight) {
    const TableRead read = readTable(e.handle, "placenames.txt", ttstest::sameReading);
    ASSERT_GE(read.rows, 200);
    EXPECT_GE(read.right * 100, read.rows * 98)
        << read.right << " of " << read.rows << " right; misses:" << read.misses;
}

// Names the package does not know, which the segmenter cuts into characters: a character that
// starts one before a place suffix reads as in place names, and the same characters before a
// verb or in a sentence keep their readings there.
TEST_F(Voice, CharactersBeforeAPlaceSuffixReadAsInPlaceNames) {
    const struct {
        const char *text, *reading;
    } cases[] = {
        {"兴中路", "xing1 zhong1 lu4"},        {"华中路", "hua2 zhong1 lu4"},
        {"兴福镇", "xing1 fu2 zhen4"},         {"长庆村", "chang2 qing4 cun1"},
        {"长在路边", "zhang3 zai4 lu4 bian1"}, {"我们都到村里", "wo3 men5 dou1 dao4 cun1 li3"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(ttstest::syllablesOf(jtDumpAnalysis(e.handle, k.text)),
                  ttstest::syllablesOf(k.reading))
            << k.text << " reads " << jtDumpAnalysis(e.handle, k.text);
}

// A verb said twice around 一 is one prosodic word whether the dictionary knows the whole
// (想一想, 看一看) or the segmenter cuts it (走一走); the 一 of a number stays a number.
TEST_F(Voice, AVerbSaidTwiceAroundYiIsOneProsodicWord) {
    const struct {
        const char *text, *words;
    } cases[] = {
        {"想一想再说", "想一想 再说"}, {"看一看再说", "看一看 再说"}, {"试一试再说", "试一试 再说"},
        {"走一走再说", "走一走 再说"}, {"尝一尝味道", "尝一尝 味道"}, {"三一三国道", "三一三 国道"},
    };
    for (const auto& k : cases) {
        // the dump's first line: syllables with their readings, a space between prosodic words
        std::string dump = jtDumpAnalysis(e.handle, k.text);
        dump = dump.substr(0, dump.find('\n'));
        std::string words;
        for (char c : dump)
            if (!std::isalnum(static_cast<unsigned char>(c))) words += c;
        EXPECT_EQ(words, k.words) << k.text << " reads " << dump;
    }
}

TEST_F(Voice, GivenNamesReadWithTheirNameReadings) {
    // 张少兴 tagged as a person's name: the surname from the dictionary, 少 shao4 and 兴 xing1
    std::vector<uint16_t> text = codes("张少兴");
    CI name{};
    name.nLen = 3;
    name.nType = 3;
    name.nCiXin = tag2('n', 'r');
    std::fill(std::begin(name.py), std::end(name.py), int16_t(-1));
    CIARRAY words = {name};
    std::vector<uint16_t> py(text.size(), 0xFFFF);
    GetSpellCode(e.engine(), text, words, py);
    EXPECT_EQ(py[0] & 0x3FFF, WhichPinYin("zhang1"));
    EXPECT_EQ(py[1] & 0x3FFF, WhichPinYin("shao4"));
    EXPECT_EQ(py[2] & 0x3FFF, WhichPinYin("xing1"));
}

// Where each record's sound lies in the output of a unit list played at the voice's own
// format: units give their spoken length less the overlap with the unit that follows them
// without a pause, and the pauses what the waveform stage wrote.
struct Span {
    size_t from, to;
    bool pause;
};
bool isUnit(const SYLINFO& r) {
    return r.code < 4300 && r.dataOffset != 0xFFFFFFFFu && r.dataLength > 0;
}
// Whether unit i runs on into the next one: no pause was written after it.
bool joinsNext(const std::vector<SYLINFO>& before, const std::vector<SYLINFO>& after, size_t i) {
    return i + 1 < before.size() && after[i].dataOffset != 0xFFFFFFFFu &&
           before[i + 1].code < 4200 && isUnit(before[i + 1]);
}
std::vector<Span> timeline(const std::vector<SYLINFO>& before, const std::vector<SYLINFO>& after) {
    std::vector<Span> out;
    size_t at = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const SYLINFO& r = before[i];
        size_t n = 0;
        bool pause = false;
        if (isUnit(r)) {
            // a syllable is spoken at its planned length, and one that runs on into the next
            // of its word carries the join's overlap on top
            const bool joins = joinsNext(before, after, i);
            const bool inWord = r.wordPos == 0 || r.wordPos == 1;
            if (r.f0[0] > 0 && r.shapeMs > 0)
                n = static_cast<size_t>(r.shapeMs) * 8 + (joins && inWord ? kJoinOverlap : 0);
            else
                n = r.dataLength / 10 * 80;
            if (joins) n -= kJoinOverlap;
        } else if (r.code < 4300 && r.dataOffset == 0xFFFFFFFFu) {
            n = r.dataLength / 2;
            pause = true;
        } else if (r.code == 0xFFFF || (r.code >= 4300 && r.code <= 4399)) {
            n = r.pause * 8 / 2;
            pause = true;
        }
        out.push_back({at, at + n, pause});
        at += n;
        // a unit that ends its phrase was followed by its pause
        if (!pause && after[i].dataOffset == 0xFFFFFFFFu) {
            out.push_back({at, at + after[i].dataLength / 2, true});
            at += after[i].dataLength / 2;
        }
    }
    return out;
}

// Runs of exact zeros longer than `min` samples, as (first sample, length).
std::vector<std::pair<size_t, size_t>> zeroRuns(const std::vector<int16_t>& s, size_t min) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < s.size();) {
        if (s[i] != 0) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && s[j] == 0) ++j;
        if (j - i > min) runs.push_back({i, j - i});
        i = j;
    }
    return runs;
}

TEST_F(Voice, SyllablesOfAPhraseJoinWithoutSilenceAndPausesFollowThePhrases) {
    e.cfg().waveFormat = 0;  // 16-bit samples at the voice's rate, 8000 Hz
    const std::vector<SYLINFO> list = units("前方路口右转，然后重新规划路线");
    std::vector<SYLINFO> played = list;
    ttstest::Player player(e, played.data(), static_cast<int>(played.size()));
    ASSERT_TRUE(player.run());
    std::vector<int16_t> s = ttstest::samples16(player.out);
    std::vector<Span> spans = timeline(list, played);
    ASSERT_FALSE(spans.empty());
    ASSERT_EQ(spans.back().to, s.size()) << "the timeline accounts for every sample";
    // each record's span in the list order, skipping the pauses after phrase ends
    std::vector<Span> ofRecord;
    for (size_t i = 0, k = 0; i < list.size(); ++i, ++k) {
        ofRecord.push_back(spans[k]);
        if (!spans[k].pause && played[i].dataOffset == 0xFFFFFFFFu) ++k;
    }
    int joins = 0;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        if (list[i].code >= 4200 || !joinsNext(list, played, i)) continue;
        // from the middle of one syllable to the middle of the next one of its phrase: no run
        // of more than 2 ms of digital silence
        size_t from = (ofRecord[i].from + ofRecord[i].to) / 2;
        size_t to = (ofRecord[i + 1].from + ofRecord[i + 1].to) / 2;
        std::vector<int16_t> join(s.begin() + static_cast<long>(from),
                                  s.begin() + static_cast<long>(to));
        for (auto [runAt, len] : zeroRuns(join, 16))
            ADD_FAILURE() << "join after syllable " << i << " (" << ofRecord[i].from << ".."
                          << ofRecord[i].to << ", next " << ofRecord[i + 1].from << ".."
                          << ofRecord[i + 1].to << "): " << len << " zeros at " << from + runAt;
        ++joins;
    }
    EXPECT_EQ(joins, 12);  // 前方路口右转 | 然后重新规划路线: each syllable into the next
    // the long silences are the pauses of the phrase ends, nothing else
    std::vector<Span> pauses;
    for (const Span& sp : spans)
        if (sp.pause && sp.to > sp.from) pauses.push_back(sp);
    EXPECT_EQ(pauses.size(), 2u);  // after 右转 and at the sentence's end
    for (auto [at, len] : zeroRuns(s, 160)) {
        bool inPause = false;
        for (const Span& p : pauses) inPause |= at + len > p.from && at < p.to;
        EXPECT_TRUE(inPause) << "silence of " << len << " samples at " << at;
    }
}

// As a listener gets it from the prompt layer (44.1 kHz, with the domain prompts): no sound
// stops on a step into digital silence, which is heard as a click.
TEST_F(Voice, TheSpokenPromptNeverStepsIntoSilence) {
    namespace fs = std::filesystem;
    fs::path caches = fs::path(::testing::TempDir()) / "voice-caches";
    TTSAudioSetLocations(fs::path(ttstest::packagePath()).parent_path().string(), caches.string());
    std::string path = TTSAudioFileForText("前方路口右转，然后重新规划路线。");
    ASSERT_FALSE(path.empty());
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    TTSAudioEnd();
    TTSCloseAudioFile();
    ASSERT_GT(wav.size(), 44u + 88200u);
    std::vector<int16_t> s = ttstest::samples16(wav, 44);
    int steps = 0;
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (std::abs(s[i]) > 300 && s[i + 1] == 0 && s[i + 2] == 0 && s[i + 3] == 0) ++steps;
    EXPECT_EQ(steps, 0);
}

// A sentence of guidance phrases from the prompt layer (44.1 kHz): digital silence of more
// than 2 ms only where a phrase ends, and never more than three such holes in all.
TEST_F(Voice, AGuidanceSentenceHoldsDigitalSilenceOnlyAtItsPhraseEnds) {
    namespace fs = std::filesystem;
    fs::path caches = fs::path(::testing::TempDir()) / "voice-caches";
    TTSAudioSetLocations(fs::path(ttstest::packagePath()).parent_path().string(), caches.string());
    std::string path = TTSAudioFileForText("前方300米右转进入滨江北路，然后沿当前道路行驶2公里。");
    ASSERT_FALSE(path.empty());
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    TTSAudioEnd();
    TTSCloseAudioFile();
    ASSERT_GT(wav.size(), 44u + 88200u);
    std::vector<int16_t> s = ttstest::samples16(wav, 44);
    // Between the first syllable's sound and the last one's: the faint floor before speech
    // begins is not a hole between syllables.
    const auto loud = [](int16_t v) { return std::abs(static_cast<int>(v)) > 300; };
    const auto first = std::find_if(s.begin(), s.end(), loud);
    const auto last = std::find_if(s.rbegin(), s.rend(), loud).base();
    ASSERT_LT(first, last);
    s.assign(first, last);
    const auto runs = zeroRuns(s, 88);  // 2 ms at 44.1 kHz
    std::string where;
    for (auto [at, len] : runs) where += " " + std::to_string(len) + "@" + std::to_string(at);
    EXPECT_LE(runs.size(), 3u) << where;
}

TEST_F(Voice, PhraseFinalSyllablesAreLongerThanWordMedialOnes) {
    // 路 inside 十字路口 and at the end of the sentence
    e.cfg().waveFormat = 0;
    std::vector<SYLINFO> list = units("十字路口右转走大路");
    const int lu4 = WhichPinYin("lu4");
    const SYLINFO *medial = nullptr, *last = nullptr;
    for (const SYLINFO& r : list) {
        if (r.code != lu4) continue;
        if (r.wordPos == 1) medial = &r;
        if (r.phrasePos == 2 && r.wordPos >= 2) last = &r;
    }
    ASSERT_NE(medial, nullptr);
    ASSERT_NE(last, nullptr);
    // planned durations
    EXPECT_GT(last->finalDur, medial->finalDur * 5 / 4);
    EXPECT_GT(last->initialDur + last->finalDur, medial->initialDur + medial->finalDur);
    // the recordings chosen for them
    EXPECT_GT(last->dataLength, medial->dataLength * 5 / 4);
    // the same as the plan dump prints it
    const std::string plan = jtDumpPlan(e.handle, "十字路口右转走大路");
    static const std::regex line(
        "路lu4 word (\\d) phrase (\\d) planned (\\d+)\\+(\\d+) ms \\d+-\\d+ Hz unit (\\d+) ms");
    int medialMs = 0, lastMs = 0, medialUnit = 0, lastUnit = 0;
    for (std::sregex_iterator it(plan.begin(), plan.end(), line), end; it != end; ++it) {
        int total = std::stoi((*it)[3]) + std::stoi((*it)[4]), unit = std::stoi((*it)[5]);
        if ((*it)[1] == "1") medialMs = total, medialUnit = unit;
        if ((*it)[1] == "2" && (*it)[2] == "2") lastMs = total, lastUnit = unit;
    }
    ASSERT_GT(medialMs, 0) << plan;
    // every syllable has its own recording and durations, the tone-changed 转 zhuan2 too
    EXPECT_NE(plan.find("转zhuan2"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("planned 0+0"), std::string::npos) << plan;
    EXPECT_GT(lastMs, medialMs * 5 / 4) << plan;
    EXPECT_GT(lastUnit, medialUnit * 5 / 4) << plan;
}

TEST_F(Voice, TaggerUsesTheFullTransitionMatrix) {
    const TTSENGINE* eng = e.engine();
    const std::vector<std::pair<std::pair<uint16_t, uint16_t>, float>> documented = {
        {{tag2('n'), tag2('v')}, 0.150149f}, {{tag2('v'), tag2('n')}, 0.18327f},
        {{tag2('a'), tag2('n')}, 0.283372f}, {{tag2('m'), tag2('q')}, 0.472296f},
        {{tag2('r'), tag2('v')}, 0.225254f}, {{tag2('p'), tag2('n')}, 0.265657f}};
    for (const auto& [pair, p] : documented)
        EXPECT_FLOAT_EQ(ejTTS_GetPossibility(eng, pair.first, pair.second), p);
    EXPECT_FLOAT_EQ(ejTTS_GetPossibility(eng, tag2('x', 'x'), tag2('v')), 1.0e-10f);
    // every row is a distribution, and the rows tell the tags apart
    ASSERT_EQ(eng->generic->tagTransitions.size(), 2500u);
    for (int row = 0; row < 50; ++row) {
        double sum = 0;
        for (int col = 0; col < 50; ++col) sum += eng->generic->tagTransitions[row * 50 + col];
        EXPECT_NEAR(sum, 1.0, 1e-3) << row;
    }
    // a numeral is followed by a measure word far more often than by a particle 的
    EXPECT_GT(ejTTS_GetPossibility(eng, tag2('m'), tag2('q')),
              10 * ejTTS_GetPossibility(eng, tag2('m'), tag2('u', 'j')));
    // a preposition takes a noun or a pronoun rather than a measure word
    EXPECT_GT(ejTTS_GetPossibility(eng, tag2('p'), tag2('r')),
              ejTTS_GetPossibility(eng, tag2('p'), tag2('q')));
}

TEST_F(Voice, VerbalNounsSelectTheirOwnRuleBlock) {
    const PRULELIB& lib = e.engine()->generic->prule;
    int block = 0;
    for (int k = 26; k <= 40; ++k)
        if (lib.keys[k] == 22 * 14) block = k;
    ASSERT_NE(block, 0) << "no block keyed 308";
    // the block's first merge rule of kind 0 and its conditions
    uint8_t pairs[40];
    ASSERT_TRUE(jtReadAt(lib.file, lib.offset + lib.blocks[block], pairs, sizeof pairs));
    uint32_t at = pkg::rd32(pairs), count = pkg::rd32(pairs + 4);
    ASSERT_GT(count, 0u);
    uint8_t head[8];
    int n = 0;
    std::vector<uint8_t> cond;
    for (uint32_t r = 0; r < count; ++r) {
        ASSERT_TRUE(jtReadAt(lib.file, lib.offset + at, head, 8));
        n = head[1];
        cond.resize(static_cast<size_t>(n) * 12);
        ASSERT_TRUE(jtReadAt(lib.file, lib.offset + at + 8, cond.data(),
                             static_cast<uint32_t>(cond.size())));
        if (head[0] == 0 && n == 2) break;
        at += 8 + 12u * static_cast<uint32_t>(n);
        n = 0;
    }
    ASSERT_EQ(n, 2) << "block 308 holds no merge of two words";
    EXPECT_EQ(pkg::rd16(&cond[10]), tag2('v', 'n'));
    EXPECT_GT(pkg::rd32(head + 4), 0u);
    // two blocks that fit the rule are merged into one prosodic word
    CIKUAIARRAY blocks(2);
    for (int j = 0; j < 2; ++j) {
        CIKUAI& b = blocks[static_cast<size_t>(j)];
        b.nType = 3;
        b.nLen = std::max<int16_t>(cond[12 * j + 1], 1);
        b.nCiXin = pkg::rd16(&cond[12 * j + 10]);
        for (int c = 0; c < b.nLen; ++c) b.wc[c] = static_cast<uint16_t>(0xB0A1 + 16 * j + c);
    }
    ProsodyRuleDetect(e.engine(), blocks);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].nLen, std::max<int>(cond[1], 1) + std::max<int>(cond[13], 1));
}

}  // namespace
