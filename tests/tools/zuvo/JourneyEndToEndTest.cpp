// Whole journeys through zuvo on the sample city, each the script `./run demo` keeps under
// tools/zuvo/journeys/, driven headless on the manual clock against the city's loopback fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "Common/Model/ZVFavourite.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Home/ZVMoreViewController.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Files.h"
#include "platform/ns/Sandbox.h"
#include "platform/sqlite/Database.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/StyledTextLabel.h"
#include "tests/tools/zuvo/Journey.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakerecognizer/FakeRecognizer.h"
#include "tools/speechwavs/SpeechWavs.h"
#include "tools/zuvo/ZuvoApp.h"
#include "tools/zuvo/ZuvoGuidedTrip.h"
#include "tools/zuvo/ZuvoMicrophone.h"

namespace {

using tools::test::Journey;

// The labels under `view`, depth first.
void labelTexts(const ui::View& view, std::vector<std::string>& out) {
    for (const auto& v : view.subviews()) {
        if (auto* label = dynamic_cast<const ui::Label*>(v.get())) out.push_back(label->text());
        if (auto* styled = dynamic_cast<const ui::StyledTextLabel*>(v.get()))
            out.push_back(styled->text().plainText());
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
    // The second route goes to the place that was typed, under its name, from the plan to the
    // arrival.
    EXPECT_EQ(trip->screen()->routeInfo->end, "滨江站");
    auto* route = tools::test::routeScreenWithARoute();
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(route->destPointView());
    EXPECT_EQ(route->destPointView()->title(), "滨江站");

    // The arrival's offer was answered "收 藏": the station waits in the logged-out table.
    {
        sqlite::Database file(ns::paths::documents() + "/favourites.sqlite3");
        ASSERT_TRUE(file.open());
        auto rows = file.executeQuery("SELECT CAPTION, TYPE, FLAG FROM FAVOURITE");
        std::vector<std::tuple<std::string, int64_t, int64_t>> saved;
        while (rows.next())
            saved.emplace_back(rows.text("CAPTION"), rows.int64("TYPE"), rows.int64("FLAG"));
        EXPECT_EQ(saved, (std::vector<std::tuple<std::string, int64_t, int64_t>>{
                             {"滨江站", ZVFavourite::kPlace, ZVFavourite::kAdded}}));
    }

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

    // Again as the next launch on the home this one left, where the station is in the search
    // history and among the favourites: driven to arrival with its prompts, the station kept
    // once.
    endOnTheSameHome();
    ASSERT_TRUE(runAgainInItsOwnProcess("typed", "--drive"));
    expectPromptsToArrival("06-drive-prompts");
    expectShots({"01-launch", "03-routes", "05-guidance", "06-drive-1-start", "09-record"});
    {
        sqlite::Database file(ns::paths::documents() + "/favourites.sqlite3");
        ASSERT_TRUE(file.open());
        auto rows = file.executeQuery("SELECT CAPTION FROM FAVOURITE");
        std::vector<std::string> saved;
        while (rows.next()) saved.push_back(rows.text("CAPTION"));
        EXPECT_EQ(saved, std::vector<std::string>{"滨江站"});
    }
}

// The microphone hears a WAV our synthesiser spoke; the loopback recogniser checks the sound it
// receives, and its answer opens the route to the park, a trip from the main road.
TEST_F(Journey, TheParkAskedForAtTheMicrophoneIsDrivenToArrival) {
    const std::string wav = speechwavs::writeUtterance(sandbox.root(), "park", "导航到人民公园",
                                                       {.silenceBefore = 0.5, .silenceAfter = 1.5});
    ASSERT_FALSE(wav.empty()) << "the synthesiser did not speak";
    std::string error;
    ASSERT_TRUE(launch(tools::ZuvoPosition::kDrive, &error, wav, "mainRoad")) << error;
    ASSERT_TRUE(app->microphone());
    EXPECT_EQ(app->microphone()->phrase(), "导航到人民公园");
    ASSERT_TRUE(run("spoken", &error)) << error;

    auto* route = tools::test::routeScreenWithARoute();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(std::any_cast<std::string>(route->routeParams().at(kNavMapRouteParamEndName)),
              "人民公园");
    // The sound went through the encoder and the packages and came out as what was said.
    auto& recognizer = app->microphone()->recognizer();
    EXPECT_FALSE(recognizer.packages().empty());
    EXPECT_GE(recognizer.lastMatch(), tools::FakeRecognizer::kMatchThreshold);
    // Spoken, not typed: the park heads the history as a place the voice search found.
    auto& history = ZuvoPreference::sharedInstance().historyKeywords();
    ASSERT_FALSE(history.empty());
    auto head = std::dynamic_pointer_cast<ZVPoi>(history.front());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name(), "人民公园");
    // Named as a search names it, its content provider joined to its own id: a place saved from
    // a search is known saved when it is asked for by voice.
    EXPECT_EQ(head->dataID().rfind(std::to_string(tools::CityPlaces::kContentProvider) + "_", 0),
              0u)
        << head->dataID();

    // A real trip, guided to its end with its prompts.
    const auto& trip = app->trip();
    ASSERT_TRUE(trip);
    EXPECT_TRUE(trip->arrived());
    EXPECT_GE(trip->metresDriven(), 500);
    // A drive of three minutes: its summary already says when it arrives ("…11:59到达"), so no
    // three-minute warning follows, and its last turn is too close to the park for a
    // "前方…米到达目的地".
    expectPromptsToArrival("07-drive-prompts", "到达");
    expectShots({"04-microphone", "05-route", "06-guidance", "07-drive-1-start", "08-arrived"});

    // Again as the next launch on the home this one left, the park heading its history.
    endOnTheSameHome();
    ASSERT_TRUE(runAgainInItsOwnProcess("spoken", "--drive --at mainRoad --mic " + wav));
    expectPromptsToArrival("07-drive-prompts", "到达");
    expectShots({"04-microphone", "05-route", "06-guidance", "07-drive-1-start", "08-arrived"});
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

    // Again as the next launch on the home this one left.
    endOnTheSameHome();
    ASSERT_TRUE(runAgainInItsOwnProcess("share", "--drive", true));
    expectPromptsToArrival("01-trip-prompts");
    const auto again = ns::files::readAll(out() + "/04-place-sms.txt").value_or("");
    EXPECT_EQ(again.rfind("滨江站", 0), 0u) << again;
    EXPECT_NE(again.find("k7Qp2"), std::string::npos) << "the place's short link: " << again;
    EXPECT_TRUE(gfx::Image::fromFile(out() + "/02-traffic-picture.png", 1));
    expectShots(
        {"01-trip-1-start", "02-traffic", "03-arrived", "04-place-1-panel", "04-place-2-sms"});
}

// As a person meets `zuvo --drive` in a window: no trip starts by itself; the second of the
// three routes to the station is started and the car drives exactly that route.
class DriveAsInAWindow : public Journey {
  protected:
    void SetUp() override {
        // The guidance screen's controls ask the network; the suite runs with only loopback up.
        net::test::set(net::kReachableViaWiFi);
        driveEachGuidance = true;
        std::string error;
        ASSERT_TRUE(launch(tools::ZuvoPosition::kDrive, &error)) << error;
        // The typed journey up to the second route's start button.
        const tools::ParsedScript typed = script("typed");
        ASSERT_FALSE(typed.error);
        tools::ParsedScript toStart;
        for (const auto& step : typed.steps) {
            toStart.steps.push_back(step);
            if (step.kind == tools::ScriptStep::kTap &&
                step.numbers == std::vector<double>{160, 455})
                break;
        }
        ASSERT_EQ(toStart.steps.back().kind, tools::ScriptStep::kTap);
        ASSERT_TRUE(app->run(toStart, out(), &error)) << error;
        EXPECT_FALSE(app->trip() && !app->trip()->screen()) << "the guided trip started by itself";
        // The car sets off once the guidance screen runs.
        for (int i = 0; i < 120 && !(app->trip() && app->trip()->guiding()); ++i) {
            app->advance(0.5);
            app->giveRealTime(0.5);
        }
        ASSERT_TRUE(app->trip() && app->trip()->guiding()) << "guidance was not driven";
        ASSERT_TRUE(app->trip()->screen() && app->trip()->screen()->routeInfo);
        routeId = app->trip()->screen()->routeInfo->routeId;
        // Nothing here looks at the map's pictures.
        app->paceFrames(true);
    }

