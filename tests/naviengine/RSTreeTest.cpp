#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/roadnet/RSTree.h"
#include "tests/naviengine/TestFolder.h"

using namespace norvi::map::naviengine;
namespace fs = std::filesystem;

namespace {

class RSTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = navitest::FreshTestFolder("rstree", '_');
        base = (dir / "RD").string();
    }
    void TearDown() override {
        if (tree) CloseRST(&tree);
        fs::remove_all(dir);
    }
    void createAndOpen(int unique = 0) {
        ASSERT_EQ(CreateRST(base, 512, unique), 1);
        ASSERT_EQ(OpenRST(&tree, base), 1);
    }
    bool insert(float x0, float x1, float y0, float y1, int id) {
        const typinterval r[2] = {{x0, x1}, {y0, y1}};
        unsigned char info[16] = {};
        std::memcpy(info, &id, sizeof id);
        bool inserted = false;
        EXPECT_EQ(InsertRecord(tree, r, info, inserted), 1);
        return inserted;
    }
    std::vector<int> query(float x0, float x1, float y0, float y1, int* result = nullptr) {
        const typinterval q[2] = {{x0, x1}, {y0, y1}};
        std::vector<int> ids;
        const int rc = RegionQuery(
            tree, q, nullptr, Intersects, Intersects,
            [](rstree, const typinterval*, unsigned char* info, void* user, bool*, bool*) {
                int id;
                std::memcpy(&id, info, sizeof id);
                static_cast<std::vector<int>*>(user)->push_back(id);
            },
            &ids);
        if (result) *result = rc;
        return ids;
    }
    std::vector<int32_t> params() {
        std::ifstream in(base + ".DirPD", std::ios::binary);
        std::vector<int32_t> words(128);
        in.read(reinterpret_cast<char*>(words.data()), 512);
        return words;
    }
    std::vector<int32_t> pdBlock(const char* suffix) {
        std::ifstream in(base + suffix, std::ios::binary);
        std::vector<int32_t> words(128);
        in.seekg(512);
        in.read(reinterpret_cast<char*>(words.data()), 512);
        return words;
    }
    fs::path dir;
    std::string base;
    rstree tree = nullptr;
};

}  // namespace

TEST_F(RSTreeTest, CreateWritesTheDocumentedParameterBlock) {
    ASSERT_EQ(CreateRST(base, 512, 0), 1);
    const auto p = params();
    const int32_t want[] = {0,   1,  4, 4,  16, 20, 32, 32, 30, 40, 8, 5,
                            512, 25, 7, 10, 15, 4,  6,  1,  1,  0,  0};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(p[i], want[i]) << "word " << i;
    for (size_t i = std::size(want); i < 128; ++i) EXPECT_EQ(p[i], 0) << "word " << i;
    EXPECT_EQ(pdBlock(".DirPD")[0], 1);
    EXPECT_EQ(fs::file_size(base + ".Data"), 512u);
    EXPECT_EQ(fs::file_size(base), 0u);
    EXPECT_EQ(RemoveRST(base), 1);
    EXPECT_EQ(RemoveRST(base), 0);
    EXPECT_EQ(CreateRST(base, 40, 0), 0);  // directory capacity below 3
}

TEST_F(RSTreeTest, SixteenthRecordSplitsTheRootWithoutReinsertion) {
    createAndOpen();
    for (int i = 0; i < 15; ++i) insert(i * 10.f, i * 10.f + 5, 0, 5, i);
    ASSERT_EQ(CloseRST(&tree), 1);
    EXPECT_EQ(params()[kPrmHeight], 1);
    ASSERT_EQ(OpenRST(&tree, base), 1);
    insert(150, 155, 0, 5, 15);
    ASSERT_EQ(CloseRST(&tree), 1);
    const auto p = params();
    EXPECT_EQ(p[kPrmHeight], 2);
    EXPECT_EQ(p[kPrmRecords], 16);
    EXPECT_EQ(pdBlock(".DataPD")[2], 2);  // data pages 1 and 2
    EXPECT_EQ(pdBlock(".DirPD")[2], 0);   // the root is directory page 0
    std::ifstream dirFile(base, std::ios::binary);
    int32_t rootEntries = 0;
    dirFile.read(reinterpret_cast<char*>(&rootEntries), 4);
    EXPECT_EQ(rootEntries, 2);
}

