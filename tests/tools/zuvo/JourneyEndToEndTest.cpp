// Whole journeys through zuvo on the sample city, each the script `./run demo` keeps under
// tools/zuvo/journeys/, driven headless on the manual clock against the city's loopback fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/Guidance/ZVNavViewController.h"
#include "app/Home/ZVMoreViewController.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Files.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigator.h"
#include "tests/tools/zuvo/Journey.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/zuvo/ZuvoApp.h"
#include "tools/zuvo/ZuvoGuidedTrip.h"

namespace {

using tools::test::Journey;

// The labels under `view`, depth first.
void labelTexts(const ui::View& view, std::vector<std::string>& out) {
    for (const auto& v : view.subviews()) {
        if (auto* label = dynamic_cast<const ui::Label*>(v.get())) out.push_back(label->text());
        labelTexts(*v, out);
    }
}

TEST_F(Journey, ATypedStationIsDrivenOnTheSecondRouteToArrivalAndCountedInSettings) {
    std::string error;
    ASSERT_TRUE(launch(tools::ZuvoPosition::kDrive, &error)) << error;
    ASSERT_TRUE(run("typed", &error)) << error;

    const auto& trip = app->trip();
    ASSERT_TRUE(trip);
    EXPECT_TRUE(trip->arrived());
    // Three routes were offered, and guidance was given the second.
    ASSERT_TRUE(trip->screen() && trip->screen()->routeInfo);
    const std::string id = trip->screen()->routeInfo->routeId;
    ASSERT_GT(id.size(), 2u);
    EXPECT_EQ(id.substr(id.size() - 2), "-1") << id;
    const std::string plan = id.substr(0, id.size() - 2);
    EXPECT_TRUE(app->cityRoutes().plannedRoute(plan + "-2")) << plan;
    EXPECT_FALSE(app->cityRoutes().plannedRoute(plan + "-3")) << plan;
    expectPromptsToArrival("06-drive-prompts");

    // Logged out, the trip waits in the driving record until it can be posted, and the
    // settings screen's bubble counts it.
    const int64_t metres = ZuvoPreference::sharedInstance().unpostNavRecordDistance();
    EXPECT_EQ(metres, trip->metresDriven());
    ASSERT_GE(metres, 1000);
    auto* settings =
        dynamic_cast<ZVMoreViewController*>(ui::Navigator::shared().topViewController());
    ASSERT_TRUE(settings);
    ASSERT_TRUE(settings->navRecordView());
    std::vector<std::string> texts;
    labelTexts(*settings->navRecordView(), texts);
    char expected[64];
    std::snprintf(expected, sizeof expected, "导航里程%.1fkm", double(metres) / 1000);
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    expectShots({"01-launch", "03-routes", "05-guidance", "06-drive-1-start", "09-record"});
}

TEST_F(Journey, AfterTheTripTheArrivalPlaceGoesBySmsAndTheTrafficAsAPicture) {
    // The short link needs a network; the machine's own reading (none, in a network namespace
    // with only loopback) is not what this journey is about.
    net::test::set(net::kReachableViaWiFi);
    std::string error;
    ASSERT_TRUE(launch(tools::ZuvoPosition::kDrive, &error)) << error;
    ASSERT_TRUE(run("share", &error)) << error;

    ASSERT_TRUE(app->trip());
    EXPECT_TRUE(app->trip()->arrived());
    expectPromptsToArrival("01-trip-prompts");
    // Shared from the destination's callout, which the route screen opens on arrival.
    const auto sms = ns::files::readAll(out() + "/04-place-sms.txt").value_or("");
    EXPECT_EQ(sms.rfind("滨江站", 0), 0u) << sms;
    EXPECT_NE(sms.find("k7Qp2"), std::string::npos) << "the place's short link: " << sms;
    const auto picture = gfx::Image::fromFile(out() + "/02-traffic-picture.png", 1);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->pixelWidth(), 0);
    expectShots(
        {"01-trip-1-start", "02-traffic", "03-arrived", "04-place-1-panel", "04-place-2-sms"});
}

}  // namespace
