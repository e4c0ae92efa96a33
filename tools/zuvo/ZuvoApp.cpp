#include "tools/zuvo/ZuvoApp.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "Common/Geo/CoordConvert.h"
#include "Common/Log/QMLocationLogger.h"
#include "Common/Log/QMNavigationLogger.h"
#include "Common/Log/QMTrafficLogger.h"
#include "Common/Log/WebLogger.h"
#include "Common/Query/ServerHosts.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Home/SmallPoint.h"
#include "app/Home/ZVHomeScreens.h"
#include "app/Home/ZVRecommendViewController.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/engine/EAGLView.h"
#include "mapsdk/engine/NQEDataManager.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/loc/Feed.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/HeldFile.h"
#include "platform/ns/HomeFolders.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/GLView.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tools/citynet/CityDrive.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakeapi/CityApi.h"
#include "tools/fakeapi/CitySmallPoints.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakeapi/FakeUserCentre.h"
#include "tools/fakeapi/LogCollector.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/packserver/FakePackServer.h"
#include "tools/samplecity/CityOutline.h"
#include "tools/zuvo/PackServerHome.h"
#include "tools/zuvo/ZuvoGuidedTrip.h"
#include "tools/zuvo/ZuvoInbox.h"
#include "tools/zuvo/ZuvoMicrophone.h"
#include "tts/jTTS.h"

namespace tools {

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
constexpr double kGestureSeconds = 0.3;
// Frames the map must stay still, with nothing under way, before a picture of it counts as
// complete: tiles arrive from the loopback service between frames. A thread the clock woke
// counts as under way until it is out of its wait; the real time that stillness must span is
// what it takes from there to show its work (a microphone buffer, a fix) to the main loop.
constexpr int kQuietFrames = 30;
constexpr double kQuietRealSeconds = 0.02;
// A picture shows the screen as it stands a while after the map came to rest, its controls
// that hide after five seconds hidden again: the clock runs on to this long after the map's
// last change, with a frame a second, and every frame in the last moment.
constexpr double kRestSeconds = 6;
constexpr double kLastMomentSeconds = 0.5;
constexpr int kBlinkFrames = 3;
// Headless, nothing looks at the map between pictures: while the car drives, the map draws a
// frame a second, one per fix (60 of the frame driver's 1/60 s intervals).
constexpr int kFramesPerFix = 60;
// The moment before a picture of a map that follows the car: the clock runs at ten frames a
// second, which keeps asking for the tiles the moving camera needs, and the picture is drawn
// afresh once they are in. Every frame of the moment would only draw what the next one draws
// over.
constexpr int kMomentFrameInterval = 6;
// How far into a drive its first picture is taken.
constexpr double kStartShotSeconds = 15;
// How long a script's wait holds on for requests still out, and the clock it gives to what
// they brought. Past the timeouts the application gives its requests (20 s and less), so that a
// reply a loaded machine (or a sanitizer build) is slow to give is waited for, as on an idle one.
constexpr int kLongestReplySeconds = 30;
constexpr double kLateAnswerSeconds = 0.5;
// How long nothing must be under way before a script's wait ends: a thread the clock woke is
// under way until it is out of its wait, and this is for its first steps after that.
constexpr double kIdleRealSeconds = 0.01;

ui::Window* keyWindow() {
    return ui::Application::shared().keyWindow();
}

// What changes while the map is still being completed: frames drawn, refresh passes of the
// engine (each new tile or label set wakes one) and tiles served by the fake.
struct MapActivity {
    bool moving = false;   // the camera animates
    bool drawing = false;  // the frame driver runs
    bool working = false;  // the engine loads, draws or labels tiles
    long long passes = 0;
    long long served = 0;
    // What the camera shows: the visible map rectangle and the rotation.
    std::array<double, 5> view{};
    bool sameContent(const MapActivity& o) const {
        return moving == o.moving && passes == o.passes && served == o.served;
    }
    // A frame that drew nothing new where the camera already was: the map following a
    // standing position animates to its own spot at every fix.
    bool inPlace(const MapActivity& o) const {
        return view == o.view && passes == o.passes && served == o.served;
    }
};

// The map's frame driver; null before the map is up.
EAGLView* mapFrames() {
    auto app = ZuvoAppDelegate::shared();
    if (!app || !app->mapView()) return nullptr;
    NQEMapView* host = app->mapView()->rizozuVovView();
    return host ? host->innerView() : nullptr;
}

MapActivity mapActivity(const FakeTileService& tiles) {
    MapActivity a;
    a.served = tiles.geometryServed + tiles.styleServed + tiles.versionServed;
    auto app = ZuvoAppDelegate::shared();
    if (!app) return a;
    auto& map = app->mapView();
    if (!map || !map->window()) return a;
    NQEMapView* host = map->rizozuVovView();
    auto* inner = host ? host->innerView() : nullptr;
    a.moving = map->isAnimating();
    const NVMMapRect r = map->visiableMapRect();
    a.view = {r.origin.x, r.origin.y, r.size.width, r.size.height, map->mapViewAngle()};
    a.drawing = inner && inner->isAnimating();
    if (mapengine::MapView* engine = host ? host->rizozuVovView() : nullptr) {
        a.passes = engine->getRefreshCount();
        // Without GL the engine never starts: the refresh pass asked for before its start
        // would stay under way for good, and every wait would last its whole bound.
        a.working = engine->working() && !(inner && inner->contextFailed());
    }
    return a;
}

// How long a script's `packs` step waits for the downloads under way, in real time.
constexpr double kPackDownloadSeconds = 30;

// Waits in real time, the main loop not run and so nothing drawn, until no city pack is
// downloading or waiting to: the downloads run on threads of their own. False when one is still
// under way after `realSeconds`.
bool packDownloadsEnd(double realSeconds) {
    const auto underWay = [] {
        for (const auto& p : NVMCityPackService::sharedInstance().downloadingCityPacks())
            if (p->status() == kNVMCityPackStatusDownloading ||
                p->status() == kNVMCityPackStatusWaiting)
                return true;
        return false;
    };
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int(realSeconds * 1000));
    while (underWay()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Work under way that a screen waits for: a request out, a reply being read on a queue, a thread
// the clock woke not yet back at its work, or the map's engine at its tiles. A pack transfer the
// pack server holds at a stall comes only once the test releases it: nothing waits for it.
bool underWay(const FakeTileService& tiles, const FakePackServer* packs) {
    const size_t held = packs ? size_t(packs->heldTransfers()) : 0;
    return net::transfersInFlight() > held || !dispatch::test::waitIdle(0) ||
           ns::ManualClock::threadsWaking() > 0 || mapActivity(tiles).working;
}

// The override file names the API fake for every host; the route and tile services are fakes
// of their own: `text`, the table the API fake writes, with those put in.
std::optional<std::string> pointAtOtherFakes(std::string text, const std::string& apiBase,
                                             const std::string& routeBase,
                                             const std::string& tileBase,
                                             const std::string& packBase) {
    const std::string from = apiBase + "/navi/";
    const size_t at = text.find(from);
    if (at == std::string::npos || text.rfind("</dict>") == std::string::npos) return {};
    text.replace(at, from.size(), routeBase);
    const std::string tiles = "  <key>MapTile</key>\n  <string>" + tileBase +
                              "</string>\n  <key>MapStyle</key>\n  <string>" + tileBase +
                              "</string>\n  <key>CityPack</key>\n  <string>" + packBase +
                              "/citypackserver</string>\n  <key>CityList</key>\n  <string>" +
                              packBase + "</string>\n";
    text.insert(text.rfind("</dict>"), tiles);
    return text;
}

// Why nothing can be written into `folder` now, for the one line that says so.
std::string whyNotWritable(const std::string& folder) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) == 0 && (fs.f_bavail == 0 || fs.f_favail == 0))
        return "no room left";
    struct rlimit size {};
    if (::getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != RLIM_INFINITY &&
        size.rlim_cur < 4096)
        return "no room within the file size limit";
    return "it cannot be written";
}