TEST_F(RSTreeTest, ManyRecordsAreAllFoundAgainAfterReopen) {
    createAndOpen();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 10000), len(0, 50);
    struct R {
        float x0, x1, y0, y1;
    };
    std::vector<R> recs;
    for (int i = 0; i < 3000; ++i) {
        const float x = pos(rng), y = pos(rng);
        recs.push_back({x, x + len(rng), y, y + (i % 7 == 0 ? 0 : len(rng))});
        ASSERT_TRUE(insert(recs[i].x0, recs[i].x1, recs[i].y0, recs[i].y1, i));
    }
    ASSERT_EQ(CloseRST(&tree), 1);
    EXPECT_GE(params()[kPrmHeight], 3);
    testing::internal::CaptureStdout();
    ASSERT_EQ(OpenRST(&tree, base), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // a sound file opens silently
    for (int q = 0; q < 50; ++q) {
        const float x = pos(rng), y = pos(rng), w = 300;
        std::set<int> want;
        for (int i = 0; i < int(recs.size()); ++i) {
            const R& r = recs[i];
            if (r.x0 <= x + w && r.x1 >= x && r.y0 <= y + w && r.y1 >= y) want.insert(i);
        }
        const auto got = query(x, x + w, y, y + w);
        EXPECT_EQ(std::set<int>(got.begin(), got.end()), want);
        EXPECT_EQ(got.size(), want.size());  // each record once
    }
}

TEST_F(RSTreeTest, EqualAndDegenerateRectanglesAreAllKept) {
    createAndOpen();
    // Two-way links store two records with one rectangle; points have no area at all.
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(insert(5, 9, 5, 9, i));
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(insert(i * 1.f, i * 1.f, 100, 100, 1000 + i));
    EXPECT_EQ(query(6, 7, 6, 7).size(), 400u);
    EXPECT_EQ(query(0, 1000, 100, 100).size(), 400u);
    EXPECT_EQ(query(-1, 1000, -1, 1000).size(), 800u);
}

TEST_F(RSTreeTest, ClosedIntervalsAndZeroWidthRecords) {
    createAndOpen();
    insert(0, 10, 0, 10, 1);
    insert(20, 30, 5, 5, 2);                                // a horizontal link has no height
    EXPECT_EQ(query(10, 15, 10, 15), std::vector<int>{1});  // touches the corner only
    EXPECT_EQ(query(25, 26, 5, 5), std::vector<int>{2});
    EXPECT_TRUE(query(10.5f, 19.5f, 0, 10).empty());
}

TEST_F(RSTreeTest, UniqueTreeRefusesAnEqualRectangle) {
    createAndOpen(1);
    EXPECT_TRUE(insert(0, 10, 0, 10, 1));
    EXPECT_FALSE(insert(0, 10, 0, 10, 2));
    EXPECT_TRUE(insert(0, 10, 0, 11, 3));
    EXPECT_EQ(query(0, 1, 0, 1).size(), 2u);
}

TEST_F(RSTreeTest, HandleRules) {
    EXPECT_EQ(CloseRST(&tree), 0);
    bool inserted = true;
    const typinterval r[2] = {{0, 1}, {0, 1}};
    unsigned char info[16] = {};
    EXPECT_EQ(InsertRecord(nullptr, r, info, inserted), 0);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(RegionQuery(nullptr, r, nullptr, Intersects, Intersects, nullptr, nullptr), 0);
    createAndOpen();
    rstree again = tree;
    EXPECT_EQ(OpenRST(&again, base), 0);  // the handle must be none
    NoRSTree(&again);
    EXPECT_EQ(again, nullptr);
}

// The index's files are made anew: one sharing its data with another name (a hard link) is
// replaced, never truncated in place, and a link at a file's name fails the creation, the file
// it names untouched.
TEST_F(RSTreeTest, CreateMakesEachFileAnewAndFollowsNoLink) {
    const fs::path theirs = dir / "theirs";
    const auto theirBytes = [&theirs] {
        std::ifstream in(theirs);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* suffix : {"", ".Data", ".DirPD", ".DataPD"}) {
        SCOPED_TRACE(std::string("file RD") + suffix);
        const fs::path file = base + suffix;
        std::ofstream(theirs) << "theirs";
        fs::create_hard_link(theirs, file);
        EXPECT_EQ(CreateRST(base, 512, 0), 1);
        EXPECT_FALSE(fs::equivalent(theirs, file));
        EXPECT_EQ(theirBytes(), "theirs");
        RemoveRST(base);

        fs::create_symlink(theirs, file);
        EXPECT_EQ(CreateRST(base, 512, 0), 0);
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(theirBytes(), "theirs");
        RemoveRST(base);
        fs::remove(theirs);
    }
}

