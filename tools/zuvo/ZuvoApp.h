#pragma once

// The whole application on the sample city: the fake tile, route and API services on loopback
// serving the city the build wrote, the endpoint override file naming the
// fakes, then the application delegate's launch. Headless, the manual clock drives it and a
// script of steps acts on the screen; on a desktop the window host shows it.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "tools/samplecity/CityOutline.h"
#include "tools/zuvo/Script.h"

class ZuvoAppDelegate;
class NVMMapViewInternal;
class ZVNavViewController;

namespace ns {
class Timer;
namespace paths {
class HomeLock;
}
namespace files {
class HeldFile;
}
}  // namespace ns

namespace routefixtures {
class FakeRouteService;
}

namespace tools {

class FakeApi;
class ZuvoGuidedTrip;
class ZuvoMicrophone;
class FakeTileService;
class FakePackServer;
class CityNet;
class CityPlaces;
class CityRouteService;
class CityApi;
class CitySmallPoints;
class FakeUserCentre;

// Where the location manager's fixes come from.
struct ZuvoPosition {
    enum Kind {
        kNone,   // no fixes at all
        kFixed,  // standing at kDefaultFix, a fix a second
        kTrack,  // a recorded GPX, CSV or fix-log track
        kDrive,  // standing at kDefaultFix, then driving the route guidance runs on
    };
    Kind kind = kNone;
    std::string track{};
    // Where kFixed and kDrive stand: one of the sample city's named spots ("park", "mainRoad",
    // "minorRoad", "buildings", "metro", "centre"); none for kDefaultFix.
    std::string at{};
    // On the minor street just south of the people's park (map units).
    static std::pair<double, double> defaultFix();
};

// The sample city as the build wrote it (storage/ and tiles/): beside the program, or else in
// the build tree.
std::filesystem::path cityFolder();
// Its outline; null with the reason when the city is missing or damaged.
std::optional<CityOutline> loadCity(std::string* error);
// Where the speech packages are: beside the program, or else in the build tree.
std::filesystem::path speechResources();

// What a new process starts without: the shared objects a launch fills, forgotten, so that one
// process (a test, a bench) can launch the application again. The account is logged out too
// (each launch of a test starts logged out), unless `keepLogin`, as a new process on the same
// home finds it.
void forgetProcess(bool keepLogin = false);

// One launch in a forgotten process until the home page's map stops changing: the seconds from
// the start to its last change, or a negative number when it never settled (benches).
double launchToHomePage();

class ZuvoApp {
  public:
    ZuvoApp();
    ~ZuvoApp();
    ZuvoApp(const ZuvoApp&) = delete;
    ZuvoApp& operator=(const ZuvoApp&) = delete;

    // Everything before the launch; false with the reason when a service cannot start or the
    // city cannot be written, and before anything is touched when the home is in use by another
    // process or the user centre's state file is there but does not read. `manualClock` for
    // headless runs. `threadsStarted` runs as soon as the process's environment is set (the
    // allocator tuned, the proxies named), before the city and most services: threads started there
    // may read it.
    bool prepare(bool manualClock, std::string* error,
                 const std::function<void()>& threadsStarted = {});
    // Whether prepare failed on what was asked of it (a spot the city does not have), which the
    // program answers as a bad argument, rather than on the home or the machine.
    bool askedForTheImpossible() const { return askedForTheImpossible_; }
    // Before prepare: the fixes the application gets (none unless set).
    void setPosition(ZuvoPosition position) { position_ = std::move(position); }
    // Before prepare: the WAV file the microphone hears, with the recognition service faked
    // (see ZuvoMicrophone); none by default, and then the voice search has no microphone.
    void setMicrophone(std::string wavPath) { micFile_ = std::move(wavPath); }
    // Before prepare: the user centre fake's state file, read at prepare when it is there and
    // written at shutDown, so that two runs (two phones) meet the same accounts and favourites.
    // Without it, or when it is not there yet, the centre holds the one account below; one that
    // is there but does not read stops prepare, so that its accounts are never written over.
    void setUserCentreState(std::string path) { userCentreState_ = std::move(path); }
    // Before prepare: the map tile service never answers, as if the phone had no data; the city
    // pack service still answers.
    void setOffline(bool offline) { offline_ = offline; }
    // Before launch: the folder of the speech packages (speechResources() by default).
    void setSpeechFolder(std::filesystem::path folder) { speechFolder_ = std::move(folder); }
    static constexpr const char* kAccountPhone = "13800138000";
    static constexpr const char* kAccountPassword = "zuvo2013";
    ZuvoMicrophone* microphone() const { return microphone_.get(); }
    // Before launch, with kDrive: whenever guidance starts on a screen, the car drives the
    // route that guidance runs on, until guidance ends (a window does this; a script asks with
    // its drive step instead).
    void setDriveEachGuidance(bool on) { driveEachGuidance_ = on; }
    void launch();
    // Ends the application (as the system ends it) and stops the services.
    void shutDown();

