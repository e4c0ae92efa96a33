#include "tools/demo/DemoQueries.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/CMAPIService.h"
#include "Common/Query/QMGeoLocator.h"
#include "app/Queries/VersionInfo.h"
#include "app/Queries/ZVConfigURL.h"
#include "app/Queries/ZVWeather.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

struct Outcomes : CMTipsQueryDelegate,
                  ZVWeatherQueryDelegate,
                  QMGeoLocatorDelegate,
                  VersionInfoQueryDelegate {
    std::ostream* log = nullptr;
    int answers = 0;

    void tipsQueryDidResonseWithTips(CMTipsQuery&,
                                     const std::optional<std::vector<CMTip>>& tips) override {
        for (const auto& t : tips.value_or(std::vector<CMTip>{})) {
            *log << "  tip type " << t.type << " " << t.caption;
            for (const auto& [n, v] : t.extensions) *log << " [" << n << ":" << v << "]";
            *log << "\n";
        }
        ++answers;
    }
    void tipsQueryDidResonseWithError(CMTipsQuery&, const ns::Error& e) override {
        *log << "  tips failed: " << e.domain << " " << e.code << "\n";
        ++answers;
    }
    void weatherQueryDidFinishWithWeather(ZVWeatherQuery&, std::shared_ptr<ZVWeather> w) override {
        *log << "  weather " << w->city << " " << w->weatherDescription << " class "
             << w->weatherType << " " << w->lowestTemperature << ".." << w->highestTemperature
             << " " << w->calender << " " << w->week << "\n";
        ++answers;
    }
    void weatherQueryDidFinishWithError(ZVWeatherQuery&, const ns::Error& e) override {
        *log << "  weather failed: " << e.domain << " " << e.code << "\n";
        ++answers;
    }
    void geoLocator(QMGeoLocator&, const std::optional<QMGeoLocation>& place) override {
        *log << "  place " << (place ? place->locationDescription().value_or("") : "(none)")
             << "\n";
        ++answers;
    }
    void versionInfoQuery(VersionInfoQuery&, std::shared_ptr<VersionInfo> info) override {
        *log << "  upgrade "
             << (info ? info->versionName + " (" + std::to_string(info->versionCode) + ")"
                      : "(none)")
             << "\n";
        ++answers;
    }
};

bool waitFor(const std::shared_ptr<Outcomes>& o, int answers) {
    return ns::RunLoop::main().runUntil([&] { return o->answers >= answers; }, 20);
}

}  // namespace

void demoQueries(const std::filesystem::path& out, std::ostream& log) {
    // The application's home for this step lives under the output folder.
    const char* previous = std::getenv("ZUVO_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("ZUVO_HOME", (out / "home").c_str(), 1);
    ns::paths::ensureSandbox();

    tools::FakeApi fake;
    fake.setOnChange([] { ns::RunLoop::main().post([] {}); });
    fake.installCannedReplies();
    if (!fake.start() || !fake.writeOverrideFile(ns::paths::documents())) {
        log << "  the fake API hosts did not start\n";
    } else {
        log << "  device " << UIDeviceExtension::prefixedUDID() << ", visit "
            << UIApplicationExtension::UVID() << "\n";
        CMAPIService::setAppID("nvnav_iphone", "zuvo-demo-key-0123456789");
        Json::Value common;
        common["devid"] = UIDeviceExtension::prefixedUDID();
        common["prd"] = "4";
        common["pvr"] = "5.3.0";
        common["bsns"] =
            NSBundleExtension::channelDictionary().value_or(Json::Value())["bsns"].asString();
        CMAPIService::setAPIServiceCommonParams(common);
        QMGeoLocator::setEngineAPIClientID("0123456789abcdef");

        auto outcomes = std::make_shared<Outcomes>();
        outcomes->log = &log;
        auto tips = std::make_shared<CMTipsQuery>();
        tips->key = "北京";
        tips->extensions = {1, 2};
        tips->tipsDelegate = outcomes;
        tips->executeAsynchronous();
        waitFor(outcomes, 1);
        log << "  sent " << fake.seen("/tips/tip").back().target << "\n";

        auto weather = std::make_shared<ZVWeatherQuery>();
        weather->coordinate = Coord::coordWithX(12958736.5, 4825923.25);
        weather->delegate = outcomes;
        weather->executeAsynchronous();
        waitFor(outcomes, 2);

        QMGeoLocator locator;
        locator.coordinate = weather->coordinate;
        locator.delegate = outcomes;
        locator.locate();
        waitFor(outcomes, 3);

        auto version = std::make_shared<VersionInfoQuery>();
        version->setUrl(ZVConfigURL::sharedInstance().updateCheckServerUrl());
        version->versionInfoQueryDelegate = outcomes;
        version->executeAsynchronous();
        waitFor(outcomes, 4);
        log << "  " << fake.seen().size() << " requests served\n";
    }
    fake.stop();
    if (previous) {
        ::setenv("ZUVO_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("ZUVO_HOME");
    }
}
