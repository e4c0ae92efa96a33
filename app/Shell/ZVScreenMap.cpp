#include "app/Shell/ZVScreenMap.h"

#include <map>

#include "app/CityPack/NVMCityPackService.h"
#include "app/CityPack/Screen/ZVCityViewController.h"
#include "app/Favourites/ZVFavouritesScreens.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVSearchScreens.h"
#include "app/Share/ZVRouteShare.h"
#include "app/Share/ZVTrafficShareViewController.h"
#include "app/Shell/ZVNaviMapViewController.h"
#include "app/Shell/ZVRouteMapViewController.h"
#include "platform/ns/Log.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kSinaWeiboSSO = "sinaweibosso.7415820963";
constexpr const char* kWeChatScheme = "wx93b1c4e08a5f2d67";

const std::vector<ZVScreenPattern> kPatterns = {
    {"*", false, "web page"},
    {"Zuvo://tabbar", true, "ZVTabBarController"},
    {"Zuvo://newHomePage", false, "ZVNewHomePageViewController"},
    {"Zuvo://search", false, "ZVSearchViewController"},
    {"Zuvo://favourites", false, "ZVFavouritesViewController"},
    {"Zuvo://login", false, "ZVLoginViewController"},
    {"Zuvo://enroll", false, "ZVEnrollViewController"},
    {"Zuvo://verifyCodeInput", false, "ZVVerifyCodeInputViewController"},
    {"Zuvo://passwordReset", false, "ZVPasswordResetViewController"},
    {"Zuvo://thirdPartyLogin", false, "ZVThirdPartyLoginViewController"},
    {"Zuvo://more", false, "ZVMoreViewController"},
    {"Zuvo://searchInput/(initWithSearchType:)/(popWithAnimation:)/(needQueryCity:)", false,
     "ZVSearchInputViewController"},
    {"Zuvo://city/(initWithUpdateAvailable:)", false, "ZVCityViewController"},
    {"Zuvo://recommend", false, "ZVRecommendViewController"},
    {"Zuvo://feedback", false, "ZVFeedbackViewController"},
    {"Zuvo://about", false, "ZVAboutViewController"},
    {"Zuvo://NavMap", false, "ZVRouteViewController"},
    {"Zuvo://nav", false, "ZVNavViewController"},
    {"Zuvo://declare", false, "ZVDeclareView"},
    {"Zuvo://trafficShare", false, "ZVTrafficShareViewController"},
    {"Zuvo://routeAddressShare", false, "ZVRouteAddressShareViewController"},
    {"Zuvo://map", false, "ZVMapViewController"},
    {"Zuvo://routeMap", false, "ZVRouteMapViewController"},
    {"Zuvo://naviMap", false, "ZVNaviMapViewController"},
};

std::map<std::string, ui::Navigator::Factory>& overrides() {
    static auto* m = new std::map<std::string, ui::Navigator::Factory>;
    return *m;
}

template <typename T>
ui::Navigator::Factory withURL() {
    return [](const ui::URLMatch& m) { return std::make_shared<T>(m.url, m.query); };
}

ui::Navigator::Factory webPage() {
    return [](const ui::URLMatch& m) { return std::make_shared<ui::WebController>(m.url); };
}

// A screen built above the shell whose layer handed in no factory: the URL goes where any URL
// the map does not know goes, and the log says which screen was missing.
ui::Navigator::Factory unregistered(const ZVScreenPattern& p) {
    return [screenClass = std::string(p.screenClass)](const ui::URLMatch& m) {
        ns::Log::warning("no screen registered for " + m.url + " (" + screenClass +
                         "); opening it as a web page");
        return std::make_shared<ui::WebController>(m.url);
    };
}

// The screens the shell itself builds; the others (the home page and the screens reached
// from it) come from the layer above.
ui::Navigator::Factory shellScreen(const ZVScreenPattern& p) {
    const std::string pattern = p.pattern;
    if (pattern == "*") return webPage();
    if (pattern == "Zuvo://tabbar")
        return [](const ui::URLMatch&) { return std::make_shared<ZVTabBarController>(); };
    if (pattern == "Zuvo://favourites") return withURL<ZVFavouritesViewController>();
    if (pattern == "Zuvo://login") return withURL<ZVLoginViewController>();
    if (pattern == "Zuvo://enroll") return withURL<ZVEnrollViewController>();
    if (pattern == "Zuvo://verifyCodeInput") return withURL<ZVVerifyCodeInputViewController>();
    if (pattern == "Zuvo://passwordReset") return withURL<ZVPasswordResetViewController>();
    if (pattern == "Zuvo://thirdPartyLogin") return withURL<ZVThirdPartyLoginViewController>();
    if (pattern.starts_with("Zuvo://searchInput/"))
        return [](const ui::URLMatch& m) {
            return std::make_shared<ZVSearchInputViewController>(static_cast<int>(m.integer(0)),
                                                                 m.flag(1), m.flag(2));
        };
    if (pattern.starts_with("Zuvo://city/"))
        return
            [](const ui::URLMatch& m) { return std::make_shared<ZVCityViewController>(m.flag(0)); };
    if (pattern == "Zuvo://NavMap") return withURL<ZVRouteViewController>();
    if (pattern == "Zuvo://nav") return withURL<ZVNavViewController>();
    if (pattern == "Zuvo://trafficShare") return withURL<ZVTrafficShareViewController>();
    if (pattern == "Zuvo://routeAddressShare") return withURL<ZVRouteAddressShareViewController>();
    if (pattern == "Zuvo://routeMap")
        return [](const ui::URLMatch&) { return std::make_shared<ZVRouteMapViewController>(); };
    if (pattern == "Zuvo://naviMap")
        return [](const ui::URLMatch&) { return std::make_shared<ZVNaviMapViewController>(); };
    return unregistered(p);
}

}  // namespace

const std::vector<ZVScreenPattern>& ZVScreenMap::patterns() {
    return kPatterns;
}

void ZVScreenMap::setScreenFactory(const std::string& pattern, ui::Navigator::Factory factory) {
    overrides()[pattern] = std::move(factory);
}

bool ZVScreenMap::hasScreenFactory(const std::string& pattern) {
    return overrides().count(pattern) > 0;
}

void ZVScreenMap::clearScreenFactories() {
    overrides().clear();
}

void ZVScreenMap::registerScreens(ui::Navigator& navigator) {
    for (const auto& p : kPatterns) {
        auto it = overrides().find(p.pattern);
        navigator.map(p.pattern, it != overrides().end() ? it->second : shellScreen(p), p.shared);
    }
}

bool ZVScreenMap::isShareCentreURL(const std::string& url) {
    return url.find(kSinaWeiboSSO) != std::string::npos ||
           url.find(kWeChatScheme) != std::string::npos;
}

ZVTabBarController::~ZVTabBarController() {
    auto& nav = ui::Navigator::shared();
    if (nav.delegate().get() == this) nav.setDelegate({});
}

void ZVTabBarController::viewDidLoad() {
    ui::TabBarController::viewDidLoad();
    view()->setFrame(ui::Screen::main().applicationFrame());
    setTabURLs({"Zuvo://homePage"});
    ui::Navigator::shared().setDelegate(
        std::dynamic_pointer_cast<ui::NavigatorDelegate>(shared_from_this()));
}

void ZVTabBarController::viewDidUnload() {
    auto& nav = ui::Navigator::shared();
    if (nav.delegate().get() == this) nav.setDelegate({});
}
