// The sample city's offline pack in the application: the script a person would follow
// downloads it from the settings screen's "城市" entry, and with the tile service stopped the
// map on the city still draws, from the pack alone, and a route is still planned. It does so on
// a home that earlier runs used as well as on a new one, and a download that cannot reach the
// pack server says so in its rows.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "app/CityPack/NVMCityPackService.h"
#include "app/CityPack/Screen/ZVCityViewController.h"
#include "app/Route/ZVRouteViewController.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tests/tools/zuvo/Journey.h"
#include "tools/packserver/FakePackServer.h"
#include "tools/zuvo/Script.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

// The share of the map area (under the bars, above the zoom label) in water colour: the
// river through the city's centre, which the views before the tiles stopped never showed at
// this level.
double waterShare(const gfx::Image& shot) {
    int water = 0, all = 0;
    const int top = shot.pixelHeight() * 70 / 480, bottom = shot.pixelHeight() * 420 / 480;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < shot.pixelWidth(); ++x, ++all) {
            const gfx::Argb p = shot.pixel(x, y);
            const int r = int(gfx::redOf(p)), g = int(gfx::greenOf(p)), b = int(gfx::blueOf(p));
            water += b > r + 40 && b > g + 10;
        }
    return all ? double(water) / all : 0;
}

// Another program listening at an address.
struct Listener {
    int fd = -1;
    bool listen(const std::string& host, int port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // As servers do, past the connections of the last one there still closing.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        return fd >= 0 && ::inet_pton(AF_INET, host.c_str(), &a.sin_addr) == 1 &&
               ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
    }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
};

NVMCityPackService& service() {
    return NVMCityPackService::sharedInstance();
}

// What a failed download leaves to look at: the packs under way with their state, the screen on
// top and what covers it.
std::string whereThingsStand() {
    std::string out;
    for (const auto& p : service().downloadingCityPacks())
        out += p->fullName() + " status " + std::to_string(int(p->status())) + " progress " +
               std::to_string(p->progress()) + " paused " + std::to_string(p->pausedReason()) +
               " failed " + std::to_string(p->failedReason()) + "\n";
    if (auto* top = ui::Navigator::shared().topViewController())
        out += std::string("top screen ") + typeid(*top).name() + "\n";
    if (auto* window = ui::Application::shared().keyWindow())
        for (const auto& v : window->subviews()) {
            const ui::View& view = *v;
            out += std::string("over it ") + typeid(view).name() + "\n";
        }
    return out;
}

class CityPackEndToEnd : public tools::test::Journey {
  protected:
    // Launched on the sandbox's home (a new one the first time, else the one the last launch
    // left), with the city list in before the screen takes it; past the first launch's slides
    // and upgrade offer when `pastTheFirstScreens` (a script's first steps go past them
    // otherwise).
    void launchOnTheHome(bool pastTheFirstScreens = false) {
        if (app) endOnTheSameHome();
        // Packs download on Wi-Fi only; the machine's own reading (none, in a network namespace
        // with only loopback) is not what this test is about.
        net::test::set(net::kReachableViaWiFi);
        std::string error;
        if (pastTheFirstScreens) {
            ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
        } else {
            ASSERT_TRUE(launch(tools::ZuvoPosition::kFixed, &error)) << error;
        }
        // The process's service from this home and these fakes, whatever an earlier test left.
        service().reset();
        ASSERT_TRUE(app->waitInRealTime([] { return !service().hotCities().empty(); }));
    }

