#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/ns/Log.h"
#include "tests/tts/TtsTestSupport.h"
#include "tts/text/Syllables.h"

using namespace tts;

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A file in the temporary folder holding the given bytes, removed at the end of the scope.
struct TempFile {
    std::string path;
    FILE* f = nullptr;
    explicit TempFile(const Bytes& bytes) {
        path = (std::filesystem::temp_directory_path() /
                ("tts-pkg-" + std::to_string(::getpid()) + "-" +
                 std::to_string(reinterpret_cast<uintptr_t>(this))))
                   .string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        f = std::fopen(path.c_str(), "rb");
    }
    ~TempFile() {
        if (f) std::fclose(f);
        std::remove(path.c_str());
    }
};

struct FixtureWord {
    std::vector<uint16_t> chars;
    std::vector<std::pair<uint16_t, uint32_t>> subs;  // tag, frequency
};

// A dictionary in the package's layout; words must be given in bucket order.
Bytes dictionaryBytes(const std::vector<FixtureWord>& words) {
    std::vector<std::vector<const FixtureWord*>> buckets(6768);
    for (auto& w : words) buckets[GetAreaCode(w.chars[0])].push_back(&w);
    Bytes data, table, first, offsets;
    uint32_t index = 0;
    for (auto& b : buckets) {
        put32(table, static_cast<uint32_t>(data.size()));
        put32(first, index);
        if (b.empty()) continue;
        put16(data, 0);
        put16(data, static_cast<uint32_t>(b.size()));
        for (auto* w : b) {
            put32(offsets, static_cast<uint32_t>(data.size()));
            ++index;
            data.push_back(static_cast<uint8_t>(w->chars.size()));
            data.push_back(static_cast<uint8_t>(w->subs.size()));
            for (uint16_t c : w->chars) put16(data, c);
            for (auto& [tag, freq] : w->subs) {
                put16(data, tag);
                put32(data, freq);
                for (size_t i = 0; i < w->chars.size(); ++i)
                    put16(data, 100 + static_cast<uint32_t>(i));
            }
        }
    }
    Bytes out = table;
    put32(out, index);
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), offsets.begin(), offsets.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(PackageTables, GbkTableOfTheWrongSizeIsRefused) {
    Bytes table;
    for (uint32_t i = 0; i < 14357; ++i) put16(table, i);
    TempFile good(table);
    CODETABLE t{};
    EXPECT_EQ(LoadGBKLib(&t, good.f, 0, static_cast<uint32_t>(table.size())), 0);
    EXPECT_EQ(ConvertCodeCodeLib(&t, 0x4081), 0);       // lead 81, trail 40: entry 0
    EXPECT_EQ(ConvertCodeCodeLib(&t, 0x40AA), 6112);    // lead AA, trail 40
    EXPECT_EQ(ConvertCodeCodeLib(&t, 0xA1AA), 0xFFFF);  // lead AA, trail A1: in GB2312
    table.pop_back();
    TempFile shorter(table);
    EXPECT_EQ(LoadGBKLib(&t, shorter.f, 0, static_cast<uint32_t>(table.size())), 6);
    EXPECT_EQ(LoadGBKLib(&t, nullptr, 0, 28714), 4);
    // an inner file that runs past the package's end is refused too
    EXPECT_EQ(LoadGBKLib(&t, shorter.f, 2, 28714), 6);
}

