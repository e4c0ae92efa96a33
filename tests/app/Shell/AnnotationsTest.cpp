// Annotation styles, the position callout, the bubble annotation and the zoom buttons.
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Route/QMPositionCalloutAnnotationView.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZVMapOperaterView.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/Shell/ShellFixture.h"

namespace {

using Annotations = shell_test::ShellTest;
constexpr const char* kGeocoderPath = "/engine/api/regeocoder/json";

struct Retrieved : QMPositionCalloutAnnotationViewDelegate {
    int found = 0;
    int failed = 0;
    void QMPositionCalloutAnnotationViewdidRetrievePosition(
        QMPositionCalloutAnnotationView&) override {
        ++found;
    }
    void QMPositionCalloutAnnotationViewFailedRetrievePosition(
        QMPositionCalloutAnnotationView&) override {
        ++failed;
    }
    int answers() const { return found + failed; }
};

struct Zooms : ZVMapOperaterViewDelegate {
    std::vector<ui::Button*> touched;
    void ZVMapOperaterViewOnButtonTouched(ZVMapOperaterView&, ui::Button& b) override {
        touched.push_back(&b);
    }
};

void expectCalloutText(ui::Label& title, ui::Label& subtitle) {
    EXPECT_EQ(title.font().pointSize(), 16);
    EXPECT_EQ(subtitle.font().pointSize(), 12);
    EXPECT_EQ(title.textColor(), ui::Color::hex(0x363533, 1));
    EXPECT_EQ(subtitle.textColor(), ui::Color::hex(0x363533, 1));
}

}  // namespace

TEST_F(Annotations, FavouritesWearTheirPinAndAFavouredStar) {
    const struct {
        int32_t type, placeType;
        const char* image;
    } pins[] = {{ZVFavourite::kHomeOrCompany, 0, "marker_home.png"},
                {ZVFavourite::kHomeOrCompany, 1, "marker_company.png"},
                {ZVFavourite::kPlace, 0, "poi_favour.png"},
                {ZVFavourite::kDriveRoute, 1, "poi_favour.png"}};
    for (const auto& p : pins) {
        ZVFavourite f;
        f.type = p.type;
        f.placeType = p.placeType;
        EXPECT_EQ(ZuvoFavoritePinImageName(f), p.image);
    }

    ZVFavourite company;
    company.type = ZVFavourite::kHomeOrCompany;
    company.placeType = 1;
    company.caption = "公司";
    company.address = "科技路8号";
    auto view = std::make_shared<QMAnnotationView>(NQEMapPoint{1, 2}, "fav");
    view->canMergeCallout = true;
    ZuvoFavoriteStyle(*view, company);
    EXPECT_FALSE(view->canMergeCallout);
    EXPECT_EQ(view->title(), "公司");
    EXPECT_EQ(view->subtitle(), "科技路8号");
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->centerOffset().y, -view->image()->size().height / 2);
    auto star = std::dynamic_pointer_cast<ZVCollectView>(view->leftCalloutAccessoryView());
    ASSERT_TRUE(star);
    EXPECT_TRUE(star->isFavoured());
    EXPECT_EQ(star->frame().size(), (ui::Size{38, 50}));
    EXPECT_EQ(star->offsetX(), -3);
    auto nav = std::dynamic_pointer_cast<ui::Button>(view->rightCalloutAccessoryView());
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->bounds().size(), (ui::Size{38, 59}));
    bool separator = false;
    for (const auto& v : nav->subviews())
        separator = separator || v->frame() == ui::Rect{0, 8.5, 1, 42};
    EXPECT_TRUE(separator);
    expectCalloutText(*view->calloutTitleLabel(), *view->calloutSubtitleLabel());
}