    // The offline journey into out(), on the home's first launch: the sample city's pack
    // downloaded, the map on the city drawn from it with the tile service stopped, and a route
    // planned to the park.
    void offlineJourney() {
        const std::string folder = out();
        auto steps = script("offline");
        ASSERT_FALSE(steps.error);
        // The download runs on threads of its own, at the machine's pace: the script goes on
        // once it has ended, from the switch to the download manager.
        const auto manager = std::find_if(steps.steps.begin(), steps.steps.end(), [](auto& s) {
            return s.kind == tools::ScriptStep::kTap && s.numbers == std::vector<double>{200, 42};
        });
        ASSERT_NE(manager, steps.steps.end());
        tools::ParsedScript toTheManager, rest;
        toTheManager.steps.assign(steps.steps.begin(), manager);
        rest.steps.assign(manager, steps.steps.end());
        std::string error;
        ASSERT_TRUE(app->run(toTheManager, folder, &error)) << error;
        app->waitInRealTime([] { return !service().downloadedCityPacks().empty(); });
        const std::string before = whereThingsStand();
        ASSERT_TRUE(app->run(rest, folder, &error)) << error;

        const auto downloaded = service().downloadedCityPacks();
        ASSERT_EQ(downloaded.size(), 1u) << "before the manager:\n"
                                         << before << "at the end:\n"
                                         << whereThingsStand();
        EXPECT_TRUE(downloaded[0]->packageInfo());
        const auto pack = ns::files::readAll(ns::paths::documents() + "/samplecity.vec");
        const auto source =
            ns::files::readAll((tools::cityFolder() / "storage" / "samplecity.vec").string());
        ASSERT_TRUE(pack && source);
        EXPECT_EQ(*pack, *source);
        const auto shot = gfx::Image::fromFile(folder + "/04-offline.png", 1);
        ASSERT_TRUE(shot);
        EXPECT_GT(waterShare(*shot), 0.02);
        // The route service still plans with the tiles gone.
        auto* route = tools::test::routeScreenWithARoute();
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(std::any_cast<std::string>(route->routeParams().at(kNavMapRouteParamEndName)),
                  "人民公园");
    }

    // The offline journey as the program's next launch on the sandbox's home, a process of its
    // own: what it leaves says the pack was downloaded (or there already), the map drawn from
    // it with the tile service stopped, and the route screen opened on the route to the park.
    void offlineJourneyInAProcessOfItsOwn() {
        ASSERT_TRUE(runAgainInItsOwnProcess("offline", "", true));
        const auto pack = ns::files::readAll(ns::paths::documents() + "/samplecity.vec");
        const auto source =
            ns::files::readAll((tools::cityFolder() / "storage" / "samplecity.vec").string());
        ASSERT_TRUE(pack && source);
        EXPECT_EQ(*pack, *source);
        const auto shot = gfx::Image::fromFile(out() + "/04-offline.png", 1);
        ASSERT_TRUE(shot);
        EXPECT_GT(waterShare(*shot), 0.02);
        // The route screen's orange bar, where the search input's is green.
        const auto route = gfx::Image::fromFile(out() + "/06-route.png", 1);
        ASSERT_TRUE(route);
        const gfx::Argb bar = route->pixel(300, 100);
        EXPECT_GT(gfx::redOf(bar), 200u) << std::hex << bar;
        EXPECT_LT(gfx::blueOf(bar), 100u) << std::hex << bar;
    }

    // ---- a person at the city pack screen ----
    static ui::Window& window() { return *ui::Application::shared().keyWindow(); }
    void wait(double seconds) {
        app->advance(seconds);
        app->giveRealTime(seconds);
    }
    // A finger on the view's centre; false when there is none.
    bool tapView(const ui::View* v, double then = 1) {
        if (!v) return false;
        const ui::Point at = v->convertPointTo(v->bounds().center(), &window());
        app->tap(at.x, at.y);
        wait(then);
        return true;
    }
    // The shown button of that title, where a finger finds it.
    static ui::Button* titled(const std::string& title, ui::View* in = nullptr) {
        ui::View& root = in ? *in : window();
        if (root.isHidden() || root.alpha() <= 0.01) return nullptr;
        if (auto* b = dynamic_cast<ui::Button*>(&root); b && b->currentTitle() == title) return b;
        for (auto it = root.subviews().rbegin(); it != root.subviews().rend(); ++it)
            if (auto* b = titled(title, it->get())) return b;
        return nullptr;
    }
    static ZVCityViewController* cityScreen() {
        return dynamic_cast<ZVCityViewController*>(ui::Navigator::shared().topViewController());
    }
    // The settings screen's "城市", as the offline journey opens it.
    void openTheCityList() {
        app->open("Zuvo://more");
        wait(1);
        app->tap(59, 286);
        wait(2);
    }
    // The city list's row of the sample city, the first hot city.
    static ZVCityTableViewCell* sampleCityRow(ZVCityViewController& screen) {
        auto& table = screen.cityTableView();
        table.layoutIfNeeded();
        return dynamic_cast<ZVCityTableViewCell*>(table.cellForRow({0, 0}));
    }
    // The download manager's rows deleted as a person deletes them: "下载管理", the edit
    // button, each row's "删除", then the alert's "删除".
    void deleteEveryPackInTheManager() {
        openTheCityList();
        ASSERT_TRUE(cityScreen());
        app->tap(200, 42);
        wait(1);
        auto* screen = cityScreen();
        ASSERT_TRUE(screen && screen->downloadManagerShowing());
        ASSERT_TRUE(tapView(&screen->tabbar().rightButton()));
        ASSERT_TRUE(screen->downloadTableView().isEditing());
        for (int i = 0; i < 4 && !screen->downloadCities().empty(); ++i) {
            ASSERT_TRUE(tapView(titled(ui::TableView::kDeleteTitle, &screen->downloadTableView())));
            ASSERT_TRUE(alert());
            ASSERT_TRUE(tapView(titled("删除", alert())));
        }
        EXPECT_TRUE(screen->downloadCities().empty());
        EXPECT_TRUE(service().downloadedCityPacks().empty());
        EXPECT_FALSE(ns::files::exists(ns::paths::documents() + "/samplecity.vec"));
    }
};

