// The city pack screen and its rows over the shared service and the loopback pack server:
// the download manager's rows and taps, the status texts, deletion and the province record.
#include <algorithm>

#include "app/CityPack/Screen/ZVCityViewController.h"
#include "app/Kit/ZVProgressBar.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/app/CityPack/CityPackFixture.h"

namespace {

using citypack::testing::CityPackTest;

class CityPackScreen : public CityPackTest {
  protected:
    void SetUp() override {
        CityPackTest::SetUp();
        ZVUsageLog::setSink([this](int event) { events_.push_back(event); });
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
        ZVUsageLog::setSink({});
        ZuvoPreference::purgeSharedInstance();
        CityPackTest::TearDown();
    }
    static NVMCityPackService& service() { return NVMCityPackService::sharedInstance(); }

    std::shared_ptr<ZVCityViewController> open(bool updateAvailable) {
        auto screen = std::dynamic_pointer_cast<ZVCityViewController>(ui::Navigator::shared().open(
            std::string("Zuvo://city/") + (updateAvailable ? "1" : "0")));
        runFor(1);
        return screen;
    }
    // The city's pack downloaded, the server then listing a version 2 of it; the old pack.
    NVMCityPackPtr downloadedWithANewerVersion(const std::string& bytes, double stallAt) {
        auto pack = service().cityPackWithName(city_);
        EXPECT_TRUE(pack);
        if (!pack) return nullptr;
        service().downloadCityPack(pack);
        EXPECT_TRUE(runUntil([] { return service().downloadedCityPacks().size() == 1; }));
        if (service().downloadedCityPacks().size() != 1) return nullptr;
        auto newer = sample_;
        newer.version = "2";
        newer.file = "v2/samplecity.vec";
        if (!bytes.empty()) newer.bytes = bytes;
        if (stallAt > 0) server_.stallAt(newer.file, stallAt);
        server_.setNewer({newer});
        return service().downloadedCityPacks()[0];
    }
    // A record in the service's table, as a download left it.
    NVMCityPackPtr record(const std::string& name, NVMCityPackStatus status, double started,
                          int reason = 0) {
        auto p = std::make_shared<NVMCityPack>(&service());
        p->setName(name);
        p->setVersion("1");
        p->setSize(2 << 20);
        p->setDownloadUrl(server_.base() + "/packs/" + name + ".vec");
        p->setDownloadStartTime(started);
        p->setDownloadCompelteTime(started);
        service().registerCityPack(p);
        if (status == kNVMCityPackStatusPaused)
            p->didPausedForReason(reason);
        else if (status == kNVMCityPackStatusFailed)
            p->didFailedForReason(reason);
        else
            p->setStatus(status);
        return p;
    }
    static std::vector<std::string> rowNames(ui::TableView& table) {
        table.layoutIfNeeded();
        std::vector<std::string> names;
        for (int r = 0; r < table.numberOfRows(0); ++r)
            if (auto* c = dynamic_cast<ZVCityDownloadTableViewCell*>(table.cellForRow({0, r})))
                names.push_back(c->nameLabel().text());
        return names;
    }
    static void tap(ZVCityViewController& screen, ui::TableView& table, int row) {
        table.layoutIfNeeded();
        screen.didSelectRow(table, {0, row});
    }
    bool logged(int event) const {
        return std::find(events_.begin(), events_.end(), event) != events_.end();
    }

    std::vector<int> events_;
};

TEST_F(CityPackScreen, OpensOnTheDownloadManagerWithRowsInStatusOrder) {
    record("已下载市", kNVMCityPackStatusDownloaded, 1);
    record("失败市", kNVMCityPackStatusFailed, 2, kNVMCityPackFailedNotFound);
    record("暂停市", kNVMCityPackStatusPaused, 3, kNVMCityPackPausedByUser);
    record("等待市", kNVMCityPackStatusWaiting, 4);
    record("下载市", kNVMCityPackStatusDownloading, 5);
    auto screen = open(true);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->downloadManagerShowing());
    EXPECT_TRUE(logged(2203));
    EXPECT_FALSE(screen->downloadTableView().isHidden());
    EXPECT_TRUE(screen->provinceTableView().isHidden());
    EXPECT_EQ(rowNames(screen->downloadTableView()),
              (std::vector<std::string>{"下载市", "等待市", "暂停市", "失败市", "已下载市"}));

    // The switch leads to the city list and back.
    screen->switchButton().setOnAnimate(false);
    EXPECT_TRUE(logged(2202));
    EXPECT_FALSE(screen->provinceTableView().isHidden());
    EXPECT_TRUE(screen->downloadTableView().isHidden());
    EXPECT_EQ(screen->currentCityCell().nameLabel().text(), "正在定位你所在城市");
}

