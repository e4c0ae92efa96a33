#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/tts/TtsTestSupport.h"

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