    std::shared_ptr<ZVNavViewController> guidanceScreen() const {
        auto* top = ui::Navigator::shared().topViewController();
        return top ? std::dynamic_pointer_cast<ZVNavViewController>(top->shared_from_this())
                   : nullptr;
    }

    // "结束导航" tapped as a person taps it: a tap on the map first brings it out when the
    // controls have slid away.
    void tapEndGuidance() {
        auto screen = guidanceScreen();
        ASSERT_TRUE(screen);
        std::shared_ptr<ui::Button> button;
        std::function<void(const ui::View&)> find = [&](const ui::View& v) {
            for (const auto& sub : v.subviews()) {
                auto b = std::dynamic_pointer_cast<ui::Button>(sub);
                if (b && b->title(ui::control::kNormal) == ZVNavViewController::kExitTitle)
                    button = b;
                find(*sub);
            }
        };
        find(*screen->view());
        ASSERT_TRUE(button);
        // A junction picture covers the top half of the map and takes the taps that land on it,
        // and a tap on the car's own marker is no tap on the map: the map is tapped below the
        // picture and beside the car.
        // The engine reports a tap from a thread of its own once the tap's wait on the clock is
        // over, so that thread is given real time too; and the button is looked at frame by
        // frame, as the junction picture may come back a moment later and hide it again.
        for (int i = 0; i < 4 && button->isHidden(); ++i) {
            app->tap(60, 330);
            for (int frame = 0; frame < 60 && button->isHidden(); ++frame) {
                app->advance(1.0 / 60);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        ASSERT_FALSE(button->isHidden());
        const ui::Rect f = button->convertRectTo(button->bounds(), nullptr);
        app->tap(f.x + f.width / 2, f.y + f.height / 2);
        app->advance(0.5);
    }

    // Where the application has the user now.
    std::pair<double, double> position() const {
        const auto& map = app->delegate()->mapView();
        if (!map || !map->userLocation()) return {0, 0};
        const NVMMapPoint p = map->userLocation()->locationMapPoint();
        return {p.x, p.y};
    }

    std::string routeId;
};

TEST_F(DriveAsInAWindow, TheStartedSecondRouteIsDrivenToArrival) {
    EXPECT_EQ(routeId.substr(routeId.size() - 2), "-1") << "the second route: " << routeId;
    const auto route = app->cityRoutes().plannedRoute(routeId);
    ASSERT_TRUE(route);
    // The guided line is the service's: each segment's points decode, all of them, in the form
    // the service encodes them, and the first is where the route sets off.
    const auto& guided = app->trip()->screen()->routeInfo->route;
    ASSERT_TRUE(guided);
    ASSERT_FALSE(guided->segments.empty());
    for (const auto& segment : guided->segments) {
        const auto points = segment->getMapPoints();
        ASSERT_TRUE(points && points->size() == 1u);
        EXPECT_GE(points->front().size(), 2u);
        EXPECT_EQ(int(points->front().size()), segment->points->count);
    }
    const Coord& setOff = guided->segments.front()->getMapPoints()->front().front();
    EXPECT_NEAR(setOff.x(), route->shape.front().first, 1);
    EXPECT_NEAR(setOff.y(), route->shape.front().second, 1);
    const auto trip = app->trip();
    for (int i = 0; i < 3600 && !trip->ended(); ++i) app->advance(1);
    EXPECT_TRUE(trip->arrived());
    // On the chosen line all the way: leaving it would have brought a reroute.
    EXPECT_EQ(trip->reroutes(), 0);
    // Arrival is declared a little before the destination itself.
    EXPECT_GT(trip->metresDriven(), route->metres * 0.9);
    EXPECT_LE(trip->metresDriven(), route->metres * 1.02);
    EXPECT_FALSE(guidanceScreen());
    // The route screen after the arrival shows the map north up, however the car came in.
    app->advance(2);
    const double angle = std::fmod(std::fabs(app->delegate()->mapView()->mapViewAngle()), 360.0);
    EXPECT_LT(std::min(angle, 360.0 - angle), 1) << angle;
}

TEST_F(DriveAsInAWindow, EndingGuidanceStopsItAndTheCarAtAnyMoment) {
    // Moments into the drive; then, started again from the route screen, a minute on.
    for (double seconds : {3.0, 60.0}) {
        SCOPED_TRACE(seconds);
        const auto trip = app->trip();
        const auto screen = guidanceScreen();
        ASSERT_TRUE(trip && screen);
        app->advance(seconds);
        ASSERT_FALSE(trip->ended());
        const auto before = position();
        tapEndGuidance();
        if (seconds > 3) {
            // The route screen's own guidance, ended short of the destination: the route screen
            // shows the driver's position selected, its callout out (for the few seconds a tap
            // on the marker shows it).
            app->advance(0.5);
            const auto map = app->delegate()->mapView();
            ASSERT_TRUE(map && map->userLocation() && map->userLocationView());
            const auto shown = map->calloutShownAnnotation();
            // typeid of a plain pointer's object: clang warns that the shared pointer's operator*
            // would be evaluated inside typeid.
            const NVMAnnotation* shownObject = shown.get();
            EXPECT_EQ(shown, std::static_pointer_cast<NVMAnnotation>(map->userLocation()))
                << "the callout shown is a "
                << (shownObject ? typeid(*shownObject).name() : "nothing") << " titled \""
                << (shown ? shown->title().value_or("") : "") << "\"";
            EXPECT_TRUE(map->userLocationView()->isSelected());
            ASSERT_TRUE(map->userLocationView()->calloutView());
            EXPECT_TRUE(map->userLocationView()->calloutView()->window());
        }
        EXPECT_TRUE(trip->ended());
        EXPECT_FALSE(trip->arrived());
        EXPECT_FALSE(guidanceScreen()) << "the guidance screen is closed";
        EXPECT_FALSE(screen->sessionRunning());
        // The car stands where guidance ended.
        app->advance(2);
        const auto stopped = position();
        EXPECT_LT(std::hypot(stopped.first - before.first, stopped.second - before.second), 60);
        app->advance(10);
        EXPECT_EQ(position(), stopped);
        EXPECT_EQ(app->trip(), trip) << "nothing else is driven";
        if (seconds > 3) break;
        ASSERT_TRUE(
            dynamic_cast<ZVRouteViewController*>(ui::Navigator::shared().topViewController()));
        app->tap(160, 455);
        for (int i = 0; i < 120 && app->trip() == trip; ++i) {
            app->advance(0.5);
            app->giveRealTime(0.5);
        }
        ASSERT_NE(app->trip(), trip) << "the new guidance is driven";
        // On from where the car stood, not from the route's start.
        app->advance(3);
        const auto on = position();
        EXPECT_LT(std::hypot(on.first - stopped.first, on.second - stopped.second), 100);
    }
}

// Guidance turns the map with the car; the route screen it hands the map back to shows it north
// up, and so does the route screen of the next search, while the car that has just stopped
// still counts as moving.
TEST_F(DriveAsInAWindow, TheRouteScreensAfterGuidanceShowTheMapNorthUp) {
    const auto trip = app->trip();
    const auto map = app->delegate()->mapView();
    ASSERT_TRUE(trip && map);
    const auto turned = [&] {
        const double a = std::fmod(std::fabs(map->mapViewAngle()), 360.0);
        return std::min(a, 360.0 - a) > 1;
    };
    // Driven until the car heads anywhere but north.
    for (int i = 0; i < 600 && !trip->ended() && !turned(); ++i) app->advance(1);
    ASSERT_FALSE(trip->ended());
    ASSERT_TRUE(turned()) << "guidance turns the map with the car";
    tapEndGuidance();
    ASSERT_TRUE(trip->ended());
    ASSERT_TRUE(dynamic_cast<ZVRouteViewController*>(ui::Navigator::shared().topViewController()));
    for (int second = 0; second < 5; ++second) {
        app->advance(1);
        EXPECT_FALSE(turned()) << map->mapViewAngle() << " after " << second << " s";
    }

    // Back home by the screen's back arrow, and a route to another place.
    app->tap(33, 42);
    app->advance(2);
    ASSERT_EQ(ui::Navigator::shared().rootViewController()->viewControllers().size(), 1u);
    app->tap(157, 160);
    app->advance(2);
    app->giveRealTime(2);
    app->type("钟楼");
    app->advance(1);
    app->giveRealTime(1);
    app->tap(160, 132);
    app->advance(2);
    ASSERT_TRUE(tools::test::routeScreenWithARoute());
    for (int second = 0; second < 5; ++second) {
        app->advance(1);
        EXPECT_FALSE(turned()) << map->mapViewAngle() << " after " << second << " s";
    }
}

// Under a junction picture the first tap on the map takes the picture away and the second
// brings the controls; "结束导航", tapped while it is drawn, ends guidance at once, however
// close to the controls' hiding 5 s after the last tap. Only the next junction's picture, which
// comes as the car passes a junction, takes the controls away sooner.
TEST_F(DriveAsInAWindow, UnderAJunctionPictureTheSecondTapBringsAnExitThatEndsGuidanceAtOnce) {
    const auto trip = app->trip();
    const auto screen = guidanceScreen();
    ASSERT_TRUE(trip && screen);
    for (int i = 0; i < 600 && !trip->ended() && !screen->roadGuideShowing(); ++i) app->advance(1);
    std::shared_ptr<ui::Button> exit;
    std::function<void(const ui::View&)> find = [&](const ui::View& v) {
        for (const auto& sub : v.subviews()) {
            auto b = std::dynamic_pointer_cast<ui::Button>(sub);
            if (b && b->title(ui::control::kNormal) == ZVNavViewController::kExitTitle) exit = b;
            find(*sub);
        }
    };
    find(*screen->view());
    ASSERT_TRUE(exit);
    // The map reports a tap from a thread of its own once the tap's wait on the clock is over.
    const auto tapMap = [&](const std::function<bool()>& until) {
        app->tap(60, 330);
        for (int frame = 0; frame < 120 && !until(); ++frame) {
            app->advance(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return until();
    };
    for (int picture = 0; picture < 5 && !trip->ended(); ++picture) {
        SCOPED_TRACE(picture);
        ASSERT_TRUE(screen->roadGuideShowing()) << "the drive meets a junction picture";
        ASSERT_TRUE(exit->isHidden());
        ASSERT_TRUE(tapMap([&] { return !screen->roadGuideShowing(); }));
        EXPECT_TRUE(exit->isHidden()) << "the first tap only takes the picture away";
        ASSERT_TRUE(tapMap([&] { return !exit->isHidden(); }));
        for (int tenth = 0; tenth < 48 && !exit->isHidden(); ++tenth) app->advance(0.1);
        if (exit->isHidden()) {
            EXPECT_TRUE(screen->roadGuideShowing()) << "hidden before 5 s by nothing but a picture";
            continue;
        }
        const ui::Rect f = exit->convertRectTo(exit->bounds(), nullptr);
        app->tap(f.x + f.width / 2, f.y + f.height / 2);
        EXPECT_TRUE(trip->ended()) << "at once";
        EXPECT_FALSE(screen->sessionRunning());
        app->advance(0.5);
        EXPECT_FALSE(guidanceScreen());
        return;
    }
    FAIL() << "the exit was never tapped";
}
}  // namespace
