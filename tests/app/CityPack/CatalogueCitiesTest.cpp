// Every city the pack server's catalogue lists downloads from the city list: a pack the
// catalogue offers is one the server has, so no row ends in "无法下载" for want of a file.
#include "app/CityPack/Screen/ZVCityViewController.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestActions.h"
#include "tests/app/CityPack/CityPackFixture.h"

namespace {

using citypack::testing::CityPackTest;

class CatalogueCities : public CityPackTest {
  protected:
    void SetUp() override {
        CityPackTest::SetUp();
        ns::test::NotificationRecorder refreshed(kNVMCityPackListRefreshedNotification);
        service().reset();
        ASSERT_TRUE(runUntil([&] { return !refreshed.seen().empty(); }));
        auto& navigator = ui::Navigator::shared();
        ZVScreenMap::registerScreens(navigator);
        navigator.open("Zuvo://search");
    }
    void TearDown() override {
        service().waitUntilDownloadsFinished();
        ZVScreenMap::clearScreenFactories();
        ZuvoPreference::purgeSharedInstance();
        CityPackTest::TearDown();
    }
    static NVMCityPackService& service() { return NVMCityPackService::sharedInstance(); }

    // The city column's city rows as they show now.
    static std::vector<ZVCityTableViewCell*> cityRows(ZVCityViewController& screen) {
        auto& table = screen.cityTableView();
        table.layoutIfNeeded();
        std::vector<ZVCityTableViewCell*> rows;
        for (int r = 0; r < table.numberOfRows(0); ++r)
            if (auto* c = dynamic_cast<ZVCityTableViewCell*>(table.cellForRow({0, r})))
                rows.push_back(c);
        return rows;
    }
    // Shows province row `p` of the province column (0: the hot cities).
    static void showProvince(ZVCityViewController& screen, int p) {
        screen.provinceTableView().selectRow({0, p}, false, ui::ScrollPosition::kNone);
        screen.didSelectRow(screen.provinceTableView(), {0, p});
    }
};

TEST_F(CatalogueCities, EveryListedCityDownloadsFromTheCityList) {
    auto screen = std::dynamic_pointer_cast<ZVCityViewController>(
        ui::Navigator::shared().open("Zuvo://city/0"));
    ASSERT_TRUE(screen);
    runFor(1);
    ASSERT_FALSE(screen->downloadManagerShowing());
    const int provinces = screen->provinceTableView().numberOfRows(0);
    ASSERT_EQ(provinces, 3);  // "热门", 江东省, 河西省
    std::vector<NVMCityPackPtr> asked;
    for (int p = 0; p < provinces; ++p) {
        showProvince(*screen, p);
        for (ZVCityTableViewCell* row : cityRows(*screen)) {
            if (service().relatedPackStatue(*row->cityPack()) != kNVMCityPackStatusNone) continue;
            asked.push_back(row->cityPack());
            ui::test::tap(row->operateButton());
            runFor(0.5);
        }
    }
    std::vector<std::string> names;
    for (const auto& pack : asked) names.push_back(pack->name());
    EXPECT_EQ(names, (std::vector<std::string>{city_, "海港市", "河口市"}));
    // The catalogue's overview pack too, though no row lists it.
    auto overview = service().cityPackWithName(std::string("全国概要"));
    ASSERT_TRUE(overview);
    service().downloadCityPack(overview);
    asked.push_back(overview);

    for (const auto& pack : asked) {
        EXPECT_TRUE(runUntil([&] {
            const auto related = service().relatedPackStatue(*pack);
            return related == kNVMCityPackStatusDownloaded || related == kNVMCityPackStatusFailed;
        }));
        EXPECT_EQ(service().relatedPackStatue(*pack), kNVMCityPackStatusDownloaded)
            << pack->name() << " failed for reason " << pack->failedReason();
    }
    for (int p = 0; p < provinces; ++p) {
        showProvince(*screen, p);
        for (ZVCityTableViewCell* row : cityRows(*screen)) {
            row->layoutIfNeeded();
            EXPECT_EQ(row->operateButton().title(ui::control::kNormal), "已下载")
                << row->cityPack()->name();
        }
    }
}

}  // namespace
