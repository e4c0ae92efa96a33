// The application from its first launch on the sample city with the fake services: the launch
// steps, the engine's folder, the slides before the upgrade check, background and foreground,
// screen URLs, and a crash reported at the next launch.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <leveldb/db.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/QMLocationLogger.h"
#include "Common/Log/WebLogger.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Home/ZVFeedbackViewController.h"
#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Home/ZVPageCurlHandle.h"
#include "app/Home/ZVRecommendViewController.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Kit/ZVToastView.h"
#include "app/Search/ZVPoi.h"
#include "app/Search/ZVSearchScreens.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Share/ZVTrafficTips.h"
#include "app/Shell/QMMapState.h"
#include "app/Shell/ZVCrashReport.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoAppChecks.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/engine/NQEMapView.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/HomeFolders.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/samplecity/SampleCity.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

constexpr const char* kUpgradePath = "/contentservice/appversion/iphone.json";

class AppLaunchEndToEnd : public ::testing::Test {
  protected:
    ~AppLaunchEndToEnd() override {
        app.reset();
        forgetProcess();
    }
    static void forgetProcess() { tools::forgetProcess(); }
    void start(const std::function<void()>& beforeLaunch = {}) {
        app = std::make_unique<tools::ZuvoApp>();
        std::string error;
        ASSERT_TRUE(app->prepare(true, &error)) << error;
        app->api().setOnChange([] { ns::RunLoop::main().wake(); });
        if (beforeLaunch) beforeLaunch();
        app->launch();
    }
    void relaunch() {
        app.reset();
        forgetProcess();
        start();
    }
    ZuvoAppDelegate& delegate() { return *app->delegate(); }
    size_t seen(const char* path) { return app->api().seen(path).size(); }
    bool runUntil(const std::function<bool()>& done) {
        return ns::RunLoop::main().runUntil(done, 20);
    }
    void swipeThroughTheSlides() {
        for (int page = 0; page < 3; ++page) {
            app->drag(300, 240, 20, 240);
            app->advance(1);
        }
    }

    platform::test::Sandbox sandbox;
    std::unique_ptr<tools::ZuvoApp> app;
};

}  // namespace

TEST_F(AppLaunchEndToEnd, TheLaunchRunsItsStepsInOrderAndPreparesTheEngine) {
    start();
    const auto& trace = delegate().launchTrace();
    ASSERT_GE(trace.size(), 34u);
    const std::vector<std::string> first = {"crashHook", "environment _product.id=4",
                                            "NaviEngine.clearLogs", "styleSheet"};
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 4), first);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "launchTimes=1"), trace.end());
    const auto firstPattern = std::find(trace.begin(), trace.end(), "map *");
    ASSERT_NE(firstPattern, trace.end());
    const auto& patterns = ZVScreenMap::patterns();
    for (size_t i = 0; i < patterns.size(); ++i)
        EXPECT_EQ(*(firstPattern + i), std::string("map ") + patterns[i].pattern);
    EXPECT_EQ(*(firstPattern + 24), "open Zuvo://newHomePage");
    EXPECT_EQ(trace.back(), "event 56");

    const std::string cacheData = ns::paths::documents() + "/cacheData";
    EXPECT_TRUE(ns::files::isDirectory(cacheData));
    EXPECT_EQ(delegate().naviEngine()->naviCtrl()->dataPath, cacheData);
    EXPECT_EQ(delegate().naviEngine()->naviCtrl()->uuid, UIDeviceExtension::keychainUDID());
}

TEST_F(AppLaunchEndToEnd, TheFirstUpgradeCheckWaitsUntilTheSlidesSlideOut) {
    start();
    ASSERT_TRUE(ZVInstructionManager::sharedInstance().isShowingInstrunction());
    app->advance(2);
    EXPECT_EQ(seen(kUpgradePath), 0u);
    swipeThroughTheSlides();
    EXPECT_FALSE(ZVInstructionManager::sharedInstance().isShowingInstrunction());
    EXPECT_TRUE(runUntil([&] { return seen(kUpgradePath) == 1; }));
}

