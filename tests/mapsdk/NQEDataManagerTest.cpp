#include "mapsdk/engine/NQEDataManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "mapengine/data/manager/DataManager.h"
#include "tools/mapwriter/MapDataWriters.h"

namespace {

namespace fs = std::filesystem;

class PackageData : public ::testing::Test {
  protected:
    PackageData() {
        root = fs::temp_directory_path() / ("zuvo-sdk-pkg-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
    }
    ~PackageData() override { fs::remove_all(root); }

    std::string package(const std::string& file, const std::string& meta) {
        const std::string path = (root / "data" / file).string();
        fixtures::writeFile(path, fixtures::container({{"city.meta", meta}}));
        return path;
    }
    fs::path root;
};

TEST_F(PackageData, MetaRecordsAndTheStoresAnswers) {
    const std::string meta =
        "shanghai,上海,shanghai,sh,上海市,shanghaishi,shs,1.5,2.5,11,1,20130601\n";
    struct Case {
        std::string file, meta;
        int code;
    };
    const Case cases[] = {
        {"shanghai.vec", meta, 0},
        {"other.vec", meta, 6},
        {"shanghai.vec", "shanghai,a,b,c,d,e,f,1,2,3,2,s", 5},
        {"shanghai.vec", "shanghai,a,b,c,d,e,f,1,2,3,0,s", 3},
        {"shanghai.vec", "shanghai,too,few", 2},
        {"shanghai.idx", meta, 7},
    };
    for (const Case& c : cases) {
        NQEMapPackageInfo info;
        EXPECT_EQ(NQEDataManager::getMapPackageInfo(package(c.file, c.meta), info), c.code)
            << c.file << " " << c.meta;
    }
    NQEMapPackageInfo info;
    ASSERT_EQ(NQEDataManager::getMapPackageInfo(package("shanghai.vec", meta), info), 0);
    EXPECT_EQ(info.name, "上海市");
    EXPECT_EQ(info.provinceShort, "sh");
    EXPECT_DOUBLE_EQ(info.centerY, 2.5);
    EXPECT_EQ(info.zoom, 11);
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.subversion, "20130601");
    EXPECT_EQ(info.cityId, NQEMapPackageInfo::cityIdOf("上海市"));

    NQEMapPackageInfo missing;
    EXPECT_EQ(NQEDataManager::getMapPackageInfo((root / "none.vec").string(), missing), 1);
    EXPECT_TRUE(missing.uniqueName.empty());
    EXPECT_EQ(missing.zoom, 0);
    EXPECT_EQ(missing.cityId, NQEMapPackageInfo::cityIdOf(""));

    const std::string archived = ns::KeyedArchiver::archivedData(info);
    ns::ArchiveClasses::add<NQEMapPackageInfo>("NQEMapPackageInfo");
    auto back =
        std::dynamic_pointer_cast<NQEMapPackageInfo>(ns::KeyedUnarchiver::unarchive(archived));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->uniqueName, info.uniqueName);
    EXPECT_EQ(back->nameSpell, info.nameSpell);
    EXPECT_EQ(back->centerX, info.centerX);
    EXPECT_EQ(back->cityId, info.cityId);
    EXPECT_EQ(back->subversion, info.subversion);
    EXPECT_EQ(NQEVersion::version(), "1.0.1-beta6");
}

TEST_F(PackageData, ListingWhileAnotherThreadRescansSeesWholeLists) {
    EXPECT_FALSE(NQEDataManager::refreshWithDataPath(""));
    fs::create_directories(root / "res");
    ASSERT_TRUE(fixtures::writeFile(
        (root / "res/libDataPkg.so").string(),
        fixtures::container(
            {{"city.bnd", fixtures::cityList({{"beijing", 0, 1000, 0, 1000, 3, 12},
                                              {"tianjin", 0, 1000, 0, 1000, 3, 12}})}})));
    ASSERT_EQ(VodizIva::DataManager::getInstance().setResourcePath((root / "res").string()), 1);
    fixtures::writeFile((root / "data/beijing.vec").string(), "x");
    fixtures::writeFile((root / "data/tianjin.vec").string(), "x");
    ASSERT_TRUE(NQEDataManager::refreshWithDataPath((root / "data").string()));

    std::atomic<bool> done{false};
    std::thread rescans([&] {
        for (int i = 0; i < 200; ++i) NQEDataManager::refreshWithDataPath((root / "data").string());
        done = true;
    });
    int listings = 0;
    while (!done || listings < 10) {
        std::vector<std::string> files;
        NQEDataManager::getSupportedMapPackages(files);
        ASSERT_EQ(files, (std::vector<std::string>{"beijing.vec", "tianjin.vec"}));
        std::vector<std::string> rejected;
        NQEDataManager::getUnSupportedMapPackages(rejected);
        ASSERT_TRUE(rejected.empty());
        ++listings;
    }
    rescans.join();
}

}  // namespace
