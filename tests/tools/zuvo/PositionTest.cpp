// zuvo's position: the default fix reaches the location manager, and the home page then shows
// the city's weather for it, not the card that says there is none.
#include <gtest/gtest.h>

#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Home/ZVNewWeatherView.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Queries/ZVWeather.h"
#include "app/Shell/ZVScreenMap.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

ZVNewHomePageViewController* homePage() {
    auto* root = ui::Navigator::shared().rootViewController();
    if (root == nullptr) return nullptr;
    for (const auto& vc : root->viewControllers())
        if (auto* home = dynamic_cast<ZVNewHomePageViewController*>(vc.get())) return home;
    return nullptr;
}

TEST(ZuvoPositionTest, TheDefaultFixBringsTheCityWeatherToTheHomePage) {
    platform::test::Sandbox sandbox;
    {
        tools::ZuvoApp app;
        app.setPosition({tools::ZuvoPosition::kFixed, ""});
        std::string error;
        ASSERT_TRUE(app.prepare(true, &error)) << error;
        app.api().setOnChange([] { ns::RunLoop::main().wake(); });
        app.launch();
        for (int page = 0; page < 3; ++page) {
            app.drag(300, 240, 20, 240);
            app.advance(1);
        }
        const auto weatherShown = [&] {
            app.advance(0.1);
            ZVNewHomePageViewController* home = homePage();
            return home != nullptr && home->weatherView().weather() != nullptr;
        };
        ASSERT_TRUE(ns::RunLoop::main().runUntil(weatherShown, 30));
        const ZVNewWeatherView& card = homePage()->weatherView();
        EXPECT_FALSE(card.showsError());
        EXPECT_TRUE(card.weatherUnavailabelLabel().isHidden());
        EXPECT_FALSE(card.weatherLabel().text().empty());
        EXPECT_EQ(card.weather()->city, "滨江市");

        // Asked for where the fix stands.
        const auto asked = app.api().seen("/enginev2/weather");
        ASSERT_FALSE(asked.empty());
        const auto [x, y] = tools::ZuvoPosition::defaultFix();
        EXPECT_NEAR(std::stod(asked.back().param("x")), x, 30);
        EXPECT_NEAR(std::stod(asked.back().param("y")), y, 30);
        ASSERT_TRUE(loc::LocationManager::location().has_value());
        app.shutDown();
    }
    ZVScreenMap::clearScreenFactories();
    ZVInstructionManager::sharedInstance().setSlides(nullptr);
}

TEST(ZuvoPositionTest, ATrackFileFeedsItsFixesAndAMissingOneOrAnUnknownSpotStopsThePreparation) {
    platform::test::Sandbox sandbox;
    const std::string csv = ns::paths::home() + "/track.csv";
    ASSERT_TRUE(ns::files::writeAtomically(csv, "0,2.71,3.6,10,5,90\n1,2.7101,3.6001,10,5,90\n"));
    {
        tools::ZuvoApp app;
        app.setPosition({tools::ZuvoPosition::kTrack, csv});
        std::string error;
        ASSERT_TRUE(app.prepare(true, &error)) << error;
        app.launch();
        app.advance(2);
        const auto fix = loc::LocationManager::location();
        ASSERT_TRUE(fix);
        EXPECT_NEAR(fix->latitude, 2.7101, 1e-9);
        EXPECT_NEAR(fix->longitude, 3.6001, 1e-9);
        app.shutDown();
    }
    {
        tools::ZuvoApp app;
        app.setPosition({tools::ZuvoPosition::kTrack, ns::paths::home() + "/none.gpx"});
        std::string error;
        EXPECT_FALSE(app.prepare(true, &error));
        EXPECT_NE(error.find("none.gpx"), std::string::npos);
    }
    {
        tools::ZuvoApp app;
        app.setPosition({tools::ZuvoPosition::kDrive, "", "harbour"});
        std::string error;
        EXPECT_FALSE(app.prepare(true, &error));
        EXPECT_NE(error.find("no spot named harbour"), std::string::npos) << error;
    }
    ZVScreenMap::clearScreenFactories();
    ZVInstructionManager::sharedInstance().setSlides(nullptr);
}

}  // namespace