// A first launch offers the typed input: the home page's go-to button shows the keyboard it
// opens from the start, and again after a relaunch.
TEST_F(AppLaunchEndToEnd, TheGoToButtonShowsTheTypedInputAFirstLaunchChooses) {
    const auto goTo = [] {
        const auto& screens = ui::Navigator::shared().rootViewController()->viewControllers();
        auto* button = screens.empty()
                           ? nullptr
                           : dynamic_cast<ui::Button*>(screens.front()->view()->viewWithTag(
                                 ZVNewHomePageViewController::kGotoTag));
        return button ? button->image(ui::control::kNormal) : nullptr;
    };
    start();
    ASSERT_TRUE(ZuvoPreference::sharedInstance().preferTypeInput());
    const auto keyboard = gfx::Image::named("goto_keyboard_btn_normal");
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(goTo(), keyboard);
    relaunch();
    EXPECT_EQ(goTo(), keyboard);
}

TEST_F(AppLaunchEndToEnd, BackgroundSavesTheMapAndHistoryAndForegroundRestoresTheMap) {
    start();
    swipeThroughTheSlides();
    ASSERT_TRUE(app->settle());
    auto place = std::make_shared<ZVPoi>();
    place->setName("人民公园");
    delegate().preference().addKeywordToHistory(place);
    const std::string history = ns::paths::documents() + "/history.txt";
    ns::files::removeAll(history);
    auto& map = delegate().mapView();
    const int type = map->mapType();

    app->background();
    EXPECT_EQ(map->mapType(), -1);
    EXPECT_TRUE(ns::files::exists(history));
    const auto defaults = ns::files::readAll(ns::UserDefaults::filePath());
    ASSERT_TRUE(defaults);
    EXPECT_NE(defaults->find("state.map"), std::string::npos);

    app->foreground();
    EXPECT_EQ(map->mapType(), type);
    EXPECT_TRUE(app->settle());
}

// Closing the window (or the end of a script) goes through the background like the system's end
// of the application: the next start shows the map where it was left.
TEST_F(AppLaunchEndToEnd, EndingTheAppSavesTheMapForTheNextStart) {
    start();
    swipeThroughTheSlides();
    ASSERT_TRUE(app->settle());
    const NVMMapPoint centre = delegate().mapView()->centerCoordinate();
    const NVMMapPoint moved{centre.x + 900, centre.y - 600};
    delegate().mapView()->setCenterCoordinateLevel(moved, 17, false);

    relaunch();
    auto& map = delegate().mapView();
    EXPECT_EQ(map->level(), 17);
    EXPECT_NEAR(map->centerCoordinate().x, moved.x, 2);
    EXPECT_NEAR(map->centerCoordinate().y, moved.y, 2);
}

// A journey leaves the map at level 18 among raised blocks. The home page's picture covers all
// of the map, so the launch draws it without them (its frame still completes the launch); they
// are drawn, rising, as soon as the cover is lifted off the map.
TEST_F(AppLaunchEndToEnd, RaisedBlocksUnderTheHomePageAreDrawnOnlyOnceTheCoverLifts) {
    start();
    swipeThroughTheSlides();
    ASSERT_TRUE(app->settle());
    const auto block = tools::SampleCity().buildingBlock();
    delegate().mapView()->setCenterCoordinateLevel({block.first, block.second}, 18, false);

    relaunch();
    ASSERT_TRUE(app->settle());
    const auto& map = delegate().mapView();
    ASSERT_EQ(map->level(), 18);
    const mapengine::MapView& engine = *map->rizozuVovView()->rizozuVovView();
    const auto& screens = ui::Navigator::shared().rootViewController()->viewControllers();
    auto* home = screens.empty()
                     ? nullptr
                     : dynamic_cast<ZVNewHomePageViewController*>(screens.front().get());
    ASSERT_TRUE(home && home->dragCurlView());
    EXPECT_TRUE(map->window()) << "the map lies under the page";
    EXPECT_TRUE(map->coveredByScreen());
    EXPECT_EQ(engine.buildingNodesDrawn(), 0);

    // Lifting the corner shows the map beneath.
    home->dragCurlView()->dragBy({300, 440}, {280, 420});
    ASSERT_TRUE(app->settle());
    EXPECT_FALSE(map->coveredByScreen());
    EXPECT_GT(engine.buildingNodesDrawn(), 0);
    // Fallen back, the cover hides them again; the map search screen shows them.
    home->dragCurlView()->release();
    ASSERT_TRUE(app->settle());
    EXPECT_TRUE(map->coveredByScreen());
    app->open("Zuvo://search");
    ASSERT_TRUE(app->settle());
    EXPECT_FALSE(map->coveredByScreen());
    EXPECT_GT(engine.buildingNodesDrawn(), 0);
}

