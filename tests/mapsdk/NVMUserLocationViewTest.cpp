#include <cmath>

#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/NVMUserLocationView.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Error.h"
#include "platform/ui/Layer.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

loc::Location fix(double lat, double lon, double accuracy) {
    loc::Location l;
    l.latitude = lat;
    l.longitude = lon;
    l.horizontalAccuracy = accuracy;
    return l;
}

TEST(NVMUserLocation, AccuracyTextsFollowTheirBands) {
    const struct {
        double metres;
        const char* text;
    } cases[] = {
        {65.9, "精确到65米"},    {999.99, "精确到999米"},       {1000, "精确到1.0公里"},
        {1500, "精确到1.5公里"}, {1999, "精确到2.0公里"},       {2000, "精确到2公里"},
        {5000, "精确到2公里"},   {std::nan(""), "精确到2公里"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NVMUserLocation::accuracyTextWithAccuracy(c.metres), c.text) << c.metres;
}

TEST(NVMUserLocation, TitlesCopiesAndCoordinateChanges) {
    NVMUserLocation user;
    EXPECT_EQ(user.coordinate().latitude, 0);
    EXPECT_EQ(user.title(), "我的位置（精确到0米）");
    EXPECT_THROW(user.setCoordinate({1, 2}), ns::Exception);

    std::vector<std::string> keys;
    user.addObserver(&keys, [&](NVMAnnotation&, const std::string& k) { keys.push_back(k); });
    user.setLocation(fix(39.9, 116.4, 30));
    user.setLocation(fix(39.9, 116.4, 50));  // same place: no coordinate change
    EXPECT_EQ(keys, (std::vector<std::string>{"coordinate", "location", "location"}));
    EXPECT_EQ(user.title(), "我的位置（精确到50米）");
    const NVMMapPoint p = NVMMapPointForCoordinate({39.9, 116.4});
    EXPECT_EQ(user.locationMapPoint().x, p.x);

    auto copy = user.copy();
    user.setLocation(fix(39.9, 116.4, 1500));
    EXPECT_EQ(copy->title(), "我的位置（精确到50米）");  // fixed in the copy
    user.setTitle("家");
    EXPECT_EQ(user.title(), "家");
    EXPECT_EQ(user.copy()->title(), "家");
}

class UserLocationViewTest : public SdkTest {
  protected:
    UserLocationViewTest() {
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        window->addSubview(map);
        window->makeKeyAndVisible();
        map->setCenterCoordinateLevel({12950000, 4860000}, 15, false);
        model = std::make_shared<NVMUserLocation>();
        view = std::make_shared<NVMUserLocationView>(model, "user");
        map->annotationContainerView()->addSubview(view);
    }
    ~UserLocationViewTest() override {
        view.reset();
        map.reset();
        loc::test::reset();
    }
    // An accuracy of `points` at the map's scale.
    void accuracyInPoints(double points) {
        model->setLocation(fix(39.9, 116.4, points * map->rizozuVovView()->camera()->ratio()));
        view->invalidateAccuracyWithAnimation(false);
    }
    double circleWidth() {
        return view->accuracyView()->superview() ? view->accuracyView()->bounds().width : 0;
    }

    std::shared_ptr<NVMMapViewInternal> map;
    std::shared_ptr<NVMUserLocation> model;
    std::shared_ptr<NVMUserLocationView> view;
};

TEST_F(UserLocationViewTest, TheAccuracyCircleHasAMinimumSizeByModeAndTheDiagonalAsMaximum) {
    EXPECT_EQ(view->bounds().size(), (ui::Size{34, 34}));
    accuracyInPoints(15);
    EXPECT_EQ(circleWidth(), 0);
    accuracyInPoints(20);
    EXPECT_EQ(circleWidth(), 40);
    accuracyInPoints(5000);
    EXPECT_EQ(circleWidth(), 2 * std::round(std::hypot(320, 480)));

    // Following with heading needs 36 points.
    map->startUpdateLocation();
    loc::test::pushLocation(fix(39.9, 116.4, 10));
    map->setUserTrackingMode(2, false);
    EXPECT_EQ(view->minAccuracyViewSize(), 36);
    accuracyInPoints(30);
    EXPECT_EQ(circleWidth(), 0);
    map->setUserTrackingMode(0, true, false);
    EXPECT_EQ(view->minAccuracyViewSize(), 20);
}

TEST_F(UserLocationViewTest, TheArrowTurnsWithTheHeadingAndBlinks) {
    loc::Heading h;
    h.trueHeading = 90;
    model->setHeading(h);
    ns::RunLoop::main().runFor(0.3);
    const ui::AffineTransform t = view->arrowView()->layer().affineTransform();
    EXPECT_NEAR(t.b, 1.0, 1e-9);  // a quarter turn

    const auto first = view->arrowView()->image();
    int changes = 0;
    auto last = first;
    for (int i = 0; i < 25; ++i) {
        ns::RunLoop::main().runFor(0.1);
        if (view->arrowView()->image() != last) ++changes, last = view->arrowView()->image();
    }
    EXPECT_EQ(changes, 2);
}

}  // namespace
