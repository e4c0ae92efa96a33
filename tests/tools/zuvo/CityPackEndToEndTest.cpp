// The sample city's offline pack in the application: the script a person would follow
// downloads it from the settings screen's "城市" entry, and with the tile service stopped the
// map on the city still draws, from the pack alone, and a route is still planned.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/CityPack/NVMCityPackService.h"
#include "app/Route/ZVRouteViewController.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "tests/tools/zuvo/Journey.h"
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

// What a failed download leaves to look at: the packs under way with their state, the screen on
// top and what covers it.
std::string whereThingsStand(NVMCityPackService& service) {
    std::string out;
    for (const auto& p : service.downloadingCityPacks())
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

TEST(CityPackEndToEnd, TheDownloadedCityDrawsWithTheTileServiceStopped) {
    platform::test::Sandbox sandbox;
    // Packs download on Wi-Fi only; the machine's own reading (none, in a network namespace
    // with only loopback) is not what this test is about.
    net::test::set(net::kReachableViaWiFi);
    auto app = std::make_unique<tools::ZuvoApp>();
    app->setPosition({tools::ZuvoPosition::kFixed, ""});
    std::string error;
    ASSERT_TRUE(app->prepare(true, &error)) << error;
    app->launch();
    // The process's service from this home and these fakes, whatever an earlier test left,
    // with its catalogue in before the screen takes the city list.
    auto& service = NVMCityPackService::sharedInstance();
    service.reset();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (service.hotCities().empty() && std::chrono::steady_clock::now() < end) app->advance(0.5);
    ASSERT_FALSE(service.hotCities().empty());
    const auto text =
        ns::files::readAll(std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/journeys/offline.txt");
    ASSERT_TRUE(text);
    const std::string out = sandbox.root() + "/out";
    // The download runs on threads of its own, at the machine's pace: the script goes on once
    // it has ended, from the switch to the download manager.
    auto script = tools::parseScript(*text);
    ASSERT_FALSE(script.error);
    const auto manager = std::find_if(script.steps.begin(), script.steps.end(), [](auto& s) {
        return s.kind == tools::ScriptStep::kTap && s.numbers == std::vector<double>{200, 42};
    });
    ASSERT_NE(manager, script.steps.end());
    tools::ParsedScript first, rest;
    first.steps.assign(script.steps.begin(), manager);
    rest.steps.assign(manager, script.steps.end());
    ASSERT_TRUE(app->run(first, out, &error)) << error;
    const auto done = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (service.downloadedCityPacks().empty() && std::chrono::steady_clock::now() < done)
        app->advance(0.5);
    const std::string before = whereThingsStand(service);
    ASSERT_TRUE(app->run(rest, out, &error)) << error;

    const auto downloaded = service.downloadedCityPacks();
    ASSERT_EQ(downloaded.size(), 1u) << "before the manager:\n"
                                     << before << "at the end:\n"
                                     << whereThingsStand(service);
    EXPECT_TRUE(downloaded[0]->packageInfo());
    const auto pack = ns::files::readAll(ns::paths::documents() + "/samplecity.vec");
    const auto source =
        ns::files::readAll((tools::cityFolder() / "storage" / "samplecity.vec").string());
    ASSERT_TRUE(pack && source);
    EXPECT_EQ(*pack, *source);
    const auto shot = gfx::Image::fromFile(out + "/04-offline.png", 1);
    ASSERT_TRUE(shot);
    EXPECT_GT(waterShare(*shot), 0.02);
    // The route service still plans with the tiles gone.
    auto* route = tools::test::routeScreenWithARoute();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(std::any_cast<std::string>(route->routeParams().at(kNavMapRouteParamEndName)),
              "人民公园");
    app->shutDown();
}

}  // namespace