// A launch on a used home asks for the traffic tips, and the fake answers as the service
// answers a client that is up to date: no network failure shows over the home page.
TEST_F(AppLaunchEndToEnd, ALaterLaunchGetsTheTrafficTipsWithoutAFailureToast) {
    start();
    swipeThroughTheSlides();
    relaunch();
    // Only the run loop turns, not the clock (a wait of the run loop's own moves it on to each
    // timer): the weather's retries stay where they are, and a loaded machine's late first fix
    // does not run them out into the weather's failure.
    const auto answered = [] {
        const auto* tips = ZVShareCenter::sharedInstance().tipsRequest();
        return tips && !tips->isLoading();
    };
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answered() && std::chrono::steady_clock::now() < bound)
        if (ns::RunLoop::main().runOnce() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(answered());
    const auto seen = app->api().seen("/volatile/navitips/json");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 200);
    ui::Window* window = ui::Application::shared().keyWindow();
    ASSERT_NE(window, nullptr);
    for (const auto& view : window->subviews())
        if (const auto toast = std::dynamic_pointer_cast<ZVToastView>(view)) {
            ADD_FAILURE() << "a toast over the home page: " << toast->label().text();
        }
}

// The tile cache of a home is the "cache" folder in Documents. However it was damaged, the map
// is drawn from the network and what it fetched is kept: from that launch on, and at the next.
// A damage a process: each takes three launches, and fifteen in one process hold more locks in
// the GL driver than the thread sanitizer's deadlock detector keeps track of.
class TileCacheDamage : public AppLaunchEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(TileCacheDamage, ADamagedTileCacheIsMendedOrStartedAnewAndKeepsTilesAgain) {
    namespace fs = std::filesystem;
    const auto filesOf = [](const fs::path& folder, const std::string& prefix) {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0)
                out.push_back(entry.path());
        return out;
    };
    const auto write = [](const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"manifest cut",
         [&](const fs::path& cache) {
             for (const auto& m : filesOf(cache, "MANIFEST-"))
                 fs::resize_file(m, fs::file_size(m) / 2);
         }},
        {"manifest removed",
         [&](const fs::path& cache) {
             for (const auto& m : filesOf(cache, "MANIFEST-")) fs::remove(m);
         }},
        {"current names a missing file",
         [&](const fs::path& cache) { write(cache / "CURRENT", "MANIFEST-999999\n"); }},
        {"random bytes in every file",
         [&](const fs::path& cache) {
             uint32_t seed = 7;
             for (const auto& f : filesOf(cache, "")) {
                 std::string bytes(fs::file_size(f) + 16, '\0');
                 for (char& c : bytes) c = char((seed = seed * 1103515245u + 12345u) >> 24);
                 write(f, bytes);
             }
         }},
        {"a file in the folder's place",
         [&](const fs::path& cache) {
             fs::remove_all(cache);
             write(cache, "not a folder");
         }},
    };
    // A launch that draws the streets of the sample city; its end closes the cache, as the end
    // of the process does, so the next launch (or process) opens the folder from the disk. The
    // answer is how many of the tiles this launch fetched the cache kept.
    const auto launchAndDraw = [&]() -> int {
        start();
        app->open("Zuvo://map");
        app->advance(1);
        const auto block = tools::SampleCity().buildingBlock();
        delegate().mapView()->setCenterCoordinateLevel({block.first, block.second}, 18, false);
        EXPECT_TRUE(app->settle());
        EXPECT_GT(app->tiles().geometryServed.load(), 0) << "the map is drawn from the network";
        // The fakes listen on a new port at every launch, and the port is part of the key.
        const std::string fetched = app->tiles().base() + "/data/";
        const std::string folder = VodizIva::DBCache::getCachePath();
        app.reset();
        forgetProcess();
        leveldb::DB* db = nullptr;
        const leveldb::Status opened = leveldb::DB::Open(leveldb::Options(), folder, &db);
        EXPECT_TRUE(opened.ok()) << "the ended launch still holds its home's tile cache: "
                                 << opened.ToString();
        if (!opened.ok()) return 0;
        int kept = 0;
        std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
        for (it->SeekToFirst(); it->Valid(); it->Next())
            kept += it->key().ToString().rfind(fetched, 0) == 0;
        it.reset();
        delete db;
        return kept;
    };
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    platform::test::Sandbox home;
    const fs::path cache = ns::paths::documents() + "/cache";
    ASSERT_GT(launchAndDraw(), 0) << "a new home keeps its tiles";
    ASSERT_TRUE(fs::exists(cache));
    c.damage(cache);
    EXPECT_GT(launchAndDraw(), 0);
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_GT(launchAndDraw(), 0) << "the launch after keeps its tiles too";
}

