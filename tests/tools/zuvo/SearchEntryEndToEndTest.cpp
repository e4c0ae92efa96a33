// The home page's search entry in the application on the sample city: the script a person
// would follow finds "人民公园" by its suggestion and opens the route to it.
#include <gtest/gtest.h>

#include "Common/Log/WebLogger.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "tests/tools/zuvo/Hands.h"
#include "tests/tools/zuvo/Journey.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/zuvo/Script.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

using tools::test::Hands;
using tools::test::routeScreenWithARoute;

TEST(SearchEntryEndToEnd, TheHomePageFindsAParkAndOpensTheRouteToIt) {
    platform::test::Sandbox sandbox;
    auto app = std::make_unique<tools::ZuvoApp>();
    // Standing on the street south of the park, as the program does by default.
    app->setPosition({tools::ZuvoPosition::kFixed, ""});
    std::string error;
    ASSERT_TRUE(app->prepare(true, &error)) << error;
    app->api().setOnChange([] { ns::RunLoop::main().wake(); });
    app->launch();
    const auto text =
        ns::files::readAll(std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/search-entry.txt");
    ASSERT_TRUE(text);
    const std::string out = sandbox.root() + "/out";
    ASSERT_TRUE(app->run(tools::parseScript(*text), out, &error)) << error;

    EXPECT_FALSE(app->api().seen("/tips/tip").empty());
    const auto byId = app->api().seen("/engine/api/search/json");
    ASSERT_EQ(byId.size(), 1u);
    EXPECT_EQ(byId[0].param("what").rfind("id:", 0), 0u);
    auto* route = tools::test::routeScreenWithARoute();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(std::any_cast<std::string>(route->routeParams().at(kNavMapRouteParamEndName)),
              "人民公园");
    auto& history = ZuvoPreference::sharedInstance().historyKeywords();
    ASSERT_FALSE(history.empty());
    auto head = std::dynamic_pointer_cast<ZVPoi>(history.front());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name(), "人民公园");
    EXPECT_EQ(head->type(), ZVPoi::kOther);
    for (const char* shot : {"search-3-suggestions.png", "search-4-route.png"})
        EXPECT_TRUE(ns::files::exists(out + "/" + shot)) << shot;

    app.reset();
    WebLogger::sharedInstance().reset();
    ZuvoPreference::purgeSharedInstance();
    ZVScreenMap::clearScreenFactories();
    ZVInstructionManager::sharedInstance().setSlides(nullptr);
    ns::NotificationCenter::defaultCenter().reset();
}

// One place found four times, twice asked for at the microphone and twice typed, is one row of
// the input's history, with its address under its name.
TEST_F(Hands, APlaceFoundAgainIsOneHistoryRowWithItsAddress) {
    const std::string wav = speechwavs::writeUtterance(sandbox.root(), "park", "导航到人民公园",
                                                       {.silenceBefore = 0.5, .silenceAfter = 1.5});
    ASSERT_FALSE(wav.empty()) << "the synthesiser did not speak";
    std::string error;
    ASSERT_TRUE(launchPastTheFirstScreens(&error, wav)) << error;
    const auto parkRoute = [] {
        auto* r = routeScreenWithARoute(2, 30);
        return r && std::any_cast<std::string>(r->routeParams().at(kNavMapRouteParamEndName)) ==
                        "人民公园";
    };
    // Spoken: the input's microphone, which also makes voice the go-to button's way in; then
    // the go-to button itself.
    tap(157, 160, 2);
    tap(281, 85, 4);
    ASSERT_TRUE(parkRoute()) << "the first spoken search";
    backHome();
    tap(157, 160, 4);
    ASSERT_TRUE(parkRoute()) << "the second spoken search";
    backHome();
    // The voice dialog's keyboard button, before it has heard anything, makes typing the way in.
    tap(157, 160, 0.3);
    tap(258, 271, 1);
    backHome();
    for (int typed = 0; typed < 2; ++typed) {
        ASSERT_TRUE(routeScreen("人民公园")) << "typed search " << typed;
        ASSERT_TRUE(parkRoute()) << "typed search " << typed;
        backHome();
    }

    tap(157, 160, 2);
    auto* input = dynamic_cast<ZVSearchInputViewController*>(nav().topViewController());
    ASSERT_TRUE(input);
    ASSERT_TRUE(input->historyShown());
    ui::TableView& table = *input->historyTableView();
    int rows = 0;
    std::string address;
    for (int row = 0; row < table.numberOfRows(0); ++row) {
        auto cell = input->cellForRow(table, {0, row});
        if (!cell || cell->textLabel().text() != "人民公园") continue;
        ++rows;
        address = cell->detailTextLabel() ? cell->detailTextLabel()->text() : "";
    }
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(address.empty()) << "no address line";
}

}  // namespace