// The city pack service's catalogue lists the sample city with its own package, as the city
// pack screen downloads it.
bool servePackage(FakePackServer& packs, std::string* error) {
    const std::string path = (cityFolder() / "storage" / "samplecity.vec").string();
    NQEMapPackageInfo info;
    // The sample city's package is about a megabyte; a city's is some dozens.
    constexpr uint64_t kPackageFileLimitBytes = 256u << 20;
    auto bytes = ns::files::readAll(path, kPackageFileLimitBytes);
    if (!bytes || NQEDataManager::getMapPackageInfo(path, info) != 0) {
        if (error) *error = "cannot read the sample city's package " + path;
        return false;
    }
    FakePackServer::Pack pack;
    pack.name = info.name;
    pack.version = info.subversion;
    pack.file = "samplecity.vec";
    pack.bytes = std::move(*bytes);
    pack.province = "江东省";
    pack.hot = true;
    pack.x = info.centerX;
    pack.y = info.centerY;
    pack.level = info.zoom;
    packs.addPack(std::move(pack));
    return true;
}

}  // namespace

void forgetProcess(bool keepLogin) {
    WebLogger::sharedInstance().reset();
    ZuvoPreference::purgeSharedInstance();
    ZVScreenMap::clearScreenFactories();
    ZVInstructionManager::sharedInstance().setSlides(nullptr);
    if (!keepLogin) ZVAccountCenter::sharedInstance().reset();
    ZVShareCenter::sharedInstance().reset();
    NVMCityPackService::sharedInstance().reset();
    ns::NotificationCenter::defaultCenter().reset();
}

double launchToHomePage() {
    forgetProcess();
    const auto start = std::chrono::steady_clock::now();
    ZuvoApp app;
    std::string error;
    if (!app.prepare(true, &error)) return -1;
    app.launch();
    if (!app.settle()) return -1;
    return std::chrono::duration<double>(app.lastChange() - start).count();
}

ZuvoApp::ZuvoApp() = default;

ZuvoApp::~ZuvoApp() {
    shutDown();
}

namespace {

// Every thread that allocates would get a malloc arena of its own, up to eight a core, and each
// arena keeps what was freed in it: the tile workers' and the GL driver's threads left about
// 30 MB of such slack on a drive. One arena costs no measurable time here (the journey's CPU
// and the map's frame rate stay as they were). Handing free memory back now and then
// (malloc_trim) was tried too: it holds an arena's lock while it walks it, and stalled the main
// thread for up to 80 ms.
// Blocks of a megabyte and more (frames, big buffers: about 400 on a whole drive) come from the
// system and go back to it when freed. Left to the allocator, the threshold for that climbs
// after the first such block is freed, and later ones land in the arena between small
// long-lived blocks: at the drive's peak the arena held some 16 MB it could not give back.
// Free memory at the arena's top goes back past 2 MB, as the allocator itself pairs the two;
// its default, 128 KB, would shrink and grow the arena over and over in a frame.
void tuneAllocator() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 2 << 20);
}

// A headless run's clock is its script's: "wait 4" is four seconds of it, however little real
// time passes. A run on a home goes on from where the last run on it stopped, as a phone's clock
// would, so that what one run stamped (the upgrade check, the day of the last opening) is never
// in the next run's future, which the application rightly takes for a clock set back.
std::string headlessClockPath() {
    return ns::paths::home() + "/.headless-clock";
}

// Where the last run stopped; none, with `error` saying why, when that is a time the clock cannot
// count to. No run wrote such a time: the file was written by hand or damaged. Running at the
// clock's end instead would stamp the stores with a time no later run could go past, so the
// run stops there, the file left as it is for the user to mend or remove.
std::optional<double> headlessClockStart(std::string* error) {
    // One number of seconds and its line end.
    constexpr uint64_t kClockFileLimitBytes = 64;
    const auto text = ns::files::readAll(headlessClockPath(), kClockFileLimitBytes);
    if (!text) return ns::ManualClock::kDefaultStart;
    char* end = nullptr;
    const double stopped = std::strtod(text->c_str(), &end);
    if (end == text->c_str() || std::isnan(stopped)) return ns::ManualClock::kDefaultStart;
    if (stopped > ns::ManualClock::kLatest) {
        if (error)
            *error = "the headless clock " + ns::paths::named(headlessClockPath()) + " reads " +
                     text->substr(0, text->find_last_not_of("\n") + 1) +
                     " s, past the latest time the clock counts to (" +
                     std::to_string(int64_t(ns::ManualClock::kLatest)) +
                     " s, the year 2255); it is left as it is";
        return std::nullopt;
    }
    return std::max(stopped, ns::ManualClock::kDefaultStart);
}

// The lock every zuvo with one user centre file opens, so it is as often found as made: made
// anew where none is, and where one is, taken only if it is a regular file of this user's with no
// other name, never through a link. Nothing is ever written into it.
int openUserCentreLock(const ns::files::HeldFile& file, std::string* unfit) {
    constexpr int kFlags = O_RDWR | O_NONBLOCK | O_NOCTTY;
    int fd = file.openBeside(".lock", kFlags | O_CREAT | O_EXCL, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
    fd = file.openBeside(".lock", kFlags, 0);
    if (fd < 0) return -1;
    struct stat st {};
    ::fstat(fd, &st);
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1) return fd;
    ::close(fd);
    *unfit = !S_ISREG(st.st_mode)       ? "not a file"
             : st.st_uid != ::geteuid() ? "another user's (uid " + std::to_string(st.st_uid) + ")"
                                        : "a second name of another file";
    errno = EPERM;
    return -1;
}

}  // namespace