TEST(PackageTables, UnicodeTableWhoseCountsOverrunItIsRefused) {
    Bytes u;
    put16(u, 0);
    put16(u, 1);
    put16(u, 0xA1A1);
    put16(u, 0x3000);
    for (int i = 0; i < 20902; ++i) put16(u, i == 0 ? 0xBBD2 : 0xFFFF);
    TempFile file(u);
    UNICODETABLE t{};
    ASSERT_EQ(LoadUnicodeLib(&t, file.f, 0, static_cast<uint32_t>(u.size())), 0);
    EXPECT_EQ(UnicodeLibConvertCode(&t, 0x41), 0x41);
    EXPECT_EQ(UnicodeLibConvertCode(&t, 0x4E00), 0xBBD2);
    EXPECT_EQ(UnicodeLibConvertCode(&t, 0x3000), 0xA1A1);
    EXPECT_EQ(UnicodeLibConvertCode(&t, 0x3001), 0xFFFF);
    Bytes lying = u;
    lying[2] = 0xFF;  // 255 pairs claimed
    TempFile bad(lying);
    EXPECT_EQ(LoadUnicodeLib(&t, bad.f, 0, static_cast<uint32_t>(lying.size())), 6);
}

TEST(PackageDictionary, RefusesCountsThatDoNotFit) {
    Bytes d = dictionaryBytes({{{0xD0D6}, {{'n', 5}}}});
    TempFile good(d);
    DICTIONARY dict{};
    EXPECT_EQ(jtLoadDictionary(&dict, good.f, 1, 0, static_cast<uint32_t>(d.size())), 0);
    Bytes lying = d;
    lying[27072 + 3] = 0x10;  // a word count far beyond the file
    TempFile bad(lying);
    EXPECT_EQ(jtLoadDictionary(&dict, bad.f, 1, 0, static_cast<uint32_t>(lying.size())), 6);
    EXPECT_EQ(jtLoadDictionary(&dict, good.f, 1, 0, 1000), 6);
}

TEST(PackageDictionary, ChoosesTheMostFrequentNonVerbReading) {
    const uint16_t zhong = 0xD0D6, guo = 0xFAB9;
    Bytes d = dictionaryBytes({{{zhong}, {{'n', 5}}}, {{zhong, guo}, {{'v', 9}, {'n', 3}}}});
    TempFile file(d);
    DICTIONARY dict{};
    ASSERT_EQ(jtLoadDictionary(&dict, file.f, 1, 0, static_cast<uint32_t>(d.size())), 0);
    uint16_t text[] = {zhong, guo};
    WORDITEM head;
    uint32_t at = GetMatchItemOffset(&dict, text, 2, &head);
    ASSERT_NE(at, 0u);
    SUBITEM sub;
    ASSERT_EQ(MatchPOSFromItemOffset(&dict, at, -1, head, &sub), 1);
    EXPECT_EQ(sub.tag, 'n');
    EXPECT_EQ(sub.freq, 3u);
    ASSERT_EQ(MatchPOSFromItemOffset(&dict, at, 'v', head, &sub), 1);
    EXPECT_EQ(sub.freq, 9u);
    EXPECT_EQ(MatchPOSFromItemOffset(&dict, at, 'a', head, &sub), 0);
    EXPECT_EQ(GetMatchItemOffset(&dict, text, 0, &head), 0u);
}

void collectLength(const WORDITEM& item, const SUBITEM*, int, void* a, void*) {
    static_cast<std::vector<int>*>(a)->push_back(item.len);
}

TEST(PackageDictionary, EveryWordThatStartsTheTextIsFoundShorterFirst) {
    ASSERT_TRUE(ttstest::havePackage()) << "speech package not built: " << ttstest::packagePath();
    ttstest::Engine e;
    ASSERT_EQ(e.init, 0);
    // 中华人民共和国
    const uint16_t text[] = {0xD0D6, 0xAABB, 0xCBC8, 0xF1C3, 0xB2B9, 0xCDBA, 0xFAB9};
    std::vector<int> lengths;
    GetAllMatch(e.engine(), &e.engine()->generic->dict, text, 7, collectLength, &lengths, nullptr);
    ASSERT_GE(lengths.size(), 3u);
    EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end()));
    EXPECT_EQ(lengths.front(), 1);
    EXPECT_EQ(lengths.back(), 7);
    EXPECT_NE(std::find(lengths.begin(), lengths.end(), 2), lengths.end());
}

