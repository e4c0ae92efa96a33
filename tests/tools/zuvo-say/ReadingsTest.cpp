// Every street and place name of the sample city read through the dump, against the readings
// of the parts the names are made of; and every word of the package's own reading lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/tts/TtsTestSupport.h"
#include "tools/samplecity/SampleCity.h"
#include "tts/jTTS.h"

namespace {

// The expected syllables of `name` made of the table's parts, longest first; empty when some
// part is not in the table.
std::vector<std::string> expected(const std::string& name,
                                  const std::map<std::string, std::string>& parts) {
    std::vector<std::string> out;
    for (size_t at = 0; at < name.size();) {
        size_t best = 0;
        for (size_t len = name.size() - at; len > 0 && best == 0; --len)
            if (parts.count(name.substr(at, len))) best = len;
        if (best == 0) return {};
        for (const std::string& s : ttstest::syllablesOf(parts.at(name.substr(at, best))))
            out.push_back(s);
        at += best;
    }
    return out;
}

TEST(Readings, EveryStreetAndPlaceNameOfTheSampleCityReadsRight) {
    ASSERT_TRUE(std::filesystem::exists(ZUVO_TTS_PACKAGE))
        << "speech package not built: " << ZUVO_TTS_PACKAGE;
    std::map<std::string, std::string> parts;
    std::ifstream in(std::string(ZUVO_SOURCE_DIR) + "/tests/tools/zuvo-say/city-readings.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        parts[line.substr(0, tab)] = line.substr(tab + 1);
    }
    ASSERT_GT(parts.size(), 300u);

    tools::SampleCity city;
    std::set<std::string> names;
    for (const tools::CityStreet& s : city.streets()) names.insert(s.name);
    for (const tools::CityFeature& f : city.features())
        if (!f.spec.label.empty()) names.insert(f.spec.label);
    ASSERT_GT(names.size(), 1000u);

    std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    ASSERT_EQ(jTTSInit(ZUVO_TTS_PACKAGE, nullptr, nullptr, &h, block.data()), 0);
    ASSERT_EQ(jTTSSetParam(h, PARAM_CODEPAGE, 65001), 0);
    int wrong = 0;
    for (const std::string& name : names) {
        std::vector<std::string> want = expected(name, parts);
        EXPECT_FALSE(want.empty()) << name << ": a part without a reading in the table";
        if (want.empty()) continue;
        std::string dump = tts::jtDumpAnalysis(h, name);
        if (!ttstest::sameReading(want, ttstest::syllablesOf(dump))) {
            ADD_FAILURE() << name << " reads " << dump;
            if (++wrong > 200) break;
        }
    }
    jTTSEnd(h);
}

TEST(Readings, EveryWordOfTheReadingListsReadsAsListed) {
    ASSERT_TRUE(std::filesystem::exists(ZUVO_TTS_PACKAGE))
        << "speech package not built: " << ZUVO_TTS_PACKAGE;
    std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    ASSERT_EQ(jTTSInit(ZUVO_TTS_PACKAGE, nullptr, nullptr, &h, block.data()), 0);
    ASSERT_EQ(jTTSSetParam(h, PARAM_CODEPAGE, 65001), 0);
    int rows = 0;
    // the place names' list too; its single characters are readings inside names, not words
    for (const char* list :
         {"/resources/tts/word-readings.txt", "/resources/tts/place-readings.txt"}) {
        std::ifstream in(std::string(ZUVO_SOURCE_DIR) + list);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            const std::string word = line.substr(0, tab);
            if (ttstest::syllablesOf(line.substr(tab + 1)).size() < 2) continue;
            std::string dump = tts::jtDumpAnalysis(h, word);
            EXPECT_TRUE(ttstest::sameReading(ttstest::syllablesOf(line.substr(tab + 1)),
                                             ttstest::syllablesOf(dump)))
                << word << " reads " << dump;
            ++rows;
        }
    }
    EXPECT_GT(rows, 80);
    jTTSEnd(h);
}

}  // namespace