INSTANTIATE_TEST_SUITE_P(AppLaunchEndToEnd, TileCacheDamage, ::testing::Range(0, 5));

// A save killed half way leaves "NAME.tmpPID.RANDOM" beside the file; the next start removes
// those of processes that are gone and leaves the ones a running process may still be writing.
TEST_F(AppLaunchEndToEnd, AStartSweepsTheTemporariesOfKilledSaves) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    ns::paths::ensureSandbox();
    const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
    const std::vector<std::string> stale = {
        ns::paths::preferences() + "/defaults.json.tmp" + dead + ".k1LLed0nSave",
        ns::paths::documents() + "/history.txt.tmp" + dead + ".000000000003",
        ns::paths::documents() + "/sub/fav.json.tmp" + dead + ".AbCdEfGhIjKl",
    };
    const std::vector<std::string> kept = {
        ns::paths::preferences() + "/defaults.json.tmp" + alive + ".St1llWr1t1ng",
        ns::paths::documents() + "/notes.tmp" + dead,
        ns::paths::documents() + "/a.tmp" + dead + ".x",
        ns::paths::documents() + "/b.tmp" + dead + ".T00L0ngToBeOurs",
    };
    for (const auto& path : stale) ASSERT_TRUE(ns::files::writeAtomically(path, "half"));
    for (const auto& path : kept) ASSERT_TRUE(ns::files::writeAtomically(path, "kept"));
    start();
    for (const auto& path : stale) EXPECT_FALSE(ns::files::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(ns::files::exists(path)) << path;
}