// A bucket several times the size of one read: lookups reach words at its far end, and the
// last word matches both by walking and by search.
TEST(PackageDictionary, WordsDeepInALargeBucketAreFound) {
    const uint16_t zhong = 0xD0D6;
    std::vector<FixtureWord> words{{{zhong}, {{'n', 1}}}};
    for (int lead = 0xB0; lead <= 0xB8; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail)
            words.push_back({{zhong, static_cast<uint16_t>(lead | trail << 8)}, {{'n', 7}}});
    Bytes d = dictionaryBytes(words);
    TempFile file(d);
    DICTIONARY dict{};
    ASSERT_EQ(jtLoadDictionary(&dict, file.f, 1, 0, static_cast<uint32_t>(d.size())), 0);
    for (size_t k : {size_t(1), words.size() / 2, words.size() - 1}) {
        const uint16_t* text = words[k].chars.data();
        std::vector<int> lengths;
        GetAllMatch(nullptr, &dict, text, 2, collectLength, &lengths, nullptr);
        EXPECT_EQ(lengths, (std::vector<int>{1, 2})) << k;
        WORDITEM head;
        uint32_t at = GetMatchItemOffset(&dict, text, 2, &head);
        ASSERT_NE(at, 0u) << k;
        EXPECT_EQ(head.chars[1], text[1]);
        SUBITEM sub;
        ASSERT_EQ(MatchPOSFromItemOffset(&dict, at, -1, head, &sub), 1);
        EXPECT_EQ(sub.freq, 7u);
    }
    // a file cut inside the bucket finds nothing past the cut, and reads nothing beyond it
    Bytes cut(d.begin(), d.end() - 100);
    TempFile shortFile(cut);
    dict.file = shortFile.f;
    std::vector<int> lengths;
    GetAllMatch(nullptr, &dict, words.back().chars.data(), 2, collectLength, &lengths, nullptr);
    EXPECT_EQ(lengths, std::vector<int>{1});
    WORDITEM head;
    EXPECT_EQ(GetMatchItemOffset(&dict, words.back().chars.data(), 2, &head), 0u);
}

