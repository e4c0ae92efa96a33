// The whole front end against a table of sentences with their expected analysis records, as
// the dump command prints them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tts/TtsTestSupport.h"
#include "tts/jTTS.h"

using namespace tts;

namespace {

struct Row {
    std::string text, expected;
};

std::vector<Row> goldenRows() {
    std::vector<Row> rows;
    std::ifstream in(std::string(ZUVO_SOURCE_DIR) + "/tests/tts/golden.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        rows.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return rows;
}

std::string oneLine(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    for (char& c : s)
        if (c == '\n') c = '#';
    return s;
}

TEST(Golden, FrontEndRecordsMatchTheTable) {
    ASSERT_TRUE(ttstest::havePackage()) << "speech package not built: " << ttstest::packagePath();
    ttstest::Engine e;
    ASSERT_EQ(e.init, 0);
    ASSERT_EQ(jTTSSetParam(e.handle, PARAM_CODEPAGE, 65001), 0);
    auto rows = goldenRows();
    ASSERT_GE(rows.size(), 40u);
    for (const Row& r : rows)
        EXPECT_EQ(oneLine(jtDumpAnalysis(e.handle, r.text)), r.expected) << r.text;
}

#ifdef ZUVO_SAY_BIN
// The dump command prints the same records for every text given on its standard input.
TEST(Golden, DumpCommandPrintsTheTable) {
    ASSERT_TRUE(ttstest::havePackage()) << "speech package not built: " << ttstest::packagePath();
    auto rows = goldenRows();
    std::string input = ::testing::TempDir() + "/golden-input.txt";
    {
        std::ofstream out(input);
        for (const Row& r : rows) out << r.text << "\n";
    }
    std::string cmd = std::string("ZUVO_RESOURCES='") + ZUVO_TTS_RESOURCES + "' '" + ZUVO_SAY_BIN +
                      "' --dump < '" + input + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string all;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) all.append(buf, n);
    ASSERT_EQ(pclose(p), 0);
    std::string expected;
    for (const Row& r : rows) {
        std::string x = r.expected;
        for (char& c : x)
            if (c == '#') c = '\n';
        expected += x + "\n";
    }
    EXPECT_EQ(all, expected);
}
#endif

}  // namespace