TEST_F(Annotations, PlacesAndTheUserLocationGetTheNormalLook) {
    auto place = std::make_shared<ZVPoi>();
    place->setName("中关村");
    place->setAddress("海淀区");
    place->setCoordinate(Coord::coordWithX(12950000, 4860000));
    auto view = std::make_shared<QMAnnotationView>(NQEMapPoint{0, 0}, "poi");
    ZuvoNormalStyleForData(*view, place);
    EXPECT_TRUE(view->canMergeCallout);
    EXPECT_EQ(view->title(), "中关村");
    EXPECT_EQ(view->subtitle(), "海淀区");
    ASSERT_TRUE(view->mapPoint());
    EXPECT_EQ(view->mapPoint()->x, 12950000);
    ASSERT_TRUE(std::any_cast<std::shared_ptr<ZVPoi>>(&view->data));
    EXPECT_TRUE(view->rightCalloutAccessoryView());

    auto bare = std::make_shared<QMAnnotationView>(NQEMapPoint{0, 0}, "bare");
    ZuvoNormalStyleWithoutButtons(*bare);
    EXPECT_TRUE(bare->canMergeCallout);
    EXPECT_FALSE(bare->leftCalloutAccessoryView());

    NVMAnnotationView user(nullptr, "user");
    ZuvoUserLocationStyle(user);
    EXPECT_TRUE(user.canMergeCallout);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVCollectView>(user.leftCalloutAccessoryView()));
    EXPECT_FALSE(user.rightCalloutAccessoryView());
    expectCalloutText(*user.calloutTitleLabel(), *user.calloutSubtitleLabel());
}

TEST_F(Annotations, PositionCalloutLooksUpItsAddressAtEveryDisplay) {
    api.scriptAll(
        kGeocoderPath,
        {{200, R"({"status":"ok","response":{"data":[{"address":"北京市东城区东长安街"}]}})"},
         {200, R"({"status":"ok","response":{"data":[{"address":"北京市西城区"}]}})"}});
    launch();
    auto& map = *delegate->mapView();
    auto callout =
        std::make_shared<QMPositionCalloutAnnotationView>(&map, NVMMapPoint{12958736, 4825923});
    EXPECT_EQ(callout->title(), "正在获取位置...");
    auto marked = std::make_shared<QMMarkedPlace>();
    callout->data = marked;
    auto retrieved = std::make_shared<Retrieved>();
    callout->setRetriveDelegate(retrieved);

    // Added to the map it opens its own callout, which starts the look-up.
    map.addAnnotationView(callout);
    ASSERT_TRUE(runUntil([&] { return retrieved->answers() == 1; }));
    EXPECT_EQ(callout->title(), "北京市东城区东长安街");
    EXPECT_EQ(marked->caption(), "北京市东城区东长安街");
    EXPECT_NE(api.seen(kGeocoderPath)[0].target.find("12958736"), std::string::npos);

    // Shown again: a second look-up replaces the first.
    callout->didDisplayCalloutWithAnimation(true);
    auto first = callout->locator();
    callout->didDisplayCalloutWithAnimation(true);
    EXPECT_NE(callout->locator(), first);
    // The replaced look-up never answers.
    ASSERT_TRUE(runUntil([&] { return retrieved->answers() == 2; }));
    EXPECT_EQ(callout->title(), "北京市西城区");
    // A failure reads the same whatever came before.
    api.stop();
    callout->didDisplayCalloutWithAnimation(true);
    ASSERT_TRUE(runUntil([&] { return retrieved->failed >= 1; }));
    EXPECT_EQ(callout->title(), "标记点");
    EXPECT_EQ(callout->subtitle(), "获取地址失败");

    // Its callout dismissed, the bubble takes itself off the map.
    callout->didDismissCalloutWithAnimation(false);
    const auto left = map.annotationViews();
    EXPECT_TRUE(!left ||
                std::find(left->begin(), left->end(),
                          std::static_pointer_cast<QMAnnotationView>(callout)) == left->end());
}

TEST_F(Annotations, ZoomButtonsStopAtTheLastLevels) {
    launch();
    auto map = delegate->mapView();
    ZVMapOperaterView zoom(map);
    EXPECT_EQ(zoom.frame().size(), (ui::Size{44, 90}));
    EXPECT_EQ(zoom.scaleDownButton().frame(), (ui::Rect{6, 50, 32, 32}));
    auto told = std::make_shared<Zooms>();
    zoom.setDelegate(told);
    EXPECT_TRUE(zoom.scaleUpButton().isEnabled());

    map->setLevel(18);
    zoom.scaleUpMapView();
    EXPECT_FALSE(zoom.scaleUpButton().isEnabled());
    zoom.scaleDownMapView();
    EXPECT_TRUE(zoom.scaleUpButton().isEnabled());

    map->setLevel(1);
    zoom.scaleDownMapView();
    EXPECT_FALSE(zoom.scaleDownButton().isEnabled());
    zoom.scaleUpMapView();
    EXPECT_TRUE(zoom.scaleDownButton().isEnabled());
    EXPECT_EQ(told->touched,
              (std::vector<ui::Button*>{&zoom.scaleUpButton(), &zoom.scaleDownButton(),
                                        &zoom.scaleDownButton(), &zoom.scaleUpButton()}));
}