TEST_F(CityPackEndToEnd, TheDownloadedCityDrawsWithTheTileServiceStopped) {
    launchOnTheHome();
    offlineJourney();
}

// What an earlier run left on the home before the offline journey runs on it.
enum class EarlierRun {
    kOpenedTheCityList,      // the settings' "城市" opened, the catalogue cached, nothing more
    kTheJourney,             // the same journey: the pack is downloaded already
    kTheJourneyThenDeleted,  // the same journey, then the pack deleted in the download manager
    // The city list opened, then, before the next launch, the address its server had taken by
    // another program: the cached catalogue names a server that is gone
    kOpenedTheCityListThenItsAddressWasTaken,
    // The city list opened, then the home's note of the server's address lost, or left
    // unreadable: the next server listens elsewhere, whatever the cached catalogue names
    kOpenedTheCityListThenItsAddressFileWasLost,
    kOpenedTheCityListThenItsAddressFileWasUnreadable
};

class CityPackOnAUsedHomeEndToEnd : public CityPackEndToEnd,
                                    public ::testing::WithParamInterface<EarlierRun> {};

TEST_P(CityPackOnAUsedHomeEndToEnd, TheJourneyDownloadsAndDrawsTheCityAsOnANewHome) {
    switch (GetParam()) {
        case EarlierRun::kOpenedTheCityList:
            launchOnTheHome(true);
            openTheCityList();
            ASSERT_TRUE(cityScreen());
            break;
        case EarlierRun::kTheJourney:
            launchOnTheHome();
            offlineJourney();
            break;
        case EarlierRun::kTheJourneyThenDeleted:
            launchOnTheHome();
            offlineJourney();
            deleteEveryPackInTheManager();
            break;
        case EarlierRun::kOpenedTheCityListThenItsAddressWasTaken:
        case EarlierRun::kOpenedTheCityListThenItsAddressFileWasLost:
        case EarlierRun::kOpenedTheCityListThenItsAddressFileWasUnreadable:
            launchOnTheHome(true);
            openTheCityList();
            ASSERT_TRUE(cityScreen());
            break;
    }
    if (HasFatalFailure()) return;
    const std::string keptPath = sandbox.root() + "/.pack-server";
    const std::string kept = ns::files::readAll(keptPath).value_or("");
    ASSERT_EQ(kept, app->packs().host() + ":" + std::to_string(app->packs().port()) + "\n");
    const std::string host = app->packs().host();
    const int port = app->packs().port();
    endOnTheSameHome();
    Listener taker;
    if (GetParam() == EarlierRun::kOpenedTheCityListThenItsAddressWasTaken) {
        ASSERT_TRUE(taker.listen(host, port));
    }
    if (GetParam() == EarlierRun::kOpenedTheCityListThenItsAddressFileWasLost) {
        ASSERT_TRUE(ns::files::removeAll(keptPath));
    }
    if (GetParam() == EarlierRun::kOpenedTheCityListThenItsAddressFileWasUnreadable) {
        ASSERT_TRUE(ns::files::writeAtomically(keptPath, std::string(4096, '\xff')));
    }
    offlineJourneyInAProcessOfItsOwn();
    // The server stays where it was, unless another program took its place or the home lost
    // where it was.
    const std::string now = ns::files::readAll(keptPath).value_or("");
    if (GetParam() == EarlierRun::kOpenedTheCityList || GetParam() == EarlierRun::kTheJourney ||
        GetParam() == EarlierRun::kTheJourneyThenDeleted)
        EXPECT_EQ(now, kept);
    else
        EXPECT_NE(now, kept);
}