// One bad byte in the settings file loses nothing saved before it: the file is set aside, the
// copy the save before kept is read, and the person is still logged in and past the slides.
TEST_F(AppLaunchEndToEnd, ADamagedSettingsFileKeepsTheLoginAndTheSettings) {
    start();
    swipeThroughTheSlides();
    ZVAccount account;
    account.ID = "u1";
    account.name = tools::ZuvoApp::kAccountPhone;
    account.token = "t+1/u1=&";
    account.key = "k1";
    ZVAccountCenter::sharedInstance().login(account);
    // A new process on the home: the settings read again from the file, the login kept.
    const auto restart = [this] {
        app.reset();
        tools::forgetProcess(true);
        sandbox.restart();
        start();
    };
    // The next launch counts itself and saves, keeping the file above as its last good copy.
    restart();
    ASSERT_TRUE(ZVAccountCenter::sharedInstance().isLogin());
    ASSERT_FALSE(ZVInstructionManager::sharedInstance().isShowingInstrunction());
    // As the log names it: the home by the name it was given, not by its held descriptor.
    const std::string path = ns::paths::named(ns::UserDefaults::filePath());
    const auto inFirstKey = [&path](const std::string& bytes) {
        std::string text = ns::files::readAll(path).value_or("");
        text.insert(text.find('"') + 1, bytes);
        ASSERT_TRUE(ns::files::writeAtomically(path, text));
    };
    const std::vector<std::pair<std::string, std::function<void()>>> kDamage = {
        {"cut in half",
         [&] {
             const std::string text = ns::files::readAll(path).value_or("");
             ASSERT_TRUE(ns::files::writeAtomically(path, text.substr(0, text.size() / 2)));
         }},
        {"empty", [&] { ASSERT_TRUE(ns::files::writeAtomically(path, "")); }},
        {"not an object", [&] { ASSERT_TRUE(ns::files::writeAtomically(path, "\"x\"")); }},
        {"broken UTF-8", [&] { inFirstKey("\xc3"); }},
        {"a NUL", [&] { inFirstKey(std::string(1, '\0')); }},
        {"a folder",
         [&] {
             ASSERT_TRUE(ns::files::removeAll(path));
             ASSERT_TRUE(ns::files::makeDirectories(path));
         }},
    };
    for (size_t i = 0; i < kDamage.size(); ++i) {
        SCOPED_TRACE(kDamage[i].first);
        app.reset();
        tools::forgetProcess(true);
        kDamage[i].second();
        const std::string aside = path + ".corrupt" + (i == 0 ? "" : "." + std::to_string(i));
        const ns::files::ReadResult damaged = ns::files::read(path, 1 << 20);
        // From the restart on: what a later test's shared objects reset there may read first.
        ns::test::LogCapture log;
        sandbox.restart();
        start();
        EXPECT_TRUE(ZVAccountCenter::sharedInstance().isLogin());
        EXPECT_FALSE(ZVInstructionManager::sharedInstance().isShowingInstrunction());
        EXPECT_TRUE(log.contains("set aside as " + aside)) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(log.contains(path + ".previous"));
        EXPECT_TRUE(ns::files::exists(aside));
        if (damaged) {
            EXPECT_EQ(ns::files::readAll(aside), damaged.bytes);
        }
    }
}

// A history of 100,000 places (another build's, or a file edited by hand) is read only as far
// as the screen keeps it, and written back at that length.
TEST_F(AppLaunchEndToEnd, ALongSearchHistoryIsReadOnlyAsFarAsItIsKept) {
    constexpr size_t kPlaces = 100000;
    ns::paths::ensureSandbox();
    std::string text = R"({"$class":"NSMutableArray","NS.objects":[)";
    for (size_t i = 0; i < kPlaces; ++i) {
        ZVPoi place;
        place.setName("地点" + std::to_string(i));
        place.setDataID("id" + std::to_string(i));
        text += (i ? "," : "") + ns::KeyedArchiver::archivedData(place);
    }
    text += "]}";
    const std::string history = ns::paths::documents() + "/history.txt";
    ASSERT_TRUE(ns::files::writeAtomically(history, text));
    ASSERT_GT(text.size(), 8u << 20);
    text.clear();
    text.shrink_to_fit();
    // The resident peak from here on: the whole list parsed took hundreds of megabytes.
    ASSERT_TRUE(std::ofstream("/proc/self/clear_refs") << "5");
    const auto peakKb = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return 0L;
    };
    const long before = peakKb();
    start();
    auto& kept = delegate().preference().historyKeywords();
    const long grown = peakKb() - before;
    // A launch of its own grows the peak by some ten megabytes; a sanitizer's shadow memory
    // grows with it several times over, and there the count of places alone tells.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(grown, 60 * 1024) << "kB";
#else
    (void)grown;
#endif
    ASSERT_EQ(kept.size(), ZuvoPreference::kMaxHistoryItems);
    EXPECT_EQ(kept.front()->dataID(), "id0");
    EXPECT_EQ(kept.back()->dataID(), "id29");
    app->background();
    const auto size = ns::files::size(history);
    ASSERT_TRUE(size);
    EXPECT_LT(*size, 64u << 10);
}

// The screens that post to the API or show its pages get answers from the fake: an opinion is
// sent (and the draft forgotten), and the recommended apps show without their reload prompt.
TEST_F(AppLaunchEndToEnd, FeedbackAndRecommendationsReachTheirFakes) {
    start();
    swipeThroughTheSlides();
    app->open("Zuvo://feedback");
    app->advance(1);
    auto* feedback =
        dynamic_cast<ZVFeedbackViewController*>(ui::Navigator::shared().topViewController());
    ASSERT_NE(feedback, nullptr);
    feedback->textView().setText("地图很好用");
    feedback->submitFeedback();
    EXPECT_TRUE(runUntil([&] { return feedback->submitted(); }));
    EXPECT_EQ(seen("/feedbackserver"), 1u);
    app->advance(1);

    app->open("Zuvo://recommend");
    app->advance(1);
    auto* rec =
        dynamic_cast<ZVRecommendViewController*>(ui::Navigator::shared().topViewController());
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->webView(), nullptr);
    EXPECT_TRUE(runUntil([&] { return !rec->webView()->isHidden(); }));
    EXPECT_TRUE(!rec->failedView() || rec->failedView()->isHidden());
}

