// samplecity refuses what it cannot do with one clear line and a non-zero exit, and a failed
// or interrupted run leaves the previous city as it was, with no temporary file or folder.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/tools/common/RunTool.h"

namespace {

using tool_test::Limits;
using tool_test::Outcome;
using tool_test::readAll;
using tool_test::runTool;
using tool_test::Scratch;
using tool_test::snapshot;

// A previous city: one storage file and one tile, each saying "previous".
void writePrevious(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "storage");
    std::filesystem::create_directories(root / "tiles" / "11");
    std::ofstream(root / "storage" / "samplecity.vec") << "previous";
    std::ofstream(root / "tiles" / "11" / "0_0.dat") << "previous";
    std::ofstream(root / "file") << "in the way";
}

TEST(SampleCityBadInput, FailedOrInterruptedRunsLeaveThePreviousCity) {
    struct Case {
        const char* what;
        std::string storage, tiles;  // below the scratch folder
        Limits limits;
        int exitCode;  // -1: ended by SIGINT
        std::string message;
    } cases[] = {
        {"storage folder behind a file",
         "file/storage",
         "tiles",
         {},
         1,
         "samplecity: cannot make folder {root}/file/storage: Not a directory\n"},
        {"tiles folder behind a file",
         "storage",
         "file/tiles",
         {},
         1,
         "samplecity: cannot make folder {root}/file/tiles: Not a directory\n"},
        {"disk full at the first file",
         "storage",
         "tiles",
         {1000, false, {}},
         1,
         "samplecity: cannot write {root}/storage/libDataPkg.so: File too large\n"},
        {"disk full at the offline package",
         "storage",
         "tiles",
         {256 * 1024, false, {}},  // above the catalogue and styles, below the offline package
         1,
         "samplecity: cannot write {root}/storage/samplecity.vec: File too large\n"},
        {"interrupted", "storage", "tiles", {-1, true, {}}, -1, ""},
    };
    for (const Case& c : cases) {
        Scratch dir("samplecity-bad");
        writePrevious(dir.path());
        const auto before = snapshot(dir.path());
        const Outcome o =
            runTool(ZUVO_SAMPLECITY,
                    {(dir.path() / c.storage).string(), (dir.path() / c.tiles).string()}, c.limits);
        if (c.exitCode < 0) {
            EXPECT_EQ(o.signal, SIGINT) << c.what << ": " << o.output;
        } else {
            EXPECT_EQ(o.exitCode, c.exitCode) << c.what << ": " << o.output;
        }
        std::string message = c.message;
        if (auto at = message.find("{root}"); at != std::string::npos)
            message.replace(at, 6, dir.path().string());
        EXPECT_NE(o.output.find(message), std::string::npos) << c.what << ": " << o.output;
        EXPECT_EQ(snapshot(dir.path()), before) << c.what;
    }
}

TEST(SampleCityBadInput, AWholeRunReplacesTheCityAndLeavesNothingElse) {
    Scratch dir("samplecity-good");
    writePrevious(dir.path());
    std::filesystem::remove(dir.path() / "file");
    const Outcome o = runTool(ZUVO_SAMPLECITY,
                              {(dir.path() / "storage").string(), (dir.path() / "tiles").string()});
    ASSERT_EQ(o.exitCode, 0) << o.output;
    EXPECT_NE(readAll(dir.path() / "storage" / "samplecity.vec"), "previous");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "storage" / "libDataPkg.so"));
    for (const auto& [name, content] : snapshot(dir.path())) {
        EXPECT_EQ(name.find(".samplecity-"), std::string::npos) << name;
        EXPECT_TRUE(name.size() < 7 || name.find(".dat.") == std::string::npos) << name;
        EXPECT_FALSE(content.empty()) << name;
    }
    EXPECT_EQ(runTool(ZUVO_SAMPLECITY, {"only-one"}).exitCode, 2);
}

}  // namespace