bool ZuvoApp::holdUserCentreFile(std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = "the user centre file " + userCentreState_ + why;
        userCentreFile_.reset();
        return false;
    };
    // Judged as the home is, before anything is made beside it: a link another user could
    // re-point would send the accounts' tokens wherever they like.
    std::string why;
    bool unsafe = false;
    userCentreFile_ = ns::files::HeldFile::hold(userCentreState_, &why, &unsafe);
    if (!userCentreFile_)
        return fail((unsafe ? " is not safe to use: " : " cannot be reached: ") + why);
    if (userCentreFile_->fileOrNothing()) {
        // Two runs on two homes with one file: each would write its own copy over what the
        // other one's phone kept there. Held for the whole run, taken before the file is read or
        // even exists. The lock is on a file of its own beside it: the file itself is replaced
        // whole at each write, and a lock on it would stay with the copy replaced.
        std::string unfit;
        userCentreLock_ = openUserCentreLock(*userCentreFile_, &unfit);
        if (userCentreLock_ < 0 || ::flock(userCentreLock_, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (unfit.empty()) unfit = std::strerror(err);
            const bool busy = userCentreLock_ >= 0 && err == EWOULDBLOCK;
            if (userCentreLock_ >= 0) ::close(userCentreLock_);
            userCentreLock_ = -1;
            return fail(busy ? " is in use by another zuvo (only one may run with it)"
                             : " cannot be locked (" + userCentreFile_->path() + ".lock: " + unfit +
                                   ")");
        }
    }
    // A folder, a FIFO or a device in its place is read as nothing is: refused below, with no
    // lock made beside it.
    ns::files::ReadResult state = userCentreFile_->read(FakeUserCentre::kStateFileLimitBytes);
    if (state.status == ns::files::ReadStatus::kMissing) return true;
    if (state && !FakeUserCentre::readsAsState(state.bytes)) state.reason = "not its format";
    if (!state || !state.reason.empty())
        return fail(" does not read (" + state.reason + "); it is left as it is");
    userCentreText_ = std::move(state.bytes);
    return true;
}

bool ZuvoApp::prepare(bool manualClock, std::string* error,
                      const std::function<void()>& threadsStarted) {
    // The user centre's state file first: one that is there but does not read ends the run
    // before anything, so that the accounts and favourites it held are not replaced at its end.
    if (!userCentreState_.empty() && !holdUserCentreFile(error)) return false;
    // One process a home: a second would write its own copies of the stores over the first's.
    // Taking it opens the home: its folders made, and every folder a store writes in judged.
    homeLock_ = ns::paths::HomeLock::take(error);
    if (!homeLock_) return false;
    if (manualClock) {
        const std::optional<double> start = headlessClockStart(error);
        if (!start) {
            homeLock_.reset();
            return false;
        }
        ns::ManualClock::install(*start);
    }
    manualClock_ = manualClock;
    tuneAllocator();
    // The map drawn with GL is the application's heart: a run without it says so on the
    // terminal, in the program's own words, and goes on with the screens drawn without GL.
    ui::GLView::setFailureReporter([](const std::string& why) {
        ns::Log::error("zuvo: the map cannot be drawn, no GL context: " + why);
    });
    const std::string documents = ns::paths::documents();
    // Any host not pointed at a fake is refused: both HTTP clients send requests for other hosts
    // to the API fake as their proxy, which answers 404 and logs the full address, so nothing
    // is resolved or sent beyond loopback. The environment is set before any other thread
    // starts: they read it.
    api_ = std::make_unique<FakeApi>();
    if (!api_->start()) {
        if (error) *error = "cannot start the loopback services";
        return false;
    }
    // The city packs' server listens on a loopback address of the home's own.
    const std::optional<PackServerAddress> keptPacks = keptPackServerAddress();
    const std::string packHost = packServerHost(keptPacks);
    const std::string direct = "127.0.0.1,localhost," + packHost;
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        ::setenv(name, api_->base().c_str(), 1);
    ::setenv("no_proxy", direct.c_str(), 1);
    ::setenv("NO_PROXY", direct.c_str(), 1);
    // The caller's threads (a window opening, pictures decoding) go beside all that follows.
    if (threadsStarted) threadsStarted();
    std::optional<CityOutline> city = loadCity(error);
    if (!city) return false;
    city_ = std::make_unique<CityOutline>(std::move(*city));
    // The engine reads the city list and the styles from its storage folder, the home's
    // documents, where it keeps its own files too: the built ones are copied in when newer.
    try {
        std::filesystem::copy_file(cityFolder() / "storage/libDataPkg.so",
                                   documents + "/libDataPkg.so",
                                   std::filesystem::copy_options::update_existing);
    } catch (const std::filesystem::filesystem_error& e) {
        if (error)
            *error =
                "cannot copy the sample city into " + ns::paths::named(documents) + ": " + e.what();
        return false;
    }
    const CityOutline* outline = city_.get();
    // The street network takes a while to build; it is first needed once the services run.
    auto cityNet =
        std::async(std::launch::async, [outline] { return std::make_unique<CityNet>(*outline); });
    tiles_ = std::make_unique<FakeTileService>(
        cityFolder() / "tiles",
        [outline](const std::string& code) { return outline->styleEntry(code); });
    // The sample city has no live traffic: its traffic tiles hold no roads, which the engine
    // keeps for the data version, where a refused tile is asked for again at every pass of a
    // moving map.
    tiles_->setTraffic([](const std::string& part, const std::string&) {
        return part == "road" ? std::string(2, '\0') : std::string();
    });
    route_ = std::make_unique<routefixtures::FakeRouteService>();
    packs_ = std::make_unique<FakePackServer>();
    if (!tiles_->start() || !startPackServerAtHome(*packs_, keptPacks, packHost)) {
        if (error) *error = "cannot start the loopback services";
        return false;
    }
    // The package is read beside the rest; the catalogue is asked for only once the
    // application runs.
    std::string packageError;
    auto package = std::async(
        std::launch::async, [this, &packageError] { return servePackage(*packs_, &packageError); });
    api_->installCannedReplies();
    // The short links of shared places.
    api_->script("/service/tinyurl/json", {200, R"(_({"tinyurl":"k7Qp2"}))"});
    // The traffic tips the launch asks for: the library held is current (no list to replace
    // it), as the live service answers a client that is up to date.
    api_->script("/volatile/navitips/json", {200, R"({"ret":0,"response":{"v":"0"}})"});
    // Routes, places, suggestions, geocoding and weather come from the city itself.
    net_ = std::move(cityNet).get();
    places_ = std::make_unique<CityPlaces>(*city_, *net_);
    // Only the anchors and the style entries are asked for later.
    city_->streets = {};
    city_->ramps = {};
    city_->points = {};
    cityRoutes_ = std::make_unique<CityRouteService>(*net_, *places_);
    cityRoutes_->attach(*route_);
    cityApi_ = std::make_unique<CityApi>(*net_, *places_, ZuvoAppDelegate::serviceKeys().apiKey);
    cityApi_->attach(*api_);
    // The user centre on the same host; what is not its own goes on to the city's answers.
    userCentre_ = std::make_unique<FakeUserCentre>(
        *api_, [city = cityApi_.get()](const FakeApi::Seen& s) { return city->answer(s); });
    if (!userCentreText_ || !userCentre_->loadText(*userCentreText_))
        userCentre_->addAccount(kAccountPhone, kAccountPassword);
    userCentreText_.reset();
    if (userCentreFile_) userCentre_->keepIn(*userCentreFile_);
    // The home page's small-point tiles too; their host is fixed in the program, not in the
    // endpoint table.
    citySmallPoints_ = std::make_unique<CitySmallPoints>(*places_);
    tiles_->setSmallPoints(
        [points = citySmallPoints_.get()](const std::string& document, const std::string& tile) {
            return points->answer(document, tile);
        });
    setSmallPointServiceHost(tiles_->base());
    // The user centre's text messages (the registration code) reach the phone's inbox.
    userCentre_->setMessageSender(phoneInbox());
    for (const char* path : {"/tips/tip", "/enginev2/weather", "/engine/api/regeocoder/json"})
        api_->unscript(path);
    if (!micFile_.empty()) {
        microphone_ = std::make_unique<ZuvoMicrophone>();
        if (!microphone_->start(micFile_, *places_, *net_, error)) return false;
    }
    if (!position_.at.empty() && !city_->anchor(position_.at)) {
        if (error) *error = "the sample city has no spot named " + position_.at;
        askedForTheImpossible_ = true;
        return false;
    }
    if (position_.kind == ZuvoPosition::kTrack) {
        const auto text = ns::files::readAll(position_.track, loc::Feed::kTrackFileLimitBytes);
        if (!text) {
            if (error) *error = "cannot read the track " + position_.track;
            return false;
        }
    }
    if (!package.get()) {
        if (error) *error = packageError;
        return false;
    }
    const auto endpoints = pointAtOtherFakes(api_->overrideFileText(), api_->base(),
                                             route_->baseUrl(), tiles_->base(), packs_->base());
    if (!endpoints) {
        if (error) *error = "cannot make the endpoint override file";
        return false;
    }
    // A home that cannot take the file (no room at all) still starts, on what it holds: the
    // table is held in memory for this run, and the terminal says nothing will be saved.
    ServerHosts::holdOverride("");
    if (!ns::files::writeAtomically(ServerHosts::overrideFilePath(), *endpoints)) {
        ServerHosts::holdOverride(*endpoints);
        ns::Log::error("zuvo: the home " + ns::paths::named(ns::paths::home()) +
                       " cannot be written (" + whyNotWritable(documents) +
                       "): it is read as it is, and nothing can be saved this run");
    }
    // The map's tile and style hosts come from the endpoint table, which now names the fake; the
    // live traffic layer's host is the engine's own, so it is pointed at the fake here, where
    // its tiles answer at once instead of holding the download workers on a host that does not
    // resolve. The engine takes its storage folder once per process; a new home needs it again.
    const std::string base = tiles_->base();
    auto& convertor = VodizIva::UrlConvertor::getInstance();
    convertor.regConvertor(new VodizIva::TranfficUrlBuilder(
        base, base + "/TrafficDataServer/DataServlet/version/10000", base + "/style", "3"));
    // The picture layers (satellite, its roads, the image map, e-city, picture traffic) have
    // hosts of their own in the engine as well.
    convertor.regConvertor(new VodizIva::SatelliteUrlBuilder(base));
    convertor.regConvertor(new VodizIva::SatelliteRoadUrlBuilder(base));
    convertor.regConvertor(new VodizIva::ImageMapUrlBuilder(base));
    convertor.regConvertor(new VodizIva::ECityUrlBuilder(base));
    convertor.regConvertor(new VodizIva::TranficUrlBuilder(base + "/ssjt3/lkt"));
    mapengine::MapView::setStoragePath(documents.c_str());
    // The home page, the map browse screen and the settings, about, recommended-apps and feedback
    // screens are real; a page handed in before (a test's) wins.
    if (!ZVScreenMap::hasScreenFactory(ZVScreenMap::kHomePageURL))
        ZVHomeScreens::registerFactories();
    else
        ZVHomeScreens::registerInfoScreens();
    // Offline, the tile service's port is closed from the start; only the pack service answers.
    if (offline_) tiles_->stop();
    return true;
}

