#include "mapengine/utility/file/File.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapengine/utility/file/FileOpt.h"
#include "mapengine/utility/utils/Logger.h"
#include "mapengine/utility/utils/StringOpt.h"

namespace zedor::core {
namespace {

using VodizIva::FileOpt;
using VodizIva::StringOpt;

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zedor-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { File(String(root_)).removeAll(); }
    std::string at(const std::string& child) const { return root_ + "/" + child; }
    static void touch(const std::string& path) {
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("data", file);
        std::fclose(file);
    }
    std::string root_;
};

TEST(FileTest, PathNameAndParent) {
    File file("a/b/");
    EXPECT_EQ(file.getPath(), "a/b");
    EXPECT_EQ(file.getName(), "b");
    EXPECT_EQ(file.getParent().getPath(), "a");
    EXPECT_EQ(File("abc").getParent().getPath(), "");
    EXPECT_EQ(File("x\\y").getName(), "y");
    EXPECT_EQ(File(static_cast<const char*>(nullptr)).getPath(), "");
    EXPECT_EQ(File("a/").getChildPath("c"), "a/c");
    EXPECT_EQ(File("a").getChildPath("c"), "a/c");
    EXPECT_EQ(File(String("a"), String("c")).getPath(), "a/c");
    EXPECT_EQ(File(File("a"), String("c")).getName(), "c");
}

TEST_F(TempDir, MkdirsCreatesEveryLevelAndIsIdempotent) {
    std::string deep = at("x/y/z");
    EXPECT_TRUE(File::mkdirs(deep.c_str()));
    EXPECT_TRUE(File(String(deep)).isDirectory());
    EXPECT_TRUE(File::mkdirs(deep.c_str()));
    EXPECT_TRUE(File::mkdirs(""));
    touch(at("plain"));
    EXPECT_FALSE(File::mkdirs(at("plain/sub").c_str()));
}

TEST_F(TempDir, MkdirsHandlesPathsLongerThan512Bytes) {
    std::string deep = root_;
    while (deep.size() < 700) deep += "/abcdefghijklmnopqrstuvwxyz";
    EXPECT_TRUE(File::mkdirs(deep.c_str()));
    EXPECT_TRUE(File(String(deep)).exists());
}

TEST_F(TempDir, ListingsTruncateRenameAndRemoveAll) {
    touch(at("a.vec"));
    touch(at("b.idx"));
    touch(at(".hidden"));
    ASSERT_TRUE(File::mkdirs(at("c/d").c_str()));
    touch(at("c/d/e"));

    std::vector<std::string> names = {"stale"};
    EXPECT_EQ(FileOpt::listFiles(names, root_), 1);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.vec", "b.idx"}));
    EXPECT_EQ(FileOpt::listFiles(names, at("missing")), 1);
    EXPECT_TRUE(names.empty());

    File root{String(root_)};
    EXPECT_EQ(root.listFiles(false).size(), 3);  // a.vec, b.idx, c
    EXPECT_EQ(root.listFiles(true).size(), 4);

    File vec{String(at("a.vec"))};
    EXPECT_TRUE(vec.truncate(2));
    EXPECT_EQ(FileOpt::fileLength(at("a.vec")), 2);
    EXPECT_TRUE(vec.renameTo("r.vec"));
    EXPECT_TRUE(FileOpt::isFileExist(at("r.vec")));
    EXPECT_FALSE(FileOpt::isFileExist(at("a.vec")));

    // A link to a folder outside goes as a link; the folder's files stay.
    std::string outside = root_ + "-outside";
    ASSERT_TRUE(File::mkdirs(outside.c_str()));
    touch(outside + "/kept");
    ASSERT_EQ(symlink(outside.c_str(), at("link").c_str()), 0);

    EXPECT_TRUE(root.removeAll());
    EXPECT_FALSE(root.exists());
    EXPECT_FALSE(root.removeAll());
    EXPECT_TRUE(FileOpt::isFileExist(outside + "/kept"));
    File(String(outside)).removeAll();
}

TEST(FileOptTest, NameHelpers) {
    EXPECT_EQ(FileOpt::getFileName("readme"), "");
    EXPECT_EQ(FileOpt::getFileName("a.b.vec"), "a.b");
    EXPECT_EQ(FileOpt::getFileExt("a.b.vec"), "vec");
    EXPECT_EQ(FileOpt::getFileExt("readme"), "");
    EXPECT_EQ(FileOpt::changeExt("a.vec", "idx"), "a.idx");
    EXPECT_EQ(FileOpt::changeExt("readme", "idx"), "");
    EXPECT_EQ(FileOpt::getFile("x/y/z.vec"), "z.vec");
    EXPECT_EQ(FileOpt::getFile("z.vec"), "z.vec");
    EXPECT_EQ(FileOpt::fileLength("/nonexistent/file"), 0);
}

TEST(StringOptTest, SplitAppendsEveryPiece) {
    std::vector<std::string> parts = {"kept"};
    StringOpt::Split(parts, "a,,b", ',');
    StringOpt::Split(parts, "", ',');
    StringOpt::Split(parts, "c", ',');
    EXPECT_EQ(parts, (std::vector<std::string>{"kept", "a", "", "b", "", "c"}));
}

TEST(StringOptTest, HttpDatesAreUtcInAnyTimeZone) {
    const char* zones[] = {"UTC", "Asia/Shanghai", "America/Los_Angeles", "Pacific/Kiritimati"};
    const char* saved = getenv("TZ");
    std::string restore = saved != nullptr ? saved : "";
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(VodizIva::conv_rfc_1123_to_local("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777)
            << zone;
        EXPECT_EQ(StringOpt::conv_httptime_to_local("Sun, 06 Nov 1994 08:49:37 GMT"),
                  784111777000LL);
    }
    if (saved != nullptr) {
        setenv("TZ", restore.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_EQ(VodizIva::conv_rfc_1123_to_local("Sun, 06 Nov 1994 08:49:37 GM"), 0);
    EXPECT_EQ(VodizIva::conv_rfc_1123_to_local(nullptr), 0);
    // An unknown month falls back to December of the year before.
    EXPECT_EQ(VodizIva::conv_rfc_1123_to_local("Sun, 06 Xyz 1994 08:49:37 GMT"),
              VodizIva::conv_rfc_1123_to_local("Mon, 06 Dec 1993 08:49:37 GMT"));
    EXPECT_EQ(VodizIva::match_month("Dec"), 12);
    EXPECT_EQ(VodizIva::match_month("dec"), 0);
}

TEST(StringOptTest, HostileNumbersAreRefusedNotWrappedOrCutShort) {
    struct Case {
        const char* text;
        std::optional<long long> expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"1000", 1000},
        {"1001", std::nullopt},                  // above the range
        {"-8", std::nullopt},                    // below it
        {"", std::nullopt},                      // empty
        {"-", std::nullopt},                     // a sign alone
        {"12abc", std::nullopt},                 // trailing junk
        {" 12", std::nullopt},                   // leading blank
        {"+12", std::nullopt},                   // only "-" may lead
        {"4294967338", std::nullopt},            // wraps to 42 as an int
        {"99999999999999999999", std::nullopt},  // beyond 64 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringOpt::ReadInteger(c.text, -7, 1000), c.expected) << c.text;
    EXPECT_EQ(StringOpt::ReadDecimal("-1.5"), -1.5);
    for (const char* bad : {"", "1.5x", "nan", "inf", "1e999", "+1", " 1"})
        EXPECT_EQ(StringOpt::ReadDecimal(bad), std::nullopt) << bad;

    // A date whose numbers are junk or out of range is no date, not one rolled into another.
    for (const char* date : {"Sun, 99 Nov 1994 08:49:37 GMT", "Sun, -1 Nov 1994 08:49:37 GMT",
                             "Sun, 06 Nov 19x4 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT",
                             "Sun, 06 Nov 1994 08:4x:37 GMT", "Sun, 06 Nov 1994 08:49:9  GMT",
                             "Sun, 00 Nov 1994 08:49:37 GMT"})
        EXPECT_EQ(VodizIva::conv_rfc_1123_to_local(date), 0) << date;
}

TEST(StringOptTest, SuitableExpiresSnapsOutOfRangeTimesToTheNextStep) {
    constexpr long long kNow = 1700000012345LL;
    constexpr long long kDay = 86400000LL;
    struct Case {
        int kind;
        long long expires;
        long long expected;
    };
    const Case cases[] = {
        {1, kNow + 30 * kDay, (kNow / (7 * kDay) + 1) * 7 * kDay},
        {1, kNow + 7200000, kNow + 7200000},
        {1, kNow - 1, (kNow / 60000 + 1) * 60000},
        {1, kNow + 604800000, kNow + 604800000},
        {1, kNow + 60000, kNow + 60000},
        {4, kNow - 5000, (kNow / 30000 + 1) * 30000},
        {8, kNow + 3600000, (kNow / 300000 + 1) * 300000},
        {4, kNow + 120000, kNow + 120000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringOpt::get_suitable_expires(c.kind, c.expires, kNow), c.expected) << c.kind;
}

// Without a host's writer, lines go to standard error with their level's letter, never to
// standard output, which may carry a program's answer.
TEST(LoggerTest, PrintsTagColonMessageFromInfoUpOnStandardError) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    utils::logger::info("MapView", "drawn");
    utils::logger::debug("MapView", "hidden");
    utils::logger::debug("hidden");
    utils::logger::log(1, "Tag", "hidden");
    utils::logger::error("E", "x");
    std::string longMessage(4000, 'm');
    utils::logger::warn("Long", String(longMessage));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(err, "[I] MapView:drawn\n[E] E:x\n[W] Long:" + longMessage + "\n");
    EXPECT_FALSE(utils::logger::isLogEnable(1));
    EXPECT_TRUE(utils::logger::isLogEnable(2));
}

// With the host's writer installed, lines go to it at their level and none to the terminal.
TEST(LoggerTest, AHostsWriterTakesTheLinesAtTheirLevel) {
    static std::vector<std::pair<int, std::string>> got;
    got.clear();
    utils::logger::setWriter(
        [](int level, const std::string& line) { got.emplace_back(level, line); });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    utils::logger::info("RefreshThread", "start");
    utils::logger::debug("MapView", "hidden");
    utils::logger::error("E", "x");
    utils::logger::setWriter(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{
                       {utils::logger::LEVEL_INFO, "RefreshThread:start"},
                       {utils::logger::LEVEL_ERROR, "E:x"}}));
}

}  // namespace
}  // namespace zedor::core
