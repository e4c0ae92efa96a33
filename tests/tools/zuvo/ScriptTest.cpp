// The script language of `zuvo --headless`: each step's form, and the first bad line named.
#include <gtest/gtest.h>

#include "tools/zuvo/Script.h"

using tools::parseScript;
using tools::ScriptStep;

TEST(ZuvoScript, ReadsEveryStepAndSkipsCommentsAndBlankLines) {
    const auto s = parseScript(
        "# launch\n\nwait 1.5\ntap 10 20\ndrag 1 2 3 4\npinch 160 240 2\ntype 人民 公园\n"
        "open Zuvo://about\nsnapshot app-home\nbackground\nforeground\nhold 1 2 3 4\nlift\n");
    ASSERT_FALSE(s.error) << s.error->message();
    ASSERT_EQ(s.steps.size(), 11u);
    EXPECT_EQ(s.steps[9].kind, ScriptStep::kHold);
    EXPECT_EQ(s.steps[9].numbers, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(s.steps[10].kind, ScriptStep::kLift);
    EXPECT_EQ(s.steps[0].kind, ScriptStep::kWait);
    EXPECT_EQ(s.steps[0].numbers, std::vector<double>{1.5});
    EXPECT_EQ(s.steps[0].line, 3);
    EXPECT_EQ(s.steps[2].numbers, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(s.steps[4].text, "人民 公园");
    EXPECT_EQ(s.steps[5].text, "Zuvo://about");
    EXPECT_EQ(s.steps[6].kind, ScriptStep::kSnapshot);
    EXPECT_EQ(s.steps[8].kind, ScriptStep::kForeground);
}

TEST(ZuvoScript, TheFirstBadLineStopsTheScriptWithItsNumberAndReason) {
    struct Case {
        const char* text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"wait 1\njump 3\n", 2, "unknown step \"jump\""},
        {"tap 1\n", 1, "\"tap\" takes 2 numbers, got 1"},
        {"tap 1 x\n", 1, "\"x\" is not a number"},
        {"wait -1\n", 1, "wait must be between 0 and 3600 seconds"},
        {"# c\nsnapshot ../etc/x\n", 2, "may hold only"},
        {"share-place ../x\n", 1, "share-place name \"../x\" may hold only"},
        {"drive ../x\n", 1, "drive name \"../x\" may hold only"},
        {"open\n", 1, "\"open\" needs an argument"},
        {"pinch 1 2 0\n", 1, "pinch scale must be greater than 0"},
        {"lift 3\n", 1, "\"lift\" takes 0 numbers, got 1"},
        {"wait 1 2\ntap 1 x\n", 1, "takes 1 numbers, got 2"},
    };
    for (const auto& c : cases) {
        const auto s = parseScript(c.text);
        ASSERT_TRUE(s.error) << c.text;
        EXPECT_TRUE(s.steps.empty());
        EXPECT_EQ(s.error->line, c.line) << c.text;
        EXPECT_NE(s.error->reason.find(c.reason), std::string::npos) << s.error->reason;
        EXPECT_EQ(s.error->message().rfind("script:" + std::to_string(c.line) + ": ", 0), 0u);
    }
}