TEST_F(RSTreeTest, OverlongPathIsRefused) {
    const std::string longBase = (dir / std::string(200, 'p')).string();
    EXPECT_EQ(CreateRST(longBase, 512, 0), 0);
    EXPECT_EQ(OpenRST(&tree, longBase), 0);
    EXPECT_EQ(tree, nullptr);
}

namespace {
void patchWord(const std::string& file, long offset, int32_t value) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(reinterpret_cast<const char*>(&value), 4);
}
}  // namespace

TEST_F(RSTreeTest, IncompatibleOrTruncatedFilesAreRefused) {
    struct Case {
        const char* what;
        const char* suffix;
        long offset;
        int32_t value;
        const char* message;
    } cases[] = {
        {"directory entry size", ".DirPD", 20, 24, "Size of a directory entry:"},
        {"info size", ".DirPD", 16, 8, "Size of an info part:"},
        {"dimensions", ".DirPD", 76, 2, "Number of dimensions:"},
        {"height", ".DirPD", 4, 43, nullptr},
        {"page length", ".DirPD", 48, 1 << 30, nullptr},
        {"root entry count", ".Data", 0, 99, nullptr},
        {"page directory", ".DataPD", 512 + 4, 1000, nullptr},
    };
    // The refusal is a warning in the host's log.
    static std::string out;
    SetNaviConsoleWriter([](NaviConsoleLevel level, const std::string& line) {
        if (level == NaviConsoleLevel::kWarning) out += line + "\n";
    });
    for (const auto& c : cases) {
        ASSERT_EQ(CreateRST(base, 512, 0), 1);
        patchWord(base + c.suffix, c.offset, c.value);
        out.clear();
        EXPECT_EQ(OpenRST(&tree, base), 0) << c.what;
        EXPECT_EQ(tree, nullptr);
        if (c.message) {
            EXPECT_NE(out.find("Incompatible R*-tree file!"), std::string::npos) << c.what;
            EXPECT_NE(out.find(c.message), std::string::npos) << c.what;
        }
    }
    SetNaviConsoleWriter(nullptr);
    ASSERT_EQ(CreateRST(base, 512, 0), 1);
    fs::resize_file(base + ".DirPD", 700);
    EXPECT_EQ(OpenRST(&tree, base), 0);
    ASSERT_EQ(CreateRST(base, 512, 0), 1);
    fs::resize_file(base + ".Data", 100);
    EXPECT_EQ(OpenRST(&tree, base), 0);
}

TEST_F(RSTreeTest, CorruptNodesBelowTheRootFailTheQuery) {
    createAndOpen();
    for (int i = 0; i < 200; ++i) insert(i * 10.f, i * 10.f + 5, 0, 5, i);
    ASSERT_EQ(CloseRST(&tree), 1);
    // Point every root entry at the same child: a sound tree never reaches a page twice.
    std::fstream f(base, std::ios::in | std::ios::out | std::ios::binary);
    int32_t n = 0;
    f.read(reinterpret_cast<char*>(&n), 4);
    ASSERT_GE(n, 2);
    int32_t child = 0;
    f.seekg(4 + 16);
    f.read(reinterpret_cast<char*>(&child), 4);
    for (int i = 0; i < n; ++i) {
        f.seekp(4 + i * 20 + 16);
        f.write(reinterpret_cast<const char*>(&child), 4);
    }
    f.close();
    ASSERT_EQ(OpenRST(&tree, base), 1);
    int rc = 1;
    query(-1e9f, 1e9f, -1e9f, 1e9f, &rc);
    EXPECT_EQ(rc, 0);
    // A child page out of range.
    ASSERT_EQ(CloseRST(&tree), 1);
    patchWord(base, 4 + 16, 100000);
    ASSERT_EQ(OpenRST(&tree, base), 0);
}