void ZuvoApp::launch() {
    delegate_ = std::make_shared<ZuvoAppDelegate>();
    const bool saved = delegate_->preference().mapState() != nullptr;
    ui::Application::shared().launch(delegate_, Json::Value(Json::objectValue));
    // The first time, the city's middle, close enough to see its streets; later, where the map
    // was left.
    // The recommended-apps page comes from the API fake; the page host shows what it serves.
    ZVRecommendViewController::setRecommendHost(api_->base());
    ui::web::test::setPage(ZVRecommendViewController::recommendAppsPageURL(),
                           {FakeApi::recommendPageText(), "", std::nullopt});
    if (auto& map = delegate_->mapView(); map && !saved) {
        const auto centre = city_->anchor("centre").value_or(standingSpot());
        map->setCenterCoordinateLevel({centre.first, centre.second}, 15, false);
    }
    // The speech packages are built beside the program (or in the build tree), not kept with
    // the bundle's pictures.
    const std::string speech =
        speechFolder_.empty() ? speechResources().string() : speechFolder_.string();
    ZVNavEnvironment nav = ZVNavEnvironment::current();
    nav.speechResources = [speech] { return speech; };
    ZVNavEnvironment::install(std::move(nav));
    // A voice package that does not load leaves every prompt of a drive unspoken: the terminal
    // says so now, not at the first silent turn; guidance still shows its pictures.
    if (std::string why; !tts::VoicePackageLoads(speech, &why)) ns::Log::error("zuvo: " + why);
    startPosition();
    if (position_.kind == ZuvoPosition::kDrive && driveEachGuidance_)
        guidanceWatch_ = ns::Timer::scheduled(0.5, true, [this] { watchGuidance(); });
}

std::filesystem::path speechResources() {
    std::error_code ec;
    const auto beside =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "resources";
    if (!ec && std::filesystem::exists(beside / "CNPackage.dat", ec)) return beside;
    return ZUVO_SPEECH_RESOURCES;
}

void ZuvoApp::startGuidedTrip() {
    if (trip_ || !delegate_) return;
    followPlans_ = true;
    trip_ = std::make_shared<ZuvoGuidedTrip>();
    trip_->setOnEnded([this] { stopCar(); });
    if (!trip_->start(*delegate_)) {
        trip_.reset();
        followPlans_ = false;
    }
}

bool ZuvoApp::guide(const std::string& name, const std::string& outDir,
                    const std::vector<ScriptStep>& during, std::string* error) {
    if (position_.kind != ZuvoPosition::kDrive) {
        if (error) *error = "guide needs the drive (--drive)";
        return false;
    }
    ZuvoGuidedTrip::keepPrompts(std::filesystem::path(outDir) / (name + "-prompts"));
    // The position first: the trip starts where the user stands.
    for (int i = 0; i < 30 && !trip_; ++i) {
        startGuidedTrip();
        if (!trip_) advance(1);
    }
    if (!trip_) {
        if (error) *error = "no position to plan the trip from";
        return false;
    }
    waitInRealTime([this] { return trip_->guiding() || trip_->failed(); });
    if (!trip_->guiding()) {
        if (error) *error = "the trip was not planned";
        return false;
    }
    return followTrip(name, outDir, during, error);
}

