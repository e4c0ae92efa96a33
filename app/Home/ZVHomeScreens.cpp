#include "app/Home/ZVHomeScreens.h"

#include "app/Home/ZVAboutViewController.h"
#include "app/Home/ZVDeclareView.h"
#include "app/Home/ZVFeedbackViewController.h"
#include "app/Home/ZVMapViewController.h"
#include "app/Home/ZVMoreViewController.h"
#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Home/ZVRecommendViewController.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoAppDelegate.h"

void ZVHomeScreens::registerFactories(std::function<CoordPtr()> position,
                                      std::function<double()> accuracy,
                                      std::string navEngineVersion) {
    ZVScreenMap::setScreenFactory(ZVScreenMap::kHomePageURL,
                                  [position, accuracy](const ui::URLMatch&) {
                                      auto page = std::make_shared<ZVNewHomePageViewController>();
                                      page->setUserLocationSource(position, accuracy);
                                      return page;
                                  });
    registerInfoScreens(std::move(navEngineVersion));
}

void ZVHomeScreens::registerInfoScreens(std::string navEngineVersion) {
    ZVScreenMap::setScreenFactory("Zuvo://search", [](const ui::URLMatch&) {
        return std::make_shared<ZVSearchViewController>();
    });
    ZVScreenMap::setScreenFactory("Zuvo://more", [](const ui::URLMatch&) {
        return std::make_shared<ZVMoreViewController>();
    });
    ZVScreenMap::setScreenFactory("Zuvo://feedback", [](const ui::URLMatch&) {
        return std::make_shared<ZVFeedbackViewController>();
    });
    ZVScreenMap::setScreenFactory("Zuvo://recommend", [](const ui::URLMatch&) {
        return std::make_shared<ZVRecommendViewController>();
    });
    ZVScreenMap::setScreenFactory(
        "Zuvo://declare", [](const ui::URLMatch&) { return std::make_shared<ZVDeclareView>(); });
    ZVScreenMap::setScreenFactory("Zuvo://map", [](const ui::URLMatch& m) {
        return std::make_shared<ZVMapViewController>(m.query);
    });
    ZVScreenMap::setScreenFactory("Zuvo://about", [navEngineVersion](const ui::URLMatch&) {
        // The guidance engine's version is the application delegate's once it has launched.
        auto app = ZuvoAppDelegate::shared();
        return std::make_shared<ZVAboutViewController>(
            navEngineVersion.empty() && app ? app->navEngineVersion() : navEngineVersion);
    });
}