INSTANTIATE_TEST_SUITE_P(
    Homes, CityPackOnAUsedHomeEndToEnd,
    ::testing::Values(EarlierRun::kOpenedTheCityList, EarlierRun::kTheJourney,
                      EarlierRun::kTheJourneyThenDeleted,
                      EarlierRun::kOpenedTheCityListThenItsAddressWasTaken,
                      EarlierRun::kOpenedTheCityListThenItsAddressFileWasLost,
                      EarlierRun::kOpenedTheCityListThenItsAddressFileWasUnreadable),
    [](const auto& info) -> std::string {
        switch (info.param) {
            case EarlierRun::kOpenedTheCityList:
                return "AfterTheCityListWasOpened";
            case EarlierRun::kTheJourney:
                return "AfterTheSameJourney";
            case EarlierRun::kTheJourneyThenDeleted:
                return "AfterThePackWasDeleted";
            case EarlierRun::kOpenedTheCityListThenItsAddressWasTaken:
                return "AfterItsServersAddressWasTaken";
            case EarlierRun::kOpenedTheCityListThenItsAddressFileWasLost:
                return "AfterTheHomeLostItsServersAddress";
            case EarlierRun::kOpenedTheCityListThenItsAddressFileWasUnreadable:
                return "AfterItsServersAddressNoLongerRead";
        }
        return "";
    });

// The pack server gone, a download the city list starts cannot connect: its rows say it has
// stopped ("已暂停" on the city's row and on the row of the user's city, "网络异常" in red in
// the download manager) rather than "下载中" for ever, and the screen stays whole.
TEST_F(CityPackEndToEnd, ADownloadThatCannotConnectSaysSoInItsRows) {
    launchOnTheHome(true);
    app->packs().stop();
    openTheCityList();
    auto* screen = cityScreen();
    ASSERT_TRUE(screen);
    auto* row = sampleCityRow(*screen);
    ASSERT_TRUE(row && row->cityPack());
    const auto pack = row->cityPack();
    ASSERT_EQ(pack->status(), kNVMCityPackStatusNone);
    app->tap(288, 152);
    wait(0.5);
    ASSERT_TRUE(app->waitInRealTime([&] {
        const auto h = service().holderFor(pack->fullName());
        return h && h->pack()->status() == kNVMCityPackStatusFailed;
    })) << whereThingsStand();
    wait(1);
    const auto failed = service().holderFor(pack->fullName())->pack();
    EXPECT_EQ(failed->failedReason(), kNVMCityPackFailedNetwork);

    row = sampleCityRow(*screen);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->operateButton().currentTitle(), "已暂停");
    // The position stands in the sample city: its row heads the list.
    auto& current = screen->currentCityCell();
    ASSERT_TRUE(current.cityPack());
    EXPECT_EQ(current.cityPack()->name(), pack->name());
    EXPECT_EQ(current.operateButton().currentTitle(), "已暂停");
    EXPECT_FALSE(current.operateButton().isEnabled());

    // "下载管理": the row says why.
    app->tap(200, 42);
    wait(1);
    ASSERT_TRUE(screen->downloadManagerShowing());
    auto& table = screen->downloadTableView();
    table.layoutIfNeeded();
    ASSERT_EQ(table.numberOfRows(0), 1);
    auto* managed = dynamic_cast<ZVCityDownloadTableViewCell*>(table.cellForRow({0, 0}));
    ASSERT_TRUE(managed);
    EXPECT_EQ(managed->statusLabel().text(), "网络异常");
    EXPECT_FALSE(managed->statusLabel().isHidden());
    EXPECT_GT(managed->statusLabel().textColor().r, 0.8);
    // The screen whole: its table and bottom bar shown, the bar's edit button usable.
    EXPECT_FALSE(table.isHidden());
    EXPECT_FALSE(screen->tabbar().isHidden());
    EXPECT_TRUE(screen->tabbar().rightButton().isEnabled());
}

}  // namespace

