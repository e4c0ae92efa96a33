// The import and revert tasks: their alerts, the service's import under them, and the finish.
#include "app/CityPack/ImportCityPackTask.h"
#include "app/CityPack/RevertCityPackTask.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Log.h"
#include "tests/app/CityPack/CityPackFixture.h"
#include "tests/fixtures/FullDisk.h"

namespace {

using citypack::testing::CityPackTest;

class CityPackTasks : public CityPackTest {
  protected:
    void TearDown() override {
        dispatch::test::waitIdle();
        // The bars' and alerts' animations end, and let go of their views.
        runFor(1);
        ui::AlertView::removeAll();
        CityPackTest::TearDown();
    }
    // A package file lying in Documents with a record that names it. The engine reads a
    // package only under its own file name, "samplecity.vec".
    NVMCityPackPtr packFile(const std::string& name, const std::string& bytes,
                            const std::string& file = "samplecity.vec") {
        EXPECT_TRUE(ns::files::writeAtomically(documents() + "/" + file, bytes));
        auto p = std::make_shared<NVMCityPack>(service_.get());
        p->setName(name);
        p->setVersion("1");
        p->setFileName(file);
        p->setTotal(int32_t(bytes.size()));
        return p;
    }
    static std::vector<std::string> alertTitles() {
        std::vector<std::string> titles;
        for (const auto& a : ui::AlertView::visible()) titles.push_back(a->title());
        return titles;
    }
    static bool showing(const std::string& title) {
        const auto t = alertTitles();
        return std::find(t.begin(), t.end(), title) != t.end();
    }
};

TEST_F(CityPackTasks, ImportFinishesWhenTheFloatTotalCannotHoldTheByteCount) {
    launch();
    // Past 2^24 a 32-bit float drops the odd byte, so a float sum of the totals never equals
    // the bytes imported.
    auto big = std::make_shared<NVMCityPack>("北城"), small = std::make_shared<NVMCityPack>("南城");
    big->setTotal((1 << 24) + 1);
    small->setTotal(1);
    ASSERT_NE(double(float(big->total()) + float(small->total())),
              double(big->total() + small->total()));
    auto task =
        std::make_shared<ImportCityPackTask>(std::vector<NVMCityPackPtr>{big, small}, *service_);
    task->setImporting(true);  // the progress alone, without a run of its own
    task->start();
    ASSERT_TRUE(task->importingAlert());
    EXPECT_EQ(task->importingAlert()->message(), "检测到2个新的离线地图包，正在导入，请稍侯\n\n");
    ASSERT_TRUE(runUntil([&] { return task->importingAlert()->isVisible(); }));
    // The first pack is in; the second reports its progress.
    task->setImportedCityPackProgress(big->total());
    small->setProgress(0);
    task->cityPackProgressDidChange(*small);
    EXPECT_FALSE(showing("导入成功"));
    small->setProgress(1);
    task->cityPackProgressDidChange(*small);
    EXPECT_FALSE(task->importingAlert()->isVisible());
    ASSERT_TRUE(showing("导入成功"));
    EXPECT_EQ(ui::AlertView::visible().back()->message(),
              "已成功导入北城、南城，无需联网即可浏览！");
}

TEST_F(CityPackTasks, ImportRunsThePacksInOrderAndFinishes) {
    launch();
    auto pack = packFile("北城", bytes_);
    auto task = std::make_shared<ImportCityPackTask>(std::vector<NVMCityPackPtr>{pack}, *service_);
    int finished = 0;
    task->setDidFinish([&](ImportCityPackTask&) { ++finished; });
    task->start();
    ASSERT_TRUE(runUntil([&] { return finished == 1; }));
    EXPECT_EQ(pack->status(), kNVMCityPackStatusDownloaded);
    EXPECT_TRUE(service_->holderFor(pack->fullName()));
    EXPECT_TRUE(showing("导入成功"));
    EXPECT_EQ(task->importingPackIndex(), ImportCityPackTask::kIdleIndex);
    EXPECT_FALSE(task->isImporting());
}

TEST_F(CityPackTasks, ImportStopsAtACorruptPackAndSaysWhich) {
    launch();
    auto good = packFile("北城", bytes_);
    auto bad = packFile("坏城", std::string(4096, 'x'), "bad.vec");
    auto later = packFile("南城", bytes_, "later.vec");
    auto task = std::make_shared<ImportCityPackTask>(std::vector<NVMCityPackPtr>{good, bad, later},
                                                     *service_);
    bool finished = false;
    task->setDidFinish([&](ImportCityPackTask&) { finished = true; });
    task->start();
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_EQ(good->status(), kNVMCityPackStatusDownloaded);
    EXPECT_EQ(bad->status(), kNVMCityPackStatusFailed);
    EXPECT_EQ(later->status(), kNVMCityPackStatusNone);
    EXPECT_TRUE(showing("坏城导入失败！"));
    EXPECT_FALSE(showing("导入成功"));
}

TEST_F(CityPackTasks, SuccessAlertNamesAtMostThreeCities) {
    std::vector<NVMCityPackPtr> packs;
    for (const char* n : {"甲", "乙", "丙", "丁", "戊"})
        packs.push_back(std::make_shared<NVMCityPack>(n));
    const std::pair<size_t, const char*> cases[] = {
        {1, "甲"}, {3, "甲、乙、丙"}, {5, "甲、乙、丙等5个城市"}};
    for (const auto& [n, names] : cases)
        EXPECT_EQ(ImportCityPackTask::importedNames({packs.begin(), packs.begin() + n}), names);
}

TEST_F(CityPackTasks, RevertReportsSuccessOrFailureAndFinishes) {
    launch();
    for (const bool corrupt : {false, true}) {
        auto pack = corrupt ? packFile("坏城", "broken", "bad.vec") : packFile("北城", bytes_);
        auto task = std::make_shared<RevertCityPackTask>(pack, *service_);
        bool finished = false;
        task->setDidFinish([&](RevertCityPackTask&) { finished = true; });
        task->start();
        ASSERT_TRUE(task->revertAlertView());
        EXPECT_EQ(task->revertAlertView()->message(),
                  "正在恢复原版本" + pack->name() + "离线地图，请稍侯\n\n");
        ASSERT_TRUE(runUntil([&] { return finished; }));
        EXPECT_FALSE(task->revertAlertView());
        EXPECT_EQ(showing("恢复失败"), corrupt);
        EXPECT_EQ(showing("已成功恢复北城离线地图。"), !corrupt);
        // Bytes that are no package are not a full disk.
        if (corrupt) {
            EXPECT_EQ(pack->status(), kNVMCityPackStatusFailed);
            EXPECT_EQ(pack->failedReason(), kNVMCityPackFailedDownload);
        }
        ui::AlertView::removeAll();
    }
}

// A revert the disk has no room to record is a failed revert: "恢复失败" asks for room, no record
// claims the pack, and the log names the record's file. With room again it goes through.
TEST_F(CityPackTasks, ARevertOnAFullDiskIsToldAsAFailure) {
    launch();
    auto pack = packFile("北城", bytes_);
    const auto revert = [&] {
        auto task = std::make_shared<RevertCityPackTask>(pack, *service_);
        bool finished = false;
        task->setDidFinish([&](RevertCityPackTask&) { finished = true; });
        task->start();
        return runUntil([&] { return finished; });
    };
    ns::test::LogCapture log;
    {
        fixtures::FullDisk full;
        ASSERT_TRUE(revert());
    }
    EXPECT_TRUE(showing("恢复失败"));
    EXPECT_FALSE(showing("已成功恢复北城离线地图。"));
    EXPECT_FALSE(ns::files::exists(pack->metaFilePath()));
    EXPECT_TRUE(log.contains(pack->metaFilePath())) << ::testing::PrintToString(log.lines());
    ui::AlertView::removeAll();
    ASSERT_TRUE(revert());
    EXPECT_TRUE(showing("已成功恢复北城离线地图。"));
    EXPECT_TRUE(ns::files::exists(pack->metaFilePath()));
}

}  // namespace