bool ZuvoApp::followTrip(const std::string& name, const std::string& outDir,
                         const std::vector<ScriptStep>& during, std::string* error) {
    int shots = 0;
    // A frame per fix while the car drives; ten frames a second in the moment before a picture,
    // and every frame once the trip is over.
    struct Pacing {
        ZuvoApp& app;
        explicit Pacing(ZuvoApp& a) : app(a) { app.paceFrames(true); }
        ~Pacing() { app.paceFrames(false); }
        void beforePicture() { app.paceFramesEvery(kMomentFrameInterval); }
        void afterPicture() { app.paceFrames(true); }
    };
    // The map follows the car and never settles while driving: a moment to draw, not a settle,
    // which would run the clock on.
    std::optional<Pacing> pacing;
    // A frame a fix runs the clock on faster than the tiles of the streets ahead arrive: before
    // a picture the map's engine finishes what it was asked for, the clock standing (bounded in
    // real time, as a busy machine takes longer).
    const auto awaitTiles = [&] {
        using Steady = std::chrono::steady_clock;
        const auto most = Steady::now() + std::chrono::seconds(kLongestReplySeconds);
        while (mapActivity(*tiles_).working && Steady::now() < most) {
            ns::RunLoop::main().runOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    // The picture's own frames, drawn at the moment's end with every tile asked for in: what
    // the first one tells the screens (the compass's turn, the scale) is shown by the second.
    const auto drawPicture = [&] {
        awaitTiles();
        paceFramesEvery(1);
        advance(2 * kFrameSeconds);
    };
    const auto shoot = [&](const std::string& what) {
        if (pacing) pacing->beforePicture();
        awaitTiles();
        advance(0.5);
        drawPicture();
        char file[64];
        std::snprintf(file, sizeof file, "-%d-", ++shots);
        snapshot(outDir + "/" + name + file + what + ".png");
        if (pacing) pacing->afterPicture();
    };
    // The map follows the car from the first fix on and never comes to rest: the first picture
    // is taken once the guidance view has come down from its close start to its driving scale.
    pacing.emplace(*this);
    advance(kStartShotSeconds);
    shoot("start");
    // Once into the trip, the guidance screen in portrait with its progress bar, traffic bar
    // and button columns; held sideways at the first junction picture the route service sends.
    constexpr int kScreenShotMetres = 600;
    bool portraitShot = false, landscapeShot = false;
    const auto closeUpgradeOffer = [&] {
        // The upgrade offer may come up only once the drive has begun: "取消" closes it.
        if (ui::Window* window = keyWindow()) {
            for (const auto& v : window->subviews())
                if (dynamic_cast<ZVAlertView*>(v.get())) {
                    tap(98, 294);
                    advance(0.5);
                    break;
                }
        }
    };
    const auto shootPortrait = [&] {
        pacing->beforePicture();
        awaitTiles();
        closeUpgradeOffer();
        trip_->screen()->showControlView();
        advance(0.5);
        drawPicture();
        snapshot(outDir + "/" + name + "-portrait.png");
        pacing->afterPicture();
    };
    const auto shootLandscape = [&] {
        pacing->beforePicture();
        awaitTiles();
        closeUpgradeOffer();
        ui::test::rotate(ui::orientation::kLandscapeRight);
        advance(1);
        drawPicture();
        snapshot(outDir + "/" + name + "-landscape.png");
        pacing->beforePicture();
        ui::test::rotate(ui::orientation::kPortrait);
        advance(0.5);
        pacing->afterPicture();
    };
    // Each prompt asked for in a second is ready within it, as on the road: on the manual clock
    // a busy machine's synthesiser would fall behind the drive, and the prompts still being made
    // when guidance ends would never be heard.
    const auto awaitPrompts = [] {
        ZVNavViewController::speechQueue().sync([] {});
        ns::RunLoop::main().runOnce();
    };
    constexpr double kLongestTripSeconds = 3600, kShotEverySeconds = 90;
    double since = 0;
    constexpr int kArrivingMetres = 150;
    int reroutes = 0;
    bool arriving = false;
    for (double t = 0; t < kLongestTripSeconds && !trip_->ended(); t += 1, since += 1) {
        advance(1);
        awaitPrompts();
        if (trip_->ended()) break;
        const auto& screen = trip_->screen();
        if (!portraitShot && screen && screen->allDistance() > kScreenShotMetres) {
            portraitShot = true;
            shootPortrait();
            for (const auto& share : during)
                if (!shareTraffic(share.text, outDir, error)) {
                    if (error) *error = ScriptError{share.line, *error}.message();
                    ZVNavViewController::setPromptHook({});
                    return false;
                }
            continue;
        }
        if (portraitShot && !landscapeShot && screen && screen->roadGuideShowing()) {
            landscapeShot = true;
            shootLandscape();
            continue;
        }
        if (!arriving && screen && screen->allDistance() > 0 &&
            screen->distanceToEnd() < kArrivingMetres) {
            arriving = true;
            shoot("arriving");
        } else if (trip_->reroutes() != reroutes) {
            reroutes = trip_->reroutes();
            shoot("reroute");
        } else if (since >= kShotEverySeconds) {
            since = 0;
            shoot("driving");
        }
    }
    advance(2);
    awaitPrompts();
    shoot(trip_->arrived() ? "arrived" : "ended");
    ZVNavViewController::setPromptHook({});
    if (!trip_->arrived()) {
        if (error) *error = "the trip did not reach its destination";
        return false;
    }
    return true;
}

std::pair<double, double> ZuvoApp::standingSpot() const {
    // The city in hand has the spot: reading the city again would hold the launch up.
    if (!city_) return ZuvoPosition::defaultFix();
    return city_->anchor(position_.at.empty() ? "minorRoad" : position_.at).value_or(CityXY{});
}

std::string ZuvoApp::collectorReport() {
    constexpr const char* kCollectorPath = "/pv.gif";
    // The track goes up when guidance stops: its pass is queued, then its request is in flight.
    QMNavigationLogger::sharedInstance()->waitForUploadQueue();
    const auto settled = [this] {
        if (QMNavigationLogger::sharedInstance()->uploading() ||
            QMLocationLogger::sharedInstance()->uploading() ||
            QMTrafficLogger::sharedInstance()->uploading())
            return false;
        for (const auto& s : api_->seen(kCollectorPath))
            if (s.status == 0) return false;
        return true;
    };
    ns::RunLoop::main().runUntil(settled, 30);
    std::vector<FakeApi::Seen> accepted;
    size_t refused = 0, locationBatches = 0;
    for (auto& s : api_->seen(kCollectorPath)) {
        if (s.status < 200 || s.status > 299) {
            ++refused;
            continue;
        }
        if (s.param("uigs_productid") == "quilba_mobileloc_collector") ++locationBatches;
        accepted.push_back(std::move(s));
    }
    const CollectorUploads up = readCollectorUploads(accepted);
    std::ostringstream out;
    out << "the log collector accepted " << up.usageRecords() << " usage records, "
        << up.traffic.size() << " traffic messages, " << up.tracks.size()
        << " navigation tracks and " << locationBatches << " location batches; " << refused
        << " uploads refused";
    return out.str();
}

std::pair<double, double> ZuvoPosition::defaultFix() {
    static const std::pair<double, double> fix = [] {
        std::optional<CityOutline> city = loadCity(nullptr);
        return city ? city->anchor("minorRoad").value_or(CityXY{}) : CityXY{};
    }();
    return fix;
}

std::filesystem::path cityFolder() {
    // Beside the program when it was installed with its city; else where the build wrote it.
    std::error_code ec;
    const auto beside =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "samplecity";
    if (!ec && std::filesystem::is_directory(beside / "tiles", ec)) return beside;
    return builtCityFolder();
}

std::optional<CityOutline> loadCity(std::string* error) {
    const std::filesystem::path folder = cityFolder();
    const std::filesystem::path outline = folder / "storage" / CityOutline::kFileName;
    std::error_code ec;
    const auto text = ns::files::readAll(outline.string());
    if (!text || !std::filesystem::is_directory(folder / "tiles", ec) ||
        !std::filesystem::is_regular_file(folder / "storage/libDataPkg.so", ec)) {
        if (error)
            *error = "the sample city is not built: " + folder.string() +
                     " lacks storage/libDataPkg.so, storage/" + CityOutline::kFileName +
                     " or tiles/ (build the samplecity_data target)";
        return std::nullopt;
    }
    std::string why;
    auto city = CityOutline::parse(*text, &why);
    if (!city && error) *error = "the sample city's " + outline.string() + " is damaged: " + why;
    return city;
}

namespace {

constexpr int kStandingFixes = 4 * 3600;  // a fix a second for four hours of the clock
constexpr double kDriveNoiseMetres = 4;

loc::Location fixAt(double x, double y, double t, double course, double speed) {
    double lonLat[2];
    ConvertCoord(x, y, 1, lonLat);
    loc::Location l;
    l.longitude = lonLat[0];
    l.latitude = lonLat[1];
    l.horizontalAccuracy = 10;
    l.course = course;
    l.speed = speed;
    l.timestamp = t;
    return l;
}

loc::Track standing(std::pair<double, double> at) {
    // One conversion for all: the launch waits for the track.
    loc::Location fix = fixAt(at.first, at.second, 0, -1, 0);
    loc::Track track;
    track.fixes.reserve(kStandingFixes);
    for (int i = 0; i < kStandingFixes; ++i) {
        fix.timestamp = i;
        track.fixes.push_back(fix);
    }
    return track;
}

// A fix a second along the route at each road's speed (as its traffic allows), a few metres
// off the road as a receiver puts it, then standing at the end. From the car's position
// `from` when given: guidance started again part way goes on from where the car stands, and
// a car away from the route gets nothing to drive (guidance plans anew from it, and that plan
// is driven).
loc::Track driving(const CityNet& net, const NetRoute& route, double secondsOfDay,
                   std::optional<NetPoint> from = std::nullopt) {
    constexpr double kOnRouteUnits = 60;
    std::vector<DriveFix> fixes = DriveAlong(net, route, secondsOfDay, kDriveNoiseMetres);
    if (from && !fixes.empty()) {
        size_t nearest = 0;
        double best = INFINITY;
        for (size_t i = 0; i < fixes.size(); ++i) {
            const double d =
                std::hypot(fixes[i].at.first - from->first, fixes[i].at.second - from->second);
            if (d < best) best = d, nearest = i;
        }
        if (best > kOnRouteUnits) return {};
        fixes.erase(fixes.begin(), fixes.begin() + static_cast<long>(nearest));
    }
    loc::Track track;
    double t = 0;
    for (const DriveFix& f : fixes)
        track.fixes.push_back(fixAt(f.at.first, f.at.second, t++, f.course, f.speed));
    return track;
}

}  // namespace

bool ZuvoApp::drive(const std::string& name, const std::string& outDir,
                    const std::vector<ScriptStep>& during, std::string* error) {
    if (position_.kind != ZuvoPosition::kDrive) {
        if (error) *error = "drive needs the drive (--drive)";
        return false;
    }
    if (trip_ && !trip_->ended() && !trip_->screen()) {
        if (error) *error = "the guided trip is still driven";
        return false;
    }
    // The guidance screen comes up after the start button once the chosen route's engine, on
    // threads of its own, has the route: bounded in real time, as a busy machine takes longer.
    // A start refused meanwhile ("请稍后再试") is tried again, as a person would.
    std::shared_ptr<ZVNavViewController> screen;
    const auto start = std::chrono::steady_clock::now();
    auto retried = start;
    while (true) {
        auto* top = ui::Navigator::shared().topViewController();
        if (top) screen = std::dynamic_pointer_cast<ZVNavViewController>(top->shared_from_this());
        const auto now = std::chrono::steady_clock::now();
        if ((screen && screen->routeInfo) || now - start > std::chrono::seconds(60)) break;
        if (auto* routes = dynamic_cast<ZVRouteViewController*>(top);
            routes && now - retried > std::chrono::seconds(3)) {
            retried = now;
            routes->startNaviClicked(routes->selectRouteIndex());
        }
        advance(0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!screen || !screen->routeInfo) {
        if (error) *error = "no guidance on the screen to drive (start it first)";
        return false;
    }
    // Already on its way when every guidance is driven as it starts.
    const bool driven = trip_ && !trip_->ended() && trip_->screen() == screen;
    if (!driven && !driveGuidance(screen, error)) return false;
    return followTrip(name, outDir, during, error);
}

std::shared_ptr<ZVNavViewController> ZuvoApp::guidanceOnScreen() const {
    auto* top = ui::Navigator::shared().topViewController();
    if (!top) return nullptr;
    auto screen = std::dynamic_pointer_cast<ZVNavViewController>(top->shared_from_this());
    return screen && screen->routeInfo && screen->sessionRunning() ? screen : nullptr;
}

bool ZuvoApp::driveGuidance(const std::shared_ptr<ZVNavViewController>& screen,
                            std::string* error) {
    // The route guidance runs on, by its own id: a plan's id names its first alternative, and
    // the chosen alternative has an id of its own.
    const auto route = cityRoutes_->plannedRoute(screen->routeInfo->routeId);
    if (!route) {
        if (error) *error = "the guided route " + screen->routeInfo->routeId + " was not planned";
        return false;
    }
    ns::Log::info("zuvo: driving " + screen->routeInfo->routeId + ", " +
                  std::to_string(int(route->metres)) + " m (guidance has " +
                  std::to_string(int(screen->routeInfo->distance)) + " m)");
    followPlans_ = true;
    loc::Track track = driving(*net_, *route, CitySecondsOfDay(long(ns::Clock::now())), carAt());
    if (!track.fixes.empty()) loc::Feed::shared().play(std::move(track));
    trip_ = std::make_shared<ZuvoGuidedTrip>();
    trip_->setOnEnded([this] { stopCar(); });
    trip_->follow(*delegate_, screen);
    return true;
}

std::optional<NetPoint> ZuvoApp::carAt() const {
    const auto& map = delegate_ ? delegate_->mapView() : nullptr;
    if (!map || !map->userLocation()) return std::nullopt;
    const NVMMapPoint at = map->userLocation()->locationMapPoint();
    return NetPoint{at.x, at.y};
}

void ZuvoApp::stopCar() {
    followPlans_ = false;
    if (const auto at = carAt())
        loc::Feed::shared().play(standing(*at));
    else
        loc::Feed::shared().stop();
}

void ZuvoApp::watchGuidance() {
    if (trip_ && !trip_->ended()) return;
    const auto screen = guidanceOnScreen();
    if (!screen || screen == watched_.lock()) return;
    watched_ = screen;
    std::string error;
    if (!driveGuidance(screen, &error)) ns::Log::error("zuvo: " + error);
}

void ZuvoApp::startPosition() {
    loc::Feed& feed = loc::Feed::shared();
    switch (position_.kind) {
        case ZuvoPosition::kNone:
            return;
        case ZuvoPosition::kTrack: {
            const auto toLonLat = [](double x, double y) {
                double out[2];
                ConvertCoord(x, y, 1, out);
                return std::make_pair(out[0], out[1]);
            };
            if (!feed.playFile(position_.track, toLonLat))
                ns::Log::error("zuvo: no fixes in the track " + position_.track);
            return;
        }
        case ZuvoPosition::kDrive: {
            const CityNet* net = net_.get();
            cityRoutes_->setOnPlanned([this, net](const NetRoute& route, double secondsOfDay) {
                if (!followPlans_) return;
                loc::Track track = driving(*net, route, secondsOfDay);
                // Guidance may have ended while the plan was on its way.
                ns::performOnMain([this, track = std::move(track)] {
                    if (followPlans_) loc::Feed::shared().play(track);
                });
            });
            [[fallthrough]];
        }
        case ZuvoPosition::kFixed:
            feed.play(standing(standingSpot()));
            return;
    }
}

void ZuvoApp::shutDown() {
    if (guidanceWatch_) guidanceWatch_->invalidate();
    guidanceWatch_.reset();
    // Returns once a plan being handed over on the service's thread has posted its drive, so
    // nothing reaches this app or the main loop after they go.
    if (cityRoutes_) cityRoutes_->setOnPlanned({});
    if (position_.kind != ZuvoPosition::kNone) loc::Feed::shared().stop();
    if (delegate_) {
        // A closed window or a finished script ends the application as the system does: through
        // the background, which saves the map and the preferences.
        ui::Application::shared().enterBackground();
        ui::Application::shared().terminate();
        ui::Navigator::shared().reset();
        ns::RunLoop::main().reset();
        ui::Application::shared().reset();
        delegate_.reset();
    }
    microphone_.reset();
    if (userCentre_ && userCentreFile_ && !userCentre_->save())
        ns::Log::error("cannot write the user centre file " + userCentreState_);
    if (userCentreLock_ >= 0) ::close(userCentreLock_);
    userCentreLock_ = -1;
    if (api_) api_->stop();
    if (tiles_) tiles_->stop();
    if (packs_) packs_->stop();
    route_.reset();
    if (manualClock_) {
        char stopped[32];
        std::snprintf(stopped, sizeof stopped, "%.3f\n", ns::Clock::now());
        ns::files::writeAtomically(headlessClockPath(), stopped);
        ns::ManualClock::uninstall();
    }
    manualClock_ = false;
    ui::GLView::setFailureReporter({});
    // The engine's tile cache is the home's too, and held for the process: closed here, the
    // next process on this home keeps its tiles in it instead of going without.
    if (homeLock_) VodizIva::DBCache::setCachePath("");
    // Everything above is written: the home is free for the next process.
    homeLock_.reset();
}

void ZuvoApp::advance(double seconds) {
    const int frames = static_cast<int>(std::lround(seconds / kFrameSeconds));
    // The map's frame driver is made with the map, which a launch or a screen may make anew.
    applyFramePace();
    for (int i = 0; i < frames; ++i) {
        if (manualClock_) ns::ManualClock::advance(kFrameSeconds);
        ns::RunLoop::main().runOnce();
        if (frameHook_) frameHook_();
    }
}

void ZuvoApp::paceFrames(bool perFix) {
    paceFramesEvery(perFix ? kFramesPerFix : kRunningFrameInterval);
}

void ZuvoApp::paceFramesEvery(int interval) {
    frameInterval_ = interval;
    applyFramePace();
}

void ZuvoApp::applyFramePace() {
    if (EAGLView* frames = manualClock_ ? mapFrames() : nullptr;
        frames && frames->animationFrameInterval() != frameInterval_)
        frames->setAnimationFrameInterval(frameInterval_);
}

void ZuvoApp::giveRealTime(double scriptSeconds) {
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    // A reply that takes longer than this is late, and what it brings gets frames to show.
    const auto late =
        start + std::chrono::milliseconds(std::lround(std::min(scriptSeconds / 3, 1.0) * 1000));
    const auto most = start + std::chrono::seconds(kLongestReplySeconds);
    const auto idleFor = std::chrono::duration<double>(kIdleRealSeconds);
    bool answered = false;
    auto idleSince = start;
    for (;;) {
        const auto now = Steady::now();
        // A request still out, a reply still being read, tiles still coming, or an answer
        // still waiting for the main loop: each is a screen not yet as it will be.
        const bool out = underWay(*tiles_, packs_.get());
        const int ran = ns::RunLoop::main().runOnce();
        const bool busy = out || ran > 0;
        if (busy) idleSince = Steady::now();
        if (now >= most || (!busy && now - idleSince >= idleFor)) break;
        answered |= busy && now >= late;
        if (ran == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // What came late (an alert, a list) gets the frames it takes to show before the next step.
    if (answered) advance(kLateAnswerSeconds);
}

bool ZuvoApp::waitInRealTime(const std::function<bool()>& done, double realSeconds) {
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    const auto frame =
        std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(kFrameSeconds));
    auto last = start;
    while (!done()) {
        if (Steady::now() - start >= std::chrono::duration<double>(realSeconds)) return false;
        std::this_thread::sleep_until(last + frame);
        const auto now = Steady::now();
        advance(std::chrono::duration<double>(now - last).count());
        last = now;
    }
    return true;
}

bool ZuvoApp::settle(double realSeconds) {
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::milliseconds(int(realSeconds * 1000));
    int quiet = 0, drawingFrames = 0;
    auto quietSince = Steady::now(), changedAt = quietSince;
    MapActivity last = mapActivity(*tiles_);
    while (Steady::now() < deadline) {
        if (manualClock_) {
            ns::ManualClock::advance(kFrameSeconds);
            // A thread the frame's step woke (a microphone buffer, a fix, a timer of the
            // engine's) is part of the step, not a change: its work is looked at once it is out
            // of its wait. Counted as under way instead, a thread woken every few frames on a
            // busy machine kept the screen from ever being quiet for long enough.
            while (ns::ManualClock::threadsWaking() > 0 && Steady::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ns::RunLoop::main().runOnce();
        if (frameHook_) frameHook_();
        MapActivity now = mapActivity(*tiles_);
        // An animation to where the camera already is, drawing nothing new, is no change.
        if (now.inPlace(last)) now.moving = now.drawing = false;
        // A shown location marker blinks once a second, and each blink draws a frame or two
        // without changing the map: only a driver that keeps running means the map is still
        // changing.
        drawingFrames = now.drawing ? drawingFrames + 1 : 0;
        const bool changed = now.moving || drawingFrames > kBlinkFrames || !now.sameContent(last);
        // Tiles or replies still coming are a change still to be seen, though not one yet.
        const bool coming = underWay(*tiles_, packs_.get());
        if (changed) {
            changedAt = Steady::now();
            last = now;
        }
        if (changed || coming) {
            quiet = 0;
            quietSince = Steady::now();
        } else if (++quiet >= kQuietFrames &&
                   Steady::now() - quietSince >= std::chrono::duration<double>(kQuietRealSeconds)) {
            lastChange_ = changedAt;
            if (manualClock_) {
                const int interval = frameInterval_;
                paceFrames(true);
                advance(kRestSeconds - kLastMomentSeconds - quiet * kFrameSeconds);
                paceFramesEvery(1);
                advance(kLastMomentSeconds);
                paceFramesEvery(interval);
            }
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void ZuvoApp::fingers(const std::vector<std::pair<double, double>>& from,
                      const std::vector<std::pair<double, double>>& to, bool lifted) {
    ui::Window* window = keyWindow();
    if (!window) return;
    lift();
    auto at = [&](double t) {
        std::vector<ui::Point> points;
        for (size_t i = 0; i < from.size(); ++i)
            points.push_back({from[i].first + (to[i].first - from[i].first) * t,
                              from[i].second + (to[i].second - from[i].second) * t});
        return points;
    };
    window->touch(ui::TouchPhase::kBegan, at(0), ns::Clock::monotonic());
    const bool moves = from != to;
    if (moves) {
        const int steps = static_cast<int>(kGestureSeconds / kFrameSeconds);
        for (int i = 1; i <= steps; ++i) {
            advance(kFrameSeconds);
            window->touch(ui::TouchPhase::kMoved, at(double(i) / steps), ns::Clock::monotonic());
        }
    } else {
        advance(kFrameSeconds * 3);
    }
    if (!lifted) {
        held_ = at(1);
        return;
    }
    window->touch(ui::TouchPhase::kEnded, at(1), ns::Clock::monotonic());
    advance(kFrameSeconds);
}

void ZuvoApp::hold(double x1, double y1, double x2, double y2) {
    fingers({{x1, y1}}, {{x2, y2}}, false);
}

void ZuvoApp::lift() {
    if (held_.empty()) return;
    const std::vector<ui::Point> points = std::exchange(held_, {});
    if (ui::Window* window = keyWindow()) {
        window->touch(ui::TouchPhase::kEnded, points, ns::Clock::monotonic());
        advance(kFrameSeconds);
    }
}

void ZuvoApp::letScreensComeToRest() {
    // A slide is over within its own seconds; the bound only keeps a script from hanging.
    constexpr double kLongestSlideSeconds = 1;
    ui::Window* window = keyWindow();
    for (double waited = 0; window && window->touchesHeld() && waited < kLongestSlideSeconds;
         waited += kFrameSeconds)
        advance(kFrameSeconds);
}

void ZuvoApp::tap(double x, double y) {
    fingers({{x, y}}, {{x, y}});
}

void ZuvoApp::drag(double x1, double y1, double x2, double y2) {
    fingers({{x1, y1}}, {{x2, y2}});
}

void ZuvoApp::pinch(double x, double y, double scale) {
    constexpr double kStartSpread = 40;
    const double end = kStartSpread * scale;
    fingers({{x - kStartSpread, y}, {x + kStartSpread, y}}, {{x - end, y}, {x + end, y}});
}

void ZuvoApp::type(const std::string& text) {
    ui::test::type(text);
}

void ZuvoApp::open(const std::string& url) {
    ui::test::openIncoming(url, "zuvo.script");
}

namespace {

// The window's picture turned a quarter: clockwise, or counter-clockwise.
gfx::Bitmap turnedQuarter(const gfx::Bitmap& in, bool clockwise) {
    const int w = in.width(), h = in.height();
    gfx::Bitmap out;
    out.allocPixels(gfx::PixelFormat::kARGB8888, h, w);
    for (int y = 0; y < w; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out.row(y));
        for (int x = 0; x < h; ++x) {
            const int fromX = clockwise ? y : w - 1 - y, fromY = clockwise ? h - 1 - x : x;
            row[x] = reinterpret_cast<const uint32_t*>(in.row(fromY))[fromX];
        }
    }
    return out;
}

}  // namespace

bool ZuvoApp::snapshot(const std::string& path) {
    ui::Window* window = keyWindow();
    if (!window) return false;
    const int orientation = ui::Application::shared().statusBarOrientation();
    const bool sideways = orientation == ui::orientation::kLandscapeRight ||
                          orientation == ui::orientation::kLandscapeLeft;
    if (!sideways) return window->writeSnapshot(path);
    // A device held sideways takes its screen pictures upright: the window stays in portrait
    // and draws the screen turned, so its picture is turned back.
    auto image = window->snapshot();
    gfx::Bitmap bitmap;
    if (!image || !image->toBitmap(bitmap) || bitmap.width() == 0) return false;
    return gfx::writePng(turnedQuarter(bitmap, orientation == ui::orientation::kLandscapeLeft),
                         path);
}

void ZuvoApp::background() {
    ui::test::enterBackground();
}

void ZuvoApp::foreground() {
    ui::test::becomeActive();
}

bool ZuvoApp::run(const ParsedScript& script, const std::string& outDir, std::string* error) {
    if (script.error) {
        if (error) *error = script.error->message();
        return false;
    }
    ns::files::makeDirectories(outDir);
    // Guidance started from a screen speaks its first prompt before the drive step: its prompts
    // are kept from the start.
    for (const auto& step : script.steps)
        if (step.kind == ScriptStep::kDrive) {
            ZuvoGuidedTrip::keepPrompts(std::filesystem::path(outDir) / (step.text + "-prompts"));
            break;
        }
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const auto& step = script.steps[i];
        const auto& n = step.numbers;
        switch (step.kind) {
            case ScriptStep::kWait:
                advance(n[0]);
                giveRealTime(n[0]);
                break;
            case ScriptStep::kTap:
                letScreensComeToRest();
                tap(n[0], n[1]);
                break;
            case ScriptStep::kDrag:
                letScreensComeToRest();
                drag(n[0], n[1], n[2], n[3]);
                break;
            case ScriptStep::kHold:
                letScreensComeToRest();
                hold(n[0], n[1], n[2], n[3]);
                break;
            case ScriptStep::kLift:
                lift();
                break;
            case ScriptStep::kPinch:
                pinch(n[0], n[1], n[2]);
                break;
            case ScriptStep::kType:
                type(step.text);
                break;
            case ScriptStep::kOpen:
                open(step.text);
                break;
            case ScriptStep::kBackground:
                background();
                break;
            case ScriptStep::kForeground:
                foreground();
                break;
            case ScriptStep::kTilesOff:
                tiles_->stop();
                break;
            case ScriptStep::kPacks:
                if (!packDownloadsEnd(kPackDownloadSeconds)) {
                    if (error)
                        *error = "script:" + std::to_string(step.line) +
                                 ": city pack downloads still under way after " +
                                 std::to_string(int(kPackDownloadSeconds)) + " s";
                    return false;
                }
                break;
            case ScriptStep::kGuide:
            case ScriptStep::kDrive: {
                // The traffic shares right after the trip are made during its drive.
                std::vector<ScriptStep> during;
                while (i + 1 < script.steps.size() &&
                       script.steps[i + 1].kind == ScriptStep::kShareTraffic)
                    during.push_back(script.steps[++i]);
                if (!(step.kind == ScriptStep::kGuide ? guide(step.text, outDir, during, error)
                                                      : drive(step.text, outDir, during, error))) {
                    if (error && error->rfind("script:", 0) != 0)
                        *error = ScriptError{step.line, *error}.message();
                    return false;
                }
                break;
            }
            case ScriptStep::kSharePlace:
            case ScriptStep::kShareTraffic: {
                const bool place = step.kind == ScriptStep::kSharePlace;
                if (!(place ? sharePlace(step.text, outDir, error)
                            : shareTraffic(step.text, outDir, error))) {
                    if (error) *error = ScriptError{step.line, *error}.message();
                    return false;
                }
                break;
            }
            case ScriptStep::kSnapshot: {
                if (!settle()) ns::Log::warning("the map was still changing at " + step.text);
                const bool named =
                    step.text.size() > 4 && step.text.compare(step.text.size() - 4, 4, ".png") == 0;
                const std::string path = outDir + "/" + step.text + (named ? "" : ".png");
                if (!snapshot(path)) {
                    if (error) *error = ScriptError{step.line, "cannot write " + path}.message();
                    return false;
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace tools
