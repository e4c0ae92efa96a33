// The current city of place searches and the offline map facade.
#include "Common/Query/ServerHosts.h"
#include "app/CityPack/NVMOfflineMap.h"
#include "app/CityPack/ZVCityCenter.h"
#include "tests/app/CityPack/CityPackFixture.h"

namespace {

using citypack::testing::CityPackTest;

class CityCentre : public CityPackTest {};

TEST_F(CityCentre, FailedQueriesBackOffInsteadOfLooping) {
    // Nothing listens where the city-info service is looked for: every query fails.
    tools::FakePackServer gone;
    ASSERT_TRUE(gone.start());
    const std::string address = gone.base();
    gone.stop();
    ns::files::writeAtomically(
        ServerHosts::overrideFilePath(),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>SearchEngineHost</key><string>" +
            address + "</string></dict></plist>");
    auto centre = std::make_shared<ZVCityCenter>();
    centre->queryCurrentCityInfo();
    ASSERT_TRUE(runUntil([&] { return centre->retryScheduled(); }));
    EXPECT_EQ(centre->retryDelay(), ZVCityCenter::kFirstRetrySeconds);
    EXPECT_FALSE(centre->currentCityInfo());
    for (double expected : {4.0, 8.0}) {
        ns::ManualClock::advance(centre->retryDelay());
        ASSERT_TRUE(runUntil([&] { return centre->retryDelay() == expected; }));
    }
    centre->cancelInfoQuery();
    EXPECT_FALSE(centre->retryScheduled());
}

TEST_F(CityCentre, PickedPackBecomesTheCityButTheFoundPackStays) {
    launchWithCatalogue();
    auto& centre = ZVCityCenter::sharedInstance();
    EXPECT_FALSE(centre.currentCityPack());  // no city yet: a nil name finds nothing
    auto pack = samplePack();
    ASSERT_TRUE(pack);
    auto info = ZVCityCenter::cityInfo(*pack);
    EXPECT_FALSE(info->province);
    EXPECT_EQ(info->name(), city_);
    centre.setCityInfo(info);
    centre.setCityPack(pack);
    auto other = std::make_shared<NVMCityPack>("别城");
    centre.setCityInfo(ZVCityCenter::cityInfo(*other));
    EXPECT_EQ(centre.currentCityInfo()->name(), "别城");
    EXPECT_EQ(centre.currentCityPack(), pack);
    ZVCityCenter::purgeSharedInstance();
}

struct States : NVMOfflineMapDelegate {
    std::vector<std::pair<int, int>> seen;
    void onGetOfflineMapState(int32_t type, int32_t value) override {
        seen.emplace_back(type, value);
    }
};

TEST_F(CityCentre, OfflineMapListsInstalledCitiesById) {
    auto& service = launch();
    ASSERT_TRUE(ns::files::writeAtomically(documents() + "/samplecity.vec", bytes_));
    auto map = std::make_shared<NVMOfflineMap>(service);
    auto states = std::make_shared<States>();
    map->setDelegate(states);
    EXPECT_TRUE(map->scan());
    const int id = NQEMapPackageInfo::cityIdOf(city_);
    EXPECT_EQ(map->cityIDs(), std::vector<int32_t>{id});
    EXPECT_EQ(states->seen, (std::vector<std::pair<int, int>>{{2, 0}, {5, 1}, {6, 1}}));
    states->seen.clear();
    EXPECT_TRUE(map->scan());
    EXPECT_EQ(states->seen, (std::vector<std::pair<int, int>>{{5, 0}, {6, 0}}));
    EXPECT_FALSE(map->getUpdateInfo(id));
    EXPECT_FALSE(map->remove(id + 1));
    EXPECT_TRUE(map->remove(id));
    EXPECT_FALSE(ns::files::exists(documents() + "/samplecity.vec"));
    EXPECT_TRUE(map->cityIDs().empty());
}

}  // namespace