// A package whose announced table does not match its size does not initialise.
TEST(PackageHeader, InitRefusesAPackageWithAMismatchedTable) {
    ASSERT_TRUE(ttstest::havePackage()) << "speech package not built: " << ttstest::packagePath();
    std::ifstream in(ttstest::packagePath(), std::ios::binary);
    Bytes pkg((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> block(464);
    JTTS_HANDLE h = nullptr;
    {
        Bytes bad = pkg;
        uint32_t size = tts::pkg::rd32(&bad[12 + 8 * tts::pkg::kSlotGBK]) - 1;
        bad[12 + 8 * tts::pkg::kSlotGBK] = static_cast<uint8_t>(size);
        bad[13 + 8 * tts::pkg::kSlotGBK] = static_cast<uint8_t>(size >> 8);
        TempFile f(bad);
        EXPECT_EQ(jTTSInit(f.path.c_str(), nullptr, nullptr, &h, block.data()), 4);
        EXPECT_EQ(h, nullptr);
    }
    {
        Bytes cut(pkg.begin(),
                  pkg.begin() + static_cast<long>(pkg.size() / 2));  // slots point past the end
        TempFile f(cut);
        EXPECT_EQ(jTTSInit(f.path.c_str(), nullptr, nullptr, &h, block.data()), 4);
    }
    {
        Bytes header(pkg.begin(), pkg.begin() + 100);  // not even a whole header
        TempFile f(header);
        EXPECT_EQ(jTTSInit(f.path.c_str(), nullptr, nullptr, &h, block.data()), 4);
    }
}

}  // namespace

namespace {

Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

std::string resource(const char* name) {
    return (std::filesystem::path(ZUVO_TTS_RESOURCES) / name).string();
}

// The error lines logged while alive.
struct ErrorLines {
    std::vector<std::string> lines;
    ns::Log::Sink previous = ns::Log::setSink([this](ns::Log::Level level, std::string_view line) {
        if (level == ns::Log::Level::kError) lines.emplace_back(line);
    });
    ~ErrorLines() { ns::Log::setSink(std::move(previous)); }
};

// An engine over the built Chinese package and the given English and domain packages.
struct Started {
    std::vector<uint8_t> block = std::vector<uint8_t>(464);
    JTTS_HANDLE h = nullptr;
    int init;
    Started(const char* english, const char* domain)
        : init(jTTSInit(ttstest::packagePath(), english, domain, &h, block.data())) {
        if (h) jTTSSetParam(h, PARAM_CODEPAGE, 65001);
    }
    ~Started() {
        if (h) jTTSEnd(h);
    }
    TTSENGINE* engine() const {
        return reinterpret_cast<const JTTSGLOBALDATA*>(block.data())->engine;
    }
    // the toned syllables the front end gives a text, with the domain dictionary or without
    std::vector<std::string> reading(const char* utf8, int useDomain) {
        TTSENGINE* e = engine();
        std::vector<uint16_t> s = {kSentenceBegin};
        const auto* p = reinterpret_cast<const uint8_t*>(utf8);
        int32_t pos = 0, end = static_cast<int32_t>(std::strlen(utf8));
        while (pos < end) s.push_back(GetNextChar(e, 65001, p, &pos, end));
        s.push_back(kSentenceEnd);
        s.push_back(0);
        TAGINFO tags[1] = {};
        TTSSTRUCTARRAY records;
        AnalysisText(e, useDomain, s.data(), tags, &records, e->handle.cfg, e->handle.cfg);
        std::vector<std::string> out;
        for (const TTSSTRUCT& r : records)
            if (r.CH != 0 && r.iCode < 5 * sizePinYin)
                out.push_back(std::string(arrayPinYin[r.iCode / 5]) +
                              std::to_string(r.iCode % 5 + 1));
        return out;
    }
};

}  // namespace

// Road and place words the general dictionary misreads take the domain dictionary's reading,
// but only when the session asks for the domain (its recorded prompts loaded).
TEST(PackageDomain, ADomainWordReadsAsTheDomainDictionarySaysOnlyWhenTheDomainIsUsed) {
    ASSERT_TRUE(ttstest::havePackage()) << "speech package not built: " << ttstest::packagePath();
    Started withDomain(nullptr, resource("DMPackage.dat").c_str());
    ASSERT_EQ(withDomain.init, 0);
    ASSERT_TRUE(IsValidDictionary(withDomain.engine()->domainDict));
    ASSERT_EQ(withDomain.engine()->handle.cfg.domainPrompt, 1);
    Started without(nullptr, nullptr);
    ASSERT_EQ(without.init, 0);
    struct Case {
        const char* text;
        const char* domainReading;
    };
    // streets of the sample city and a lane that the general dictionary reads otherwise
    const Case cases[] = {{"进入广济南路", "jin4 ru4 guang3 ji4 nan2 lu4"},
                          {"沿燕山街行驶", "yan2 yan1 shan1 jie1 xing2 shi3"},
                          {"潮汐车道", "chao2 xi1 che1 dao4"}};
    for (const Case& c : cases) {
        const std::vector<std::string> want = ttstest::syllablesOf(c.domainReading);
        EXPECT_EQ(withDomain.reading(c.text, 1), want) << c.text;
        EXPECT_NE(withDomain.reading(c.text, 0), want) << c.text
                                                       << ": the general dictionary "
                                                          "already reads it so";
        EXPECT_EQ(ttstest::syllablesOf(jtDumpAnalysis(withDomain.h, c.text)), want) << c.text;
        EXPECT_NE(ttstest::syllablesOf(jtDumpAnalysis(without.h, c.text)), want) << c.text;
    }
}

// A domain package whose dictionary or prompts are cut short or point outside it starts the
// engine without them, says so at error level, and the voice speaks as without the package.
TEST(PackageDomain, DamagedDomainDataIsAnErrorAndTheVoiceSpeaksWithoutIt) {
    ASSERT_TRUE(ttstest::havePackage()) << "speech package not built: " << ttstest::packagePath();
    const Bytes dm = fileBytes(resource("DMPackage.dat"));
    ASSERT_GT(dm.size(), 20u);
    ASSERT_EQ(dm[0] & 0x03, 0x03) << "the domain package carries a dictionary and prompts";
    const uint32_t dictAt = pkg::rd32(&dm[4]), dictSize = pkg::rd32(&dm[8]),
                   libAt = pkg::rd32(&dm[12]);
    auto with32 = [&](size_t at, uint32_t v) {
        Bytes b = dm;
        for (int k = 0; k < 4; ++k)
            b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
        return b;
    };
    struct Damage {
        const char* what;
        Bytes bytes;
        bool dictionaryLoads, promptsLoad;
    };
    const Damage damages[] = {
        {"cut inside the dictionary",
         Bytes(dm.begin(), dm.begin() + static_cast<long>(dictAt + dictSize / 2)), false, false},
        {"cut inside the prompts", Bytes(dm.begin(), dm.begin() + static_cast<long>(libAt + 100)),
         true, false},
        {"a dictionary larger than the file", with32(8, 0x7FFFFFF0), false, true},
        {"a word count beyond the dictionary", with32(dictAt + 27072, 0x40000000), false, true},
        {"a dictionary shorter than its tables", with32(8, 27000), false, true},
        {"a prompt count beyond the file", with32(libAt + 296, 60000), true, false},
    };
    for (const Damage& d : damages) {
        TempFile f(d.bytes);
        ErrorLines errors;
        Started s(nullptr, f.path.c_str());
        ASSERT_EQ(s.init, 0) << d.what;
        EXPECT_EQ(IsValidDictionary(s.engine()->domainDict), d.dictionaryLoads) << d.what;
        EXPECT_EQ(s.engine()->handle.cfg.domainPrompt, d.promptsLoad ? 1 : 0) << d.what;
        EXPECT_EQ(errors.lines.size(), size_t{!d.dictionaryLoads} + size_t{!d.promptsLoad})
            << d.what;
        const ttstest::Spoken spoken = ttstest::speak(s.h, "前方路口右转，进入长安街。");
        jTTSSessionStop(s.h);
        EXPECT_EQ(spoken.last, 0) << d.what;
        EXPECT_GT(spoken.bytes.size(), 8000u) << d.what;
    }
}

// The English voice's header (slot 3 of its package) says the voice's rate, and a rate it gives
// sets the default wave format as the Chinese voice's does.
TEST(PackageVoice, TheEnglishVoicesRateSetsTheWaveFormat) {
    ASSERT_TRUE(ttstest::havePackage()) << "speech package not built: " << ttstest::packagePath();
    const Bytes en = fileBytes(ZUVO_TTS_ENGLISH_FIXTURE);
    ASSERT_GT(en.size(), 44u);
    const uint32_t header = pkg::rd32(&en[28]);
    struct Case {
        uint32_t rate;
        int format;
    };
    // the Chinese voice speaks at 8000 Hz (format 6); an English header without a known rate
    // leaves that
    for (const Case& c : {Case{16000, 8}, Case{22050, 12}, Case{0, 6}, Case{11025, 6}}) {
        Bytes b = en;
        for (int k = 0; k < 4; ++k)
            b[header + 36 + static_cast<size_t>(k)] = static_cast<uint8_t>(c.rate >> (8 * k));
        TempFile f(b);
        Started s(f.path.c_str(), nullptr);
        ASSERT_EQ(s.init, 0) << c.rate;
        EXPECT_EQ(s.engine()->handle.cfg.engMode, 0) << c.rate;
        EXPECT_EQ(s.engine()->handle.cfg.waveFormat, c.format) << c.rate;
        EXPECT_EQ(s.engine()->speech->enVoice.rate, c.rate) << c.rate;
    }
}
