#include "tools/demo/DemoLogging.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Log/QMLocationLogger.h"
#include "Common/Log/WebLogger.h"
#include "platform/dispatch/Queue.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakeapi/LogCollector.h"

namespace {

// The guidance engine's fix lines: "location:x,y accuracy:a speed:s time:t bearing:b".
std::vector<QMLocationInfo> readTrip(const std::filesystem::path& file) {
    std::vector<QMLocationInfo> fixes;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        QMLocationInfo f;
        long t = 0;
        if (std::sscanf(line.c_str(),
                        "location:%lf,%lf accuracy:%lf speed:%lf time:%ld bearing:%lf", &f.gpsX,
                        &f.gpsY, &f.hAccurancy, &f.speed, &t, &f.direction) != 6)
            continue;
        f.timeStamp = t;
        fixes.push_back(f);
    }
    return fixes;
}

// The host's side of the location logger: it owns the location service the logger tunes.
struct LocationOwner : QMLocationLoggerProtocal {
    loc::LocationManager manager;
    double currentDistanceFilter() override { return manager.distanceFilter(); }
    void setNewDistanceFilter(double metres) override { manager.setDistanceFilter(metres); }
    void setNewDesiredAccuracy(double metres) override { manager.setDesiredAccuracy(metres); }
    void locationLoggerDidStart() override { manager.startUpdatingLocation(); }
    void locationLoggerDidStop() override { manager.stopUpdatingLocation(); }
};

}  // namespace

void demoLogging(const std::filesystem::path& outDir, std::ostream& log) {
    const std::filesystem::path home = outDir / "logging-home";
    std::filesystem::remove_all(home);
    const char* previous = std::getenv("ZUVO_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("ZUVO_HOME", home.c_str(), 1);
    ::setenv("ZUVO_NETWORK", "wifi", 1);
    ns::paths::ensureSandbox();

    tools::FakeApi collector;
    collector.setOnChange([] { ns::RunLoop::main().wake(); });
    collector.installCannedReplies();
    if (!collector.start() || !collector.writeOverrideFile(ns::paths::documents())) {
        log << "logging: the collector fake did not start\n";
        return;
    }

    // Wired as the application's launch wires it.
    QMLoggerConfigurator::sharedInstance().tryToObtainConfiguration();
    auto& provider = SystemEventProvider::sharedInstance();
    auto& factory = UploadControllerProxyFactory::sharedInstance();
    provider.addListener(factory.uploadControllerProxyForCachedLogs());
    provider.addListener(factory.uploadControllerProxyForInstantLogs());
    auto traffic = QMTrafficLogger::sharedInstance();
    auto navigation = QMNavigationLogger::sharedInstance();
    traffic->setPdCode("4");
    navigation->setPd("4");
    provider.addListener(traffic);
    provider.addListener(navigation);
    // Made before the launch notification, which starts its first collection.
    auto location = QMLocationLogger::sharedInstance();
    auto owner = std::make_shared<LocationOwner>();
    location->setDelegate(owner);
    WebLoggerConfig::sharedInstance().setAppID("4");
    auto& logger = WebLogger::ZuvoLogger();
    logger.setUvid("demo-install");
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidFinishLaunching);
    logger.sendLaunchLogWithExtParams(Json::Value(Json::objectValue));

    // A morning of screens: home page, search, route, guidance and settings events.
    const int codes[] = {10, 11, 20, 30, 201, 202, 301, 801, 1001, 1201, 1401, 1601};
    for (int k = 0; k < 540; ++k) logger.sendLogWithEvent(codes[k % 12]);

    const auto trip = readTrip(outDir / "guidance-engine" / "demo-trip-track.txt");
    if (trip.empty()) log << "logging: no demo trip track (the guidance step writes it)\n";
    traffic->start();
    navigation->start();
    for (const auto& fix : trip) {
        traffic->addLog(QMStoringLog(fix));
        navigation->addLog(QMStoringLog(fix));
        location->addLocation(fix);
    }
    traffic->stop();
    navigation->stop();
    location->stop();  // the fine phase would otherwise run its 30 s

    auto done = [&] {
        const auto up = tools::readCollectorUploads(collector.seen());
        return WebLogDAO::sharedInstance().rowCount() < 500 &&
               InstantWebLogDAO::sharedInstance().rowCount() == 0 && !traffic->uploading() &&
               !navigation->uploading() && !location->uploading() &&
               (trip.empty() || (!up.tracks.empty() && !up.locations.empty()));
    };
    for (int round = 0; round < 60 && !done(); ++round) {
        ns::RunLoop::main().runUntil(done, 0.5);
        dispatch::test::waitIdle(1);
    }
    const auto up = tools::readCollectorUploads(collector.seen());
    size_t trackPoints = 0;
    for (const auto& t : up.tracks) trackPoints += t["data"].size();
    log << "logging: " << up.usageRecords() << " usage records in " << up.usage.size()
        << " uploads, " << WebLogDAO::sharedInstance().rowCount()
        << " wait in the store for the next batch\n";
    log << "logging: " << trip.size() << " trip fixes -> " << up.traffic.size()
        << " traffic messages and " << up.tracks.size() << " navigation tracks (" << trackPoints
        << " points) uploaded to the collector fake\n";
    size_t coarse = 0, fine = 0;
    for (const auto& c : up.locations) {
        coarse += c["km"]["kmLocation"].size();
        fine += c["tm"]["tmLocation"].size();
    }
    log << "logging: " << up.locations.size() << " location collections (" << coarse
        << " coarse and " << fine << " fine fixes) uploaded to the collector fake\n";

    collector.stop();
    if (previous)
        ::setenv("ZUVO_HOME", saved.c_str(), 1);
    else
        ::unsetenv("ZUVO_HOME");
    ::unsetenv("ZUVO_NETWORK");
}