// The satellite map comes from the tile fake, and a request for any host without a fake is
// refused on loopback (the API fake sees it as a proxy and answers 404) instead of leaving.
TEST_F(AppLaunchEndToEnd, EveryHostIsAFakeOrRefused) {
    start();
    swipeThroughTheSlides();
    delegate().mapView()->setMapType(1);
    app->settle();
    EXPECT_GT(app->tiles().pictureServed.load(), 0);

    auto request = net::Request::create("http://far.away.invalid/path?q=1");
    bool failed = false;
    request->setFailed([&](net::Request&) { failed = true; });
    request->setFinished([&](net::Request&) { failed = true; });
    request->start();
    EXPECT_TRUE(runUntil([&] { return failed; }));
    EXPECT_NE(request->status(), 200);
    bool refused = false;
    for (const auto& s : app->api().seen())
        refused = refused || s.target.find("far.away.invalid") != std::string::npos;
    EXPECT_TRUE(refused);
}

TEST_F(AppLaunchEndToEnd, TheFirstZoomInIsLoggedOnce) {
    start();
    // No newer version: its prompt would take the fingers.
    app->api().clearScripts();
    app->api().script(kUpgradePath, {200, "{}"});
    swipeThroughTheSlides();
    app->open("Zuvo://map");
    ASSERT_TRUE(app->settle());
    const double width = delegate().mapView()->visiableMapRect().size.width;
    app->pinch(160, 300, 3);
    ASSERT_TRUE(app->settle());
    EXPECT_LT(delegate().mapView()->visiableMapRect().size.width, width / 2);
    app->pinch(160, 300, 3);
    ASSERT_TRUE(app->settle());
    const auto zooms = WebLogger::ZuvoLogger().logsWithEvent(301);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zooms[0].fields["action"].asString(), "9");
}

TEST_F(AppLaunchEndToEnd, ScreenURLsOpenWithTheirArgumentsAndUnknownOnesFallBack) {
    start();
    app->open("Zuvo://searchInput/2/0/1");
    auto* input =
        dynamic_cast<ZVSearchInputViewController*>(ui::Navigator::shared().topViewController());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->searchType(), 2);
    EXPECT_FALSE(input->popWithAnimation());
    EXPECT_TRUE(input->needQueryCity());
    app->open("Zuvo://nowhere");
    EXPECT_NE(dynamic_cast<ui::WebController*>(ui::Navigator::shared().topViewController()),
              nullptr);
}

