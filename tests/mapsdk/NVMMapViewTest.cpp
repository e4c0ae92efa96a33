#include <stdexcept>

#include "mapsdk/NVMMapView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMSimpleAnnotation.h"
#include "platform/loc/LocationManager.h"
#include "platform/net/Reachability.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

class LatLonMapViewTest : public SdkTest {
  protected:
    LatLonMapViewTest() {
        loc::test::reset();
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        map = NVMMapView::initWithFrame({0, 0, 320, 480});
        window->addSubview(map);
        window->makeKeyAndVisible();
    }
    ~LatLonMapViewTest() override {
        map.reset();
        loc::test::reset();
        net::test::reset();
    }
    std::shared_ptr<NVMMapView> map;
};

TEST_F(LatLonMapViewTest, MapTypeBitsRoundTripThroughTheInnerTypeAndTraffic) {
    NVMMapViewInternal& inner = *map->internal();
    const struct {
        unsigned bits;
        bool trafficBefore;
        int innerType;
        bool traffic;
        unsigned reads;
    } cases[] = {
        {6, false, 2, true, 6},  // satellite with traffic: the hybrid inner type
        {1, true, 0, false, 1},  // standard hides traffic
        {0, true, 0, true, 3},   // no bit leaves traffic as it was
        {4, true, 2, false, 4},  // satellite alone reads back, no exception
        {3, false, 0, true, 3},
    };
    for (const auto& c : cases) {
        inner.setShowsTraffic(c.trafficBefore);
        map->setMapType(c.bits);
        EXPECT_EQ(inner.mapType(), c.innerType) << c.bits;
        EXPECT_EQ(inner.showsTraffic(), c.traffic) << c.bits;
        EXPECT_EQ(map->mapType(), c.reads) << c.bits;
    }
    inner.setMapType(3);
    try {
        map->mapType();
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid internal map type: 3");
    }
}

TEST_F(LatLonMapViewTest, RegionsAndCentresAreLatitudeAndLongitude) {
    const NVMCoordinateRegion wanted{{39.9, 116.4}, {0.02, 0.02}};
    map->setRegion(wanted);
    const NVMCoordinateRegion shown = map->region();
    EXPECT_NEAR(shown.center.latitude, 39.9, 0.002);
    EXPECT_NEAR(shown.center.longitude, 116.4, 0.002);
    // The whole region fits at the nearest whole level, so up to about twice of it shows.
    EXPECT_GE(shown.span.longitudeDelta, wanted.span.longitudeDelta);
    EXPECT_LE(shown.span.longitudeDelta, 2.5 * wanted.span.longitudeDelta);
    map->setCenterCoordinate({31.2, 121.5});
    EXPECT_NEAR(map->centerCoordinate().latitude, 31.2, 1e-4);
    const ui::Point p = map->convertCoordinateToPoint({31.2, 121.5}, map.get());
    EXPECT_NEAR(p.x, 160, 0.5);
    EXPECT_NEAR(map->convertPointToCoordinate(p, map.get()).longitude, 121.5, 1e-4);
}

struct OnlyFailures : NVMMapViewDelegate {
    void mapViewDidFailToLocateUserWithError(NVMMapView&, const ns::Error& e) override {
        codes.push_back(int(e.code));
    }
    std::vector<int> codes;
};

struct Relay : NVMMapViewDelegate {
    void mapViewDidAddAnnotationViews(
        NVMMapView&, const std::vector<std::shared_ptr<NVMAnnotation>>& a) override {
        added += int(a.size());
    }
    void mapViewRegionWillChangeAnimated(NVMMapView&, bool animated) override {
        log.push_back(animated ? "will yes" : "will no");
    }
    void mapViewRegionDidChangeAnimated(NVMMapView&, bool animated) override {
        log.push_back(animated ? "did yes" : "did no");
    }
    void mapViewWillStartLocatingUser(NVMMapView&) override { log.push_back("start"); }
    int added = 0;
    std::vector<std::string> log;
};

TEST_F(LatLonMapViewTest, InnerMessagesComeOutUnderTheFacadesNames) {
    auto relay = std::make_shared<Relay>();
    map->setDelegate(relay);
    auto a = std::make_shared<NVMSimpleAnnotation>(NVMCoordinate{39.9, 116.4});
    auto b = std::make_shared<NVMSimpleAnnotation>(NVMCoordinate{39.91, 116.41});
    map->addAnnotation(a);
    map->addAnnotations({b});
    EXPECT_EQ(relay->added, 2);
    EXPECT_EQ(map->annotations().size(), 2u);
    map->removeAnnotations({a, b});
    EXPECT_TRUE(map->annotations().empty());
    ns::ManualClock::advance(2);  // past the camera reports of the set-up
    map->internal()->viewportChangeBegin();
    map->internal()->locationDidChangedToX(0, 0);
    map->internal()->startUpdateLocation();
    EXPECT_EQ(relay->log, (std::vector<std::string>{"will yes", "did yes", "start"}));

    auto failures = std::make_shared<OnlyFailures>();
    map->setDelegate(failures);
    net::test::set(net::kNotReachable);
    loc::test::fail(loc::kErrorUnknown);
    EXPECT_EQ(failures->codes, (std::vector<int>{0}));
}

}  // namespace
