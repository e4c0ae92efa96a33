// The home page's search entry in the application on the sample city: the script a person
// would follow finds "人民公园" by its suggestion and opens the route to it.
#include <gtest/gtest.h>

#include "Common/Log/WebLogger.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "tests/tools/zuvo/Journey.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/zuvo/Script.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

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

}  // namespace