// jsoncpp throws when a member of a text, list or number is asked for, and nothing catches it
// in the main loop. A "response" of each of those shapes from the rating check, the driving
// record and the loggers' configuration leaves this launch running, and the next one too
// (which reads the configuration the first one was sent) on the same home.
TEST_F(AppLaunchEndToEnd, AResponseThatIsNotAnObjectEndsNeitherThisLaunchNorTheNext) {
    constexpr const char* kRatePath = "/mobilenotify/notify/rate";
    constexpr const char* kNavSyncPath = "/usercenter/navsync";
    constexpr const char* kConfigPath = "/EvaluateService/traffic/road";
    const auto launchAnswering = [&](const std::string& reply) {
        app.reset();
        forgetProcess();
        // What a new process would not have kept: the configuration read once, and the
        // loggers made from it.
        QMLoggerConfigurator::sharedInstance().reset();
        QMTrafficLogger::purgeSharedInstance();
        QMNavigationLogger::purgeSharedInstance();
        QMLocationLogger::purgeSharedInstance();
        start([&] {
            // As a day later: the rating check asks again. On Wi-Fi, the loggers' configuration
            // is asked for and the driving record may go.
            ZuvoPreference::sharedInstance().setLastAppOpenTime(std::nullopt);
            net::test::set(net::kReachableViaWiFi);
            for (const char* path : {kRatePath, kNavSyncPath, kConfigPath}) {
                app->api().unscript(path);
                app->api().script(path, {200, reply});
            }
        });
    };
    // Each launch has fake services of its own, counting from nothing.
    const auto ratingChecked = [&] {
        return runUntil(
            [&] { return seen(kRatePath) >= 1 && !delegate().checks().rateContentQuery(); });
    };
    for (const char* shape : {"\"x\"", "[1]", "5"}) {
        SCOPED_TRACE(shape);
        launchAnswering(std::string(R"({"ret":0,"response":)") + shape + "}");
        ASSERT_TRUE(ratingChecked());
        ASSERT_TRUE(runUntil([&] { return seen(kConfigPath) >= 1; }));
        ASSERT_TRUE(dispatch::test::waitIdle(20));  // the configuration's download has ended

        ZVAccountCenter::sharedInstance().login({.ID = "7", .name = "路人", .token = "t"});
        ZuvoPreference::sharedInstance().setUnpostNavRecordDistance(1500);
        ns::NotificationCenter::defaultCenter().post(ns::notify::kReachabilityChanged);
        ASSERT_TRUE(runUntil(
            [&] { return seen(kNavSyncPath) >= 1 && !delegate().checks().navRecordRequest(); }));
        EXPECT_EQ(ZuvoPreference::sharedInstance().unpostNavRecordDistance(), 0);

        // The next launch on the same home reads what this one kept; its services answer
        // soundly again.
        // (With no update interval the next shape's launch asks for the configuration again.)
        launchAnswering(R"({"ret":0,"response":{"dataCollect":{}}})");
        ASSERT_TRUE(ratingChecked());
        // Its configuration's download ends in this launch: on a loaded machine it could still
        // be on its queue when the next launch began, and write into that launch's settings.
        ASSERT_TRUE(runUntil([&] { return seen(kConfigPath) >= 1; }));
        ASSERT_TRUE(dispatch::test::waitIdle(20));
    }
}

TEST_F(AppLaunchEndToEnd, AnExceptionEscapingAScreenIsReportedAtTheNextLaunch) {
    // The launch leaves network and queue threads running, so a forked child could inherit a
    // lock one of them held: each crash runs in a process of its own, started afresh. It must
    // crash in this test's home, not a sandbox of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kParentHome = "ZUVO_DEATH_TEST_HOME";
    const char* parent = std::getenv(kParentHome);
    const bool crashing = parent != nullptr;
    if (crashing)
        ::setenv("ZUVO_HOME", parent, 1);
    else
        ::setenv(kParentHome, ns::paths::home().c_str(), 1);
    struct Forget {
        ~Forget() { ::unsetenv(kParentHome); }
    } forget;
    // One process a home: each crashing process launches while this one waits, and this one
    // only once they are gone, as the next launch.
    if (crashing) {
        start([] {
            ZVScreenMap::setScreenFactory(
                "Zuvo://about", [](const ui::URLMatch&) -> std::shared_ptr<ui::ViewController> {
                    throw std::runtime_error("the about screen broke");
                });
        });
    }
    // Nothing catches what a screen throws while the main loop runs.
    const auto crash = [] { [&]() noexcept { ui::Navigator::shared().open("Zuvo://about"); }(); };
    EXPECT_DEATH(crash(), "");
    EXPECT_DEATH(crash(), "");
    start();
    const auto log = ns::files::readAll(ZVCrashReport::crashLogPath(ns::Clock::now()));
    ASSERT_TRUE(log);
    size_t records = 0;
    for (size_t at = log->find("the about screen broke"); at != std::string::npos;
         at = log->find("the about screen broke", at + 1))
        ++records;
    EXPECT_EQ(records, 2u);

    EXPECT_TRUE(runUntil([&] { return seen("/crashserver") >= 1; }));
    const auto posts = app->api().seen("/crashserver");
    ASSERT_FALSE(posts.empty());
    EXPECT_NE(posts[0].param("feedback").find("the about screen broke"), std::string::npos);
}