    // ---- what a person does, headless ----
    // Moves the clock on in frames of 1/60 s, turning the main loop each frame.
    void advance(double seconds);
    // Headless: whether the map draws only a frame per fix (while the car drives and nothing
    // looks at the map) or as the clock runs.
    void paceFrames(bool perFix);
    // Frames until the map has stopped drawing for a while (bounded in real seconds); false
    // when it still changes at the bound.
    bool settle(double realSeconds = 30);
    // Real time for replies and background work after a script's wait of `scriptSeconds`: a
    // third of it (at most a second), then as long as a request is still out, a queue still
    // busy or the main loop still has work (bounded), so that a loaded machine reaches the
    // screens an idle one does.
    void giveRealTime(double scriptSeconds);
    // Frames until `done` holds, the clock kept in step with real time so that a reply a loaded
    // machine is slow to give does not meet an application that has already given up on it;
    // false when it still does not hold after `realSeconds`.
    bool waitInRealTime(const std::function<bool()>& done, double realSeconds = 60);
    // When the last settle saw the map change for the last time (its complete frame).
    std::chrono::steady_clock::time_point lastChange() const { return lastChange_; }
    // A person touches a screen that slides in or out once it has come to rest: a script's
    // touch right after a reply that changed the screen (a login that closes its screen, say)
    // waits out the slide, which takes no touch while it runs.
    void letScreensComeToRest();
    void tap(double x, double y);
    void drag(double x1, double y1, double x2, double y2);
    // A drag whose finger stays down (a curl held half way, for a snapshot) until `lift`.
    void hold(double x1, double y1, double x2, double y2);
    void lift();
    void pinch(double x, double y, double scale);
    void type(const std::string& text);
    void open(const std::string& url);
    bool snapshot(const std::string& path);
    void background();
    void foreground();
    // The guided trip (see ZuvoGuidedTrip): snapshots `name`-*.png and the prompts' WAVs under
    // `name`-prompts/ in `outDir`; false with the reason when it does not reach arrival. The
    // traffic shares `during` are made once the drive is under way, from the guidance screen.
    bool guide(const std::string& name, const std::string& outDir,
               const std::vector<ScriptStep>& during, std::string* error);
    // Guidance started on the screen (the route screen's start button) driven to its end as the
    // guided trip is, along the route guidance was given; false with the reason when there is
    // none or it does not reach arrival. Prompts are kept from the start of the script; the
    // traffic shares `during` are made as in the guided trip.
    bool drive(const std::string& name, const std::string& outDir,
               const std::vector<ScriptStep>& during, std::string* error);
    // The share steps (ZuvoShare.cpp): false with the reason when the share does not come up.
    bool sharePlace(const std::string& name, const std::string& outDir, std::string* error);
    bool shareTraffic(const std::string& name, const std::string& outDir, std::string* error);
    // The guided trip across the city, once the application has a position (the guide step, or
    // a window's --trip).
    void startGuidedTrip();
    // Once the loggers' uploads under way have ended (bounded): "the log collector accepted
    // N usage records, N traffic messages, N navigation tracks and N location batches; N
    // uploads refused", as the collector fake answered them.
    std::string collectorReport();

    // Runs every step; false with "script:LINE: reason" on the first one that fails.
    bool run(const ParsedScript& script, const std::string& outDir, std::string* error);

    // Run at every frame the app turns (the desktop window repaints there).
    void setFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }

    // The trip the car drives or last drove: the guided trip, or the guidance a screen started;
    // none before either.
    const std::shared_ptr<ZuvoGuidedTrip>& trip() const { return trip_; }
    CityRouteService& cityRoutes() { return *cityRoutes_; }
    FakeApi& api() { return *api_; }
    FakeTileService& tiles() { return *tiles_; }
    FakePackServer& packs() { return *packs_; }
    const std::shared_ptr<ZuvoAppDelegate>& delegate() const { return delegate_; }

  private:
    // The user centre's state file judged, held, locked and read; false with `error` when it is
    // not safe, cannot be locked, or is there but does not read.
    bool holdUserCentreFile(std::string* error);
    void fingers(const std::vector<std::pair<double, double>>& from,
                 const std::vector<std::pair<double, double>>& to, bool lifted = true);

    std::unique_ptr<CityOutline> city_;
    std::unique_ptr<FakeTileService> tiles_;
    std::unique_ptr<FakePackServer> packs_;
    std::unique_ptr<routefixtures::FakeRouteService> route_;
    std::unique_ptr<FakeApi> api_;
    std::unique_ptr<CityNet> net_;
    std::unique_ptr<CityPlaces> places_;
    std::unique_ptr<CityRouteService> cityRoutes_;
    std::unique_ptr<CityApi> cityApi_;
    std::unique_ptr<CitySmallPoints> citySmallPoints_;
    // The state file, judged and held from the start: the centre writes through it.
    std::unique_ptr<ns::files::HeldFile> userCentreFile_;
    std::unique_ptr<FakeUserCentre> userCentre_;
    std::string userCentreState_;
    std::optional<std::string> userCentreText_;  // the state file's bytes, when there
    int userCentreLock_ = -1;                    // the state file, locked while this runs
    std::unique_ptr<ns::paths::HomeLock> homeLock_;
    bool offline_ = false;
    std::filesystem::path speechFolder_;
    ZuvoPosition position_;
    void startPosition();
    // Headless, nothing looks at the map between pictures: it draws every other frame the clock
    // passes (its animations run on the clock, not on frames), and every frame in the last
    // moment before a picture.
    static constexpr int kRunningFrameInterval = 2;
    // The map's frame interval as paced here (1: every frame the clock passes).
    int frameInterval_ = kRunningFrameInterval;
    void paceFramesEvery(int frames);
    // Gives the map's frame driver the interval paced here (headless only).
    void applyFramePace();
    // The trip's snapshots and its end, once guidance runs (the guide and drive steps); the
    // traffic shares `during` are made once the drive is under way.
    bool followTrip(const std::string& name, const std::string& outDir,
                    const std::vector<ScriptStep>& during, std::string* error);
    // Whether the car drives off along each new plan at once (the guided trip, and reroutes once
    // driving); plans made on the route screen wait for the route guidance is started on.
    std::atomic<bool> followPlans_{false};
    // The guidance screen on top once its session runs with a route; null otherwise.
    std::shared_ptr<ZVNavViewController> guidanceOnScreen() const;
    // The car drives the route `screen` guides on, and trip_ follows that guidance; false with
    // the reason when the route service never planned it.
    bool driveGuidance(const std::shared_ptr<ZVNavViewController>& screen, std::string* error);
    // Guidance ended (by the driver or at arrival): the car stops where it is.
    void stopCar();
    // Where the application has the user now (map units); none before the first fix.
    std::optional<std::pair<double, double>> carAt() const;
    // driveGuidance for each guidance started, looked for twice a second.
    void watchGuidance();
    bool driveEachGuidance_ = false;
    std::shared_ptr<ns::Timer> guidanceWatch_;
    std::weak_ptr<ZVNavViewController> watched_;  // the last guidance watchGuidance drove
    // ZuvoPosition::defaultFix() from the city already loaded.
    std::pair<double, double> standingSpot() const;
    std::shared_ptr<ZuvoAppDelegate> delegate_;
    bool manualClock_ = false;
    std::function<void()> frameHook_;
    std::vector<ui::Point> held_;  // the finger a `hold` left down
    std::chrono::steady_clock::time_point lastChange_;
    std::shared_ptr<ZuvoGuidedTrip> trip_;
    std::string micFile_;
    bool askedForTheImpossible_ = false;
    std::unique_ptr<ZuvoMicrophone> microphone_;
};

}  // namespace tools