// A download a kill stopped part way, its record left "downloading" beside its part file or
// left "waiting", resumes at the next launch, a process of its own, as the service starts, and
// there ends before the map has read its data store's resources: it is imported as any other all
// the same, with no failure said (and none of storage), and the launch after keeps the record
// and the file.
class CityPackResumedEndToEnd : public CityPackEndToEnd,
                                public ::testing::WithParamInterface<NVMCityPackStatus> {};

TEST_P(CityPackResumedEndToEnd, TheNextLaunchImportsItAndTheOneAfterKeepsIt) {
    launchOnTheHome();
    const auto cities = service().hotCities();
    ASSERT_FALSE(cities.empty());
    service().downloadCityPack(cities[0]);
    ASSERT_TRUE(app->waitInRealTime([] { return !service().downloadedCityPacks().empty(); }))
        << whereThingsStand();
    const auto done = service().downloadedCityPacks()[0];
    const std::string package = done->absolutePath();
    const std::string part = ns::paths::documents() + "/" + done->downloadingTempFileName();
    const std::string bytes = ns::files::readAll(package).value_or("");
    constexpr size_t kPart = 16384;
    ASSERT_GT(bytes.size(), kPart);
    endOnTheSameHome();

    // What the kill left.
    const std::string record = done->metaFilePath();
    auto left = NVMCityPack::desearializeFromFile(record, &service());
    ASSERT_TRUE(left);
    const bool downloading = GetParam() == kNVMCityPackStatusDownloading;
    left->setStatus(GetParam());
    left->setProgress(downloading ? int32_t(kPart) : 0);
    ASSERT_TRUE(left->doSearialize());
    ASSERT_TRUE(ns::files::removeAll(package));
    if (downloading) {
        ASSERT_TRUE(ns::files::writeAtomically(part, bytes.substr(0, kPart)));
    }

    // The resumed download ends before the map draws its first frame and so before its data
    // store has read its resources.
    std::string steps = "packs\n";
    for (int i = 0; i < 5; ++i) steps += "wait 2\n";
    const std::string script = sandbox.root() + "/resume.txt";
    ASSERT_TRUE(ns::files::writeAtomically(script, steps));
    const std::string logPath = sandbox.root() + "/resume.log";
    const std::string command = std::string("ZUVO_NETWORK=wifi ") + ZUVO_BIN +
                                " --headless --script " + script + " --out " + out() + " > " +
                                logPath + " 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = ns::files::readAll(logPath).value_or("");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("failed to import city pack"), std::string::npos) << log;
    EXPECT_NE(log.find("joins it at its first scan"), std::string::npos) << log;
    EXPECT_EQ(ns::files::readAll(package).value_or(""), bytes) << log;
    EXPECT_FALSE(ns::files::exists(part));
    const auto resumed = NVMCityPack::desearializeFromFile(record, &service());
    ASSERT_TRUE(resumed) << log;
    EXPECT_EQ(resumed->status(), kNVMCityPackStatusDownloaded)
        << "failed reason " << resumed->failedReason() << "\n"
        << log;

    launchOnTheHome();
    const auto kept = service().downloadedCityPacks();
    ASSERT_EQ(kept.size(), 1u) << whereThingsStand();
    EXPECT_EQ(kept[0]->fullName(), done->fullName());
    EXPECT_TRUE(kept[0]->packageInfo());
    EXPECT_EQ(ns::files::readAll(package).value_or(""), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    LeftByAKill, CityPackResumedEndToEnd,
    ::testing::Values(kNVMCityPackStatusDownloading, kNVMCityPackStatusWaiting),
    [](const auto& info) {
        return std::string(info.param == kNVMCityPackStatusDownloading ? "Downloading" : "Waiting");
    });
