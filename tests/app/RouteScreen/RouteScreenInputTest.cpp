// The route screen's destination input: the candidate words' pop-up and the intent search of a
// chosen word, the microphone's voice dialog and what its answer does in each mode, and the
// zoom into the search input screen.
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Route/QMSetMyPlaceAnnotationView.h"
#include "app/Route/ZVLineLabel.h"
#include "app/Search/ZVVoiceRecognizer.h"
#include "platform/ui/Button.h"
#include "tests/app/RouteScreen/RouteScreenFixture.h"
#include "tools/fakerecognizer/FakeRecognizer.h"

using route_screen_test::kTo;
using route_screen_test::RouteScreenTest;
constexpr double kX0 = route_screen_test::x0, kY0 = route_screen_test::y0;

namespace {

constexpr const char* kIntent = "/enginev2/intent";
constexpr const char* kByName = "/engine/api/navpoisearch/json";

// A reply of the search by name with places in the sample city.
std::string placesReply(const std::vector<std::pair<const char*, Coord>>& places) {
    std::string items;
    for (const auto& [name, c] : places)
        items += std::string(items.empty() ? "" : ",") + "{\"caption\":\"" + name +
                 "\",\"x\":" + std::to_string(c.x()) + ",\"y\":" + std::to_string(c.y()) + "}";
    return "{\"status\":\"OK\",\"result\":{\"endPoiList\":{\"items\":[" + items + "]}}}";
}

class RouteScreenInput : public RouteScreenTest {
  protected:
    RouteScreenInput() {
        ui::Navigator::shared().map("Zuvo://searchInput/(a)/(b)/(c)", [](const ui::URLMatch&) {
            return std::make_shared<ZVSearchInputViewController>(0, false, true);
        });
        ZVVoiceRecognizer::setMicrophoneAvailable(true);
    }
    ~RouteScreenInput() override { ZVVoiceRecognizer::setMicrophoneAvailable(false); }