TEST_F(CityPackScreen, ATapActsByTheRowsStatus) {
    server_.setNotFound("失败市.vec");
    auto failed = record("失败市", kNVMCityPackStatusFailed, 1, kNVMCityPackFailedNotFound);
    auto done = record("已下载市", kNVMCityPackStatusDownloaded, 2);
    done->setLevel(12);
    auto screen = open(false);
    screen->switchButton().setOffAnimate(false);
    auto& table = screen->downloadTableView();
    ASSERT_EQ(screen->downloadCities().size(), 2u);

    // Failed: paused by the user.
    tap(*screen, table, 0);
    EXPECT_EQ(failed->status(), kNVMCityPackStatusPaused);
    EXPECT_EQ(failed->pausedReason(), kNVMCityPackPausedByUser);
    EXPECT_TRUE(logged(2209));

    // Paused, off Wi-Fi: asks first and leaves the pack alone when told not to.
    net::test::set(net::kReachableViaWWAN);
    tap(*screen, table, 0);
    ASSERT_TRUE(screen->alert());
    EXPECT_EQ(screen->alert()->tag(), ZVCityViewController::kContinueWiFiAlertTag);
    EXPECT_EQ(screen->alert()->title(), "WIFI无连接");
    screen->alertViewClickedButtonAtIndex(*screen->alert(), 0);
    EXPECT_EQ(failed->status(), kNVMCityPackStatusPaused);
    EXPECT_TRUE(logged(2210));

    // Paused, on Wi-Fi: continued (and the server's 404 fails it again).
    net::test::set(net::kReachableViaWiFi);
    tap(*screen, table, 0);
    EXPECT_NE(failed->status(), kNVMCityPackStatusPaused);
    ASSERT_TRUE(waitForStatus(failed, kNVMCityPackStatusFailed));
    EXPECT_EQ(failed->failedReason(), kNVMCityPackFailedNotFound);

    // Downloaded without an update: the city on the search screen's map.
    tap(*screen, table, 1);
    EXPECT_EQ(screen->cityPack(), done);
    const auto& trace = ui::Navigator::shared().trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().url, "Zuvo://search");
    EXPECT_EQ(trace.back().transition, unsigned(ui::animation::kTransitionCurlUp));
    EXPECT_TRUE(logged(2204));
}

// In edit mode a finger on a row's body is for deleting: it neither opens the map nor pauses.
TEST_F(CityPackScreen, ATapInEditModeLeavesTheRowAlone) {
    auto waiting = record("等待市", kNVMCityPackStatusWaiting, 1);
    record("已下载市", kNVMCityPackStatusDownloaded, 2);
    auto screen = open(false);
    screen->switchButton().setOffAnimate(false);
    auto& table = screen->downloadTableView();
    table.layoutIfNeeded();
    ui::Window* window = table.window();
    ASSERT_TRUE(window);
    auto fingerOn = [&](int row) {
        window->layoutTree();
        const ui::Point at = table.convertPointTo({60, row * 59.0 + 29}, window);
        window->touch(ui::TouchPhase::kBegan, {at}, ns::Clock::monotonic());
        window->touch(ui::TouchPhase::kEnded, {at}, ns::Clock::monotonic());
    };
    screen->tabBarButtonTouched(screen->tabbar(), screen->tabbar().rightButton(), 0);
    ASSERT_TRUE(table.isEditing());
    const size_t opened = ui::Navigator::shared().trace().size();
    fingerOn(0);
    fingerOn(1);
    EXPECT_EQ(waiting->status(), kNVMCityPackStatusWaiting);
    EXPECT_EQ(ui::Navigator::shared().trace().size(), opened);
    EXPECT_FALSE(logged(2204));

    // Out of edit mode the same finger opens the downloaded city.
    screen->tabBarButtonTouched(screen->tabbar(), screen->tabbar().rightButton(), 0);
    ASSERT_FALSE(table.isEditing());
    fingerOn(1);
    EXPECT_TRUE(logged(2204));
}

