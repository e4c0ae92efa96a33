// What a screen waits on: the name of a long-pressed point, and the star of a cancelled
// favourite.
#include <gtest/gtest.h>

#include "Common/Model/Coord.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/QMPositionCalloutAnnotationView.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMSimpleAnnotation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/app/Shell/ShellFixture.h"

namespace ext = NVMAnnotationViewExtentions;

namespace {

constexpr const char* kGeocoderPath = "/engine/api/regeocoder/json";

// Reads the pin's place the way the route screen does when the naming ends.
struct NameWaiter : QMPositionCalloutAnnotationViewDelegate {
    int found = 0, failed = 0;
    std::string caption;
    void QMPositionCalloutAnnotationViewdidRetrievePosition(
        QMPositionCalloutAnnotationView& v) override {
        ++found;
        read(v);
    }
    void QMPositionCalloutAnnotationViewFailedRetrievePosition(
        QMPositionCalloutAnnotationView& v) override {
        ++failed;
        read(v);
    }
    void read(QMPositionCalloutAnnotationView& v) {
        if (auto* p = std::any_cast<std::shared_ptr<QMMarkedPlace>>(&v.data))
            caption = (*p)->caption().value_or("");
    }
};

class WaitsAndStars : public shell_test::ShellTest {
  protected:
    WaitsAndStars() {
        ZVFavouritesManager::sharedInstance().reset();
        window_->makeKeyAndVisible();
    }

    std::shared_ptr<QMPositionCalloutAnnotationView> longPressPin(
        const std::shared_ptr<NameWaiter>& waiter) {
        auto pin =
            std::make_shared<QMPositionCalloutAnnotationView>(nullptr, NVMMapPoint{100, 200});
        auto place = std::make_shared<QMMarkedPlace>();
        place->setCaption("标记点");
        pin->data = place;
        pin->setRetriveDelegate(waiter);
        return pin;
    }

    std::string toast() const {
        for (const auto& v : window_->subviews())
            if (auto* t = dynamic_cast<ZVToastView*>(v.get())) return t->label().text();
        return {};
    }

    std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
};

}  // namespace

TEST_F(WaitsAndStars, ALongPressPinFreedBeforeItsNameEndsTheWait) {
    // Freed before its callout ever showed.
    auto waiter = std::make_shared<NameWaiter>();
    auto pin = longPressPin(waiter);
    pin.reset();
    EXPECT_EQ(waiter->failed, 1);
    EXPECT_EQ(waiter->caption, "标记点");

    // Freed while its look-up runs.
    waiter = std::make_shared<NameWaiter>();
    pin = longPressPin(waiter);
    pin->didDisplayCalloutWithAnimation(false);
    pin.reset();
    EXPECT_EQ(waiter->failed, 1);
    runFor(1);
    EXPECT_EQ(waiter->found, 0);

    // Named, it has nothing more to say when it goes.
    api.script(kGeocoderPath,
               {200, R"({"status":"ok","response":{"data":[{"address":"北京站"}]}})"});
    waiter = std::make_shared<NameWaiter>();
    pin = longPressPin(waiter);
    pin->didDisplayCalloutWithAnimation(false);
    ASSERT_TRUE(runUntil([&] { return waiter->found == 1; }));
    pin.reset();
    EXPECT_EQ(waiter->failed, 0);
    EXPECT_EQ(waiter->caption, "北京站");
}

TEST_F(WaitsAndStars, TheStarTurnsWhiteOnlyOnceTheFavouriteIsGone) {
    ZVFavouritePoi poi;
    poi.dataId = "p1";
    poi.caption = "书店";
    poi.longitude = 12950000;
    poi.latitude = 4860000;
    ASSERT_TRUE(ZVFavouritesManager::sharedInstance().addFavourite(*poi.favourite()));
    const Coord at(12950000, 4860000);
    ASSERT_TRUE(ZVFavouritesManager::sharedInstance().isFavouriteWithCoordinate(&at));

    const struct {
        Coord point;
        bool cancelled;
    } cases[] = {{at, true}, {Coord(1, 1), false}};
    for (const auto& c : cases) {
        ZVToastView::hideToast();
        auto view = std::make_shared<NVMAnnotationView>(
            std::make_shared<NVMSimpleAnnotation>(NVMCoordinate{39.9, 116.4}, "书店"), "poi");
        ext::setFavorable(*view, true);
        auto star = std::dynamic_pointer_cast<ZVCollectView>(view->leftCalloutAccessoryView());
        star->changeToYellowAnimate(false, {});
        std::optional<bool> outcome;
        ext::cancelFavouriteAtCoordinate(view, c.point, [&](bool ok) { outcome = ok; });
        // Nothing is said before the store has answered.
        EXPECT_TRUE(star->isFavoured());
        EXPECT_EQ(toast(), "");
        ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, c.cancelled);
        EXPECT_EQ(star->isFavoured(), !c.cancelled);
        EXPECT_EQ(toast(), c.cancelled ? "取消收藏" : "");
    }
    EXPECT_FALSE(ZVFavouritesManager::sharedInstance().isFavouriteWithCoordinate(&at));
}