    ui::View& host() { return *ui::Navigator::shared().rootViewController()->view(); }
    // The words' pop-up over the destination's label.
    ZVFuzzyWordsPopView* popUp() {
        return dynamic_cast<ZVFuzzyWordsPopView*>(
            host().viewWithTag(ZVRouteViewController::kPopViewTag));
    }
    void openWords() {
        screen->setEndFuzzyWords({"湖东", "湖北"});
        screen->didEndLabelTouched(screen->titleView(), screen->titleView().endLabel());
    }
};

TEST_F(RouteScreenInput, AChosenWordIsAskedForItsIntentAndPlannedTo) {
    ASSERT_TRUE(open());
    openWords();
    ASSERT_TRUE(popUp());
    EXPECT_TRUE(host().viewWithTag(ZVRouteViewController::kDimmingTag));
    // The dimming closes the pop-up without choosing.
    screen->OnBackViewButtonTouched();
    EXPECT_FALSE(host().viewWithTag(ZVRouteViewController::kDimmingTag));
    EXPECT_FALSE(screen->selectFuzzyWord());

    const Coord north{kX0 + 4800, kY0 + 4700};
    api.script(kIntent,
               {.body = R"({"ret":0,"response":{"intent":"nav","params":{"targetpos":"湖北"}}})"});
    api.script(kByName, {.body = placesReply({{"湖北", north}})});
    openWords();
    ASSERT_TRUE(popUp());
    screen->cellSelected(*popUp(), "湖北");
    EXPECT_FALSE(host().viewWithTag(ZVRouteViewController::kDimmingTag));
    EXPECT_TRUE(screen->selectFuzzyWord());
    EXPECT_TRUE(screen->loadingShown());
    ASSERT_TRUE(waitFor([&] { return screen->routeInfo() != nullptr; })) << toastText();
    ASSERT_TRUE(screen->titleView().endText());
    EXPECT_EQ(*screen->titleView().endText(), "湖北");
    ASSERT_TRUE(screen->routeInfo()->endCoord);
    EXPECT_LT(std::hypot(screen->routeInfo()->endCoord->x() - north.x(),
                         screen->routeInfo()->endCoord->y() - north.y()),
              300);
}

TEST_F(RouteScreenInput, AWordWithoutPlacesOrWithAFailedIntentEndsTheLoadingBox) {
    struct Case {
        const char* intent;
        const char* byName;
        const char* toast;  // nullptr: the error's own text, whatever it is
    };
    const Case cases[] = {
        {R"({"ret":0,"response":{"intent":"nav","params":{"targetpos":"无"}}})",
         R"({"status":"OK","result":{"endPoiList":{"items":[]}}})",
         "sorry，没有找到你想要的目的地，请尝试更换查询词。"},
        {"not json", "", nullptr},
    };
    ASSERT_TRUE(open());
    for (const auto& c : cases) {
        api.unscript(kIntent);
        api.unscript(kByName);
        api.script(kIntent, {.body = c.intent});
        if (*c.byName) api.script(kByName, {.body = c.byName});
        openWords();
        ASSERT_TRUE(popUp());
        screen->cellSelected(*popUp(), "无");
        ASSERT_TRUE(waitFor([&] { return !screen->loadingShown(); })) << c.intent;
        EXPECT_FALSE(screen->selectFuzzyWord()) << c.intent;
        EXPECT_TRUE(screen->routesArray().empty()) << c.intent;
        if (c.toast) {
            EXPECT_EQ(toastText(), c.toast);
        }
        ZVToastView::hideToast();
    }
}

// The touched destination word stays marked while its intent is asked for; the answer writes
// the place it resolved to into the title, even when no place was found for it.
TEST_F(RouteScreenInput, TheIntentsAnswerNamesTheDestinationInTheTitle) {
    ASSERT_TRUE(open());
    api.script(kIntent,
               {.body = R"({"ret":0,"response":{"intent":"nav","params":{"targetpos":"湖西"}}})"});
    api.script(kByName, {.body = R"({"status":"OK","result":{"endPoiList":{"items":[]}}})"});
    openWords();
    ASSERT_TRUE(popUp());
    ZVLineLabel& end = screen->titleView().endLabel();
    screen->cellSelected(*popUp(), "湖北");
    EXPECT_EQ(end.tag(), ZVRouteViewController::kTouchedLabelTag);
    ASSERT_TRUE(screen->loadingShown());
    EXPECT_EQ(screen->loadingView()->textLabel().text(), "正在查询，请稍侯");
    ASSERT_TRUE(waitFor([&] { return !screen->loadingShown(); }));
    ASSERT_TRUE(screen->titleView().endText());
    EXPECT_EQ(*screen->titleView().endText(), "湖西");
    EXPECT_EQ(end.tag(), 0);
    EXPECT_EQ(end.textColor(), ZVStyleSheet::globalSheet()->blackTextColor());
}

TEST_F(RouteScreenInput, TheMicrophoneOpensTheVoiceDialogAndItsAnswerFitsTheMode) {
    ASSERT_TRUE(open());
    openWords();
    ui::Button mic;
    screen->micButtonTouched(*popUp(), mic);
    pump(0.5);
    EXPECT_FALSE(popUp()) << "the words make way for the dialog";
    EXPECT_TRUE(logged(1004));
    EXPECT_FALSE(ZuvoPreference::sharedInstance().preferTypeInput());
    ASSERT_TRUE(screen->voiceRecognizer());
    EXPECT_TRUE(screen->voiceRecognizer()->isPresenting());
    EXPECT_EQ(screen->voiceRecognizer()->overlay()->superview(), &host());
    screen->voiceRecognizerDidCancel(*screen->voiceRecognizer());
    pump(1);
    EXPECT_FALSE(screen->voiceRecognizer()->isPresenting());

    // The recogniser's answer, as the speech client hands it over, plans in modes 0 and 1.
    ZVVoiceRecognizer voice;
    voice.setDelegate(screen);
    voice.presentOnView(host());
    voice.onResult(tools::FakeRecognizer::transcriptReply("去湖东", "湖东", kTo.x(), kTo.y()), "");
    ASSERT_TRUE(settle([&] { return screen->routeInfo() != nullptr; })) << toastText();
    EXPECT_LT(std::hypot(screen->routeInfo()->endCoord->x() - kTo.x(),
                         screen->routeInfo()->endCoord->y() - kTo.y()),
              300);
    EXPECT_FALSE(voice.isPresenting());
    ui::Navigator::shared().rootViewController()->popViewController(false);
    pump(0.5);

    // The picking modes show its places: a home or company only the first, a favourite all.
    std::vector<QueryRecommendDetailPtr> spoken;
    for (int i = 0; i < 3; ++i)
        spoken.push_back(std::static_pointer_cast<QueryRecommendDetail>(
            place({kX0 + 2000 + 400 * i, kY0 + 2000}, "地" + std::to_string(i))));
    for (const auto& [mode, pins] : {std::pair{5, 1u}, std::pair{3, 3u}}) {
        ASSERT_TRUE(open({{"map.type", mode}}));
        screen->voiceRecognizer(voice, "地", {"地0", "地1"}, spoken);
        EXPECT_EQ(screen->addFavoritePois().size(), pins) << mode;
        EXPECT_EQ(screen->endFuzzyWords(), (std::vector<std::string>{"地0", "地1"})) << mode;
        EXPECT_FALSE(screen->routeInfo()) << mode;
        ui::Navigator::shared().rootViewController()->popViewController(false);
        pump(0.5);
    }
}

TEST_F(RouteScreenInput, TypingZoomsAPanelIntoTheSearchInputScreen) {
    ASSERT_TRUE(open());
    ZVVoiceRecognizer voice;
    voice.setDelegate(screen);
    voice.presentOnView(host());
    pump(0.5);
    screen->voiceRecognizerDidTapOnTypeButton(voice);
    ASSERT_TRUE(settle([&] { return screen->inputView() != nullptr; }, 40));
    auto panel = screen->inputView();
    EXPECT_EQ(panel->superview(), &host());
    EXPECT_EQ(panel->frame().y, 20);
    EXPECT_EQ(panel->backgroundColor(), gfx::Color::hex(0xF7F2E5));
    EXPECT_DOUBLE_EQ(panel->transform().a, 1.0) << "the model is at its end size at once";
    pump(0.3);
    EXPECT_FALSE(screen->inputView());
    EXPECT_EQ(panel->superview(), nullptr);
    auto* top = ui::Navigator::shared().topViewController();
    ASSERT_TRUE(dynamic_cast<ZVSearchInputViewController*>(top));
    EXPECT_TRUE(ZuvoPreference::sharedInstance().preferTypeInput());
}

}  // namespace