TEST_F(CityPackScreen, ADownloadedPackWithANewerVersionIsUpdatedByATap) {
    auto old = downloadedWithANewerVersion("", 0.5);
    ASSERT_TRUE(old);

    // The first appearance checks the downloaded packs for newer versions.
    auto screen = open(true);
    ASSERT_TRUE(runUntil([&] { return old->isUpdateAvailable(); }));
    auto& table = screen->downloadTableView();
    table.layoutIfNeeded();
    auto* row = dynamic_cast<ZVCityDownloadTableViewCell*>(table.cellForRow({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->upgradable());
    EXPECT_TRUE(row->operaButton().viewWithTag(ZVCityDownloadTableViewCell::kUpdateLabelTag));

    tap(*screen, table, 0);
    EXPECT_TRUE(logged(2208));
    auto update = service().getUpgradeCityPackFor(*old);
    ASSERT_TRUE(update);
    EXPECT_NE(update->status(), kNVMCityPackStatusNone);
    // The old pack, its newer version queued, leaves the rows to it.
    ASSERT_EQ(screen->downloadCities().size(), 1u);
    EXPECT_EQ(screen->downloadCities()[0], update);
    server_.releaseStalls();
}

// An update whose bytes are no package fails as a bad download: its row must not send the
// user to clear a disk that has room.
TEST_F(CityPackScreen, AnUpdateThatIsNoPackageReadsAsAFailedDownload) {
    auto old = downloadedWithANewerVersion(std::string(bytes_.size(), 'x'), 0);
    ASSERT_TRUE(old);

    auto screen = open(true);
    ASSERT_TRUE(runUntil([&] { return old->isUpdateAvailable(); }));
    auto& table = screen->downloadTableView();
    tap(*screen, table, 0);
    auto update = service().getUpgradeCityPackFor(*old);
    ASSERT_TRUE(update);
    ASSERT_TRUE(waitForStatus(update, kNVMCityPackStatusFailed));
    runFor(1);
    table.layoutIfNeeded();
    auto* row = dynamic_cast<ZVCityDownloadTableViewCell*>(table.cellForRow({0, 0}));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->cityPack(), update);
    EXPECT_EQ(row->statusText(), "下载失败");
    EXPECT_EQ(row->statusLabel().text(), "下载失败");
    EXPECT_FALSE(row->statusLabel().isHidden());
}

TEST_F(CityPackScreen, EmptyManagerShowsItsHintAndNoEditButton) {
    auto screen = open(true);
    EXPECT_FALSE(screen->emptyView().isHidden());
    EXPECT_TRUE(screen->downloadTableView().isHidden());
    EXPECT_FALSE(screen->tabbar().rightButton().isEnabled());
}

TEST_F(CityPackScreen, DeletingInAProvinceDownloadedAsAWholeOffersItsDownloadAgain) {
    const std::string province = "江东省";
    auto pack = service().cityPackWithName(city_);
    ASSERT_TRUE(pack);
    auto screen = open(false);
    // The province row queues its cities and records the province.
    ZVProvincePackTableViewCell row("city.province.city");
    auto provinces = service().provinces();
    ASSERT_FALSE(provinces.empty());
    row.setProvincePack(provinces[0]);
    row.setDelegate(screen);
    row.downloadProvince();
    EXPECT_TRUE(ZuvoPreference::sharedInstance().isDownloadingProvince(province));
    ASSERT_TRUE(runUntil([] { return service().downloadedCityPacks().size() == 1; }));
    row.updateStatus();
    EXPECT_EQ(row.status(), ZVProvincePackTableViewCell::kStateDownloaded);

    screen->switchButton().setOffAnimate(false);
    ASSERT_EQ(screen->downloadCities().size(), 1u);
    screen->commitEditingStyle(screen->downloadTableView(), ui::EditingStyle::kDelete, {0, 0});
    ASSERT_TRUE(screen->alert());
    EXPECT_EQ(screen->alert()->message(), "删除地图包后，浏览" + city_ + "地图需连接网络。");
    screen->alertViewClickedButtonAtIndex(*screen->alert(), 1);
    EXPECT_TRUE(logged(2207));
    EXPECT_TRUE(screen->downloadCities().empty());
    EXPECT_FALSE(screen->emptyView().isHidden());
    EXPECT_TRUE(ZuvoPreference::sharedInstance().isDeletedCityPackInDownloadingProvince(province));
    row.updateStatus();
    EXPECT_EQ(row.status(), ZVProvincePackTableViewCell::kStateDownload);
    EXPECT_FALSE(ZuvoPreference::sharedInstance().isDownloadingProvince(province));
}

// Deleting the last pack in edit mode empties the manager; its row hears the deletion (event
// 2206), and going to the city list, which ends the edit mode, finds a table without rows.
TEST_F(CityPackScreen, DeletingTheLastPackInEditModeThenShowingTheCityList) {
    auto pack = service().cityPackWithName(city_);
    ASSERT_TRUE(pack);
    pack->startDownload();
    ASSERT_TRUE(runUntil([&] { return pack->status() == kNVMCityPackStatusDownloaded; }));
    auto screen = open(false);
    screen->switchButton().setOffAnimate(false);  // "下载管理"
    ASSERT_TRUE(screen->downloadManagerShowing());
    ASSERT_EQ(rowNames(screen->downloadTableView()), (std::vector<std::string>{city_}));
    screen->tabBarButtonTouched(screen->tabbar(), screen->tabbar().rightButton(), 0);
    ASSERT_TRUE(screen->downloadTableView().isEditing());
    events_.clear();

    screen->commitEditingStyle(screen->downloadTableView(), ui::EditingStyle::kDelete, {0, 0});
    ASSERT_TRUE(screen->alert());
    screen->alertViewClickedButtonAtIndex(*screen->alert(), 1);
    runFor(1);
    EXPECT_EQ(pack->status(), kNVMCityPackStatusNone);
    EXPECT_TRUE(logged(2207));
    EXPECT_TRUE(logged(2206));
    EXPECT_TRUE(screen->downloadCities().empty());
    EXPECT_EQ(screen->downloadTableView().numberOfRows(0), 0);

    screen->switchButton().setOnAnimate(false);
    runFor(1);
    EXPECT_FALSE(screen->downloadTableView().isEditing());
    EXPECT_FALSE(screen->provinceTableView().isHidden());
}

TEST_F(CityPackScreen, DownloadRowTextsFollowThePack) {
    struct Case {
        NVMCityPackStatus status;
        int reason;
        const char* text;
        bool red;
        int operateType;
    };
    const Case cases[] = {
        {kNVMCityPackStatusWaiting, 0, "等待下载", false, 0},
        {kNVMCityPackStatusStarting, 0, "正在开始", false, 0},
        {kNVMCityPackStatusDownloading, 0, "正在下载", false, 0},
        {kNVMCityPackStatusPaused, kNVMCityPackPausedWiFiLost, "无WIFI，暂停", true, 1},
        {kNVMCityPackStatusPaused, kNVMCityPackPausedByUser, "暂停下载", true, 1},
        {kNVMCityPackStatusFailed, 0, "下载失败", true, 0},
        {kNVMCityPackStatusFailed, 1, "网络异常", true, 0},
        {kNVMCityPackStatusFailed, 2, "存储空间不足", true, 0},
        {kNVMCityPackStatusFailed, 3, "无法下载", true, 0},
        {kNVMCityPackStatusFailed, 9, "", true, 0},
        {kNVMCityPackStatusDownloaded, 0, "下载完成", false, 2},
    };
    const ui::Color grey = ui::Color::hex(0x808080);
    for (const auto& c : cases) {
        auto pack = record("市", c.status, 1, c.reason);
        auto cell = std::make_shared<ZVCityDownloadTableViewCell>("city.download");
        cell->setCityPack(pack);
        cell->fillData();
        EXPECT_EQ(cell->statusText(), c.text) << c.status << "/" << c.reason;
        EXPECT_EQ(cell->statusLabel().textColor() != grey, c.red) << c.text;
        EXPECT_EQ(cell->operateType(), c.operateType) << c.text;
        // A downloaded pack's version says what it is.
        if (c.status == kNVMCityPackStatusDownloaded) {
            EXPECT_EQ(cell->versionLabel().text(), "版本1");
            EXPECT_FALSE(cell->versionLabel().isHidden());
        }
        service().deleteCityPack(*pack);
    }

    // The percentage is the whole part of progress / total; an unknown total shows none.
    auto pack = record("市", kNVMCityPackStatusDownloading, 1);
    auto cell = std::make_shared<ZVCityDownloadTableViewCell>("city.download");
    cell->setCityPack(pack);
    pack->setTotal(800);
    pack->setProgress(300);
    cell->fillData();
    EXPECT_EQ(cell->percentLabel().text(), "37%");
    EXPECT_FALSE(cell->percentLabel().isHidden());
    EXPECT_FLOAT_EQ(cell->progressView().progress(), 0.375f);
    // Queued before its size is known.
    pack->setTotal(0);
    pack->setStatus(kNVMCityPackStatusWaiting);
    cell->fillData();
    EXPECT_EQ(cell->percentLabel().text(), "0%");
    EXPECT_TRUE(cell->percentLabel().isHidden());
    EXPECT_FLOAT_EQ(cell->progressView().progress(), 0);

    // A pack that cannot be had: the button pauses it, and it then reads as paused.
    server_.setNotFound("市.vec");
    pack->didFailedForReason(kNVMCityPackFailedNotFound);
    cell->fillData();
    EXPECT_EQ(cell->operateType(), ZVCityDownloadTableViewCell::kOperatePause);
    cell->operaButton().sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(pack->pausedReason(), kNVMCityPackPausedByUser);
    cell->fillData();
    EXPECT_EQ(cell->statusText(), "暂停下载");
    EXPECT_EQ(cell->operateType(), ZVCityDownloadTableViewCell::kOperateContinue);
    EXPECT_TRUE(logged(2209));
}

}  // namespace
