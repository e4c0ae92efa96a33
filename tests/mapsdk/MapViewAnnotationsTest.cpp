#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "mapsdk/NVMClusteredAnnotation.h"
#include "mapsdk/NVMClusteredAnnotationView.h"
#include "mapsdk/NVMOverlayView.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/QMCalloutAnnotationView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "mapsdk/engine/NQEOverlay.h"
#include "platform/ns/Log.h"
#include "tests/mapsdk/AnnotationTestSupport.h"

using namespace sdk_test;

namespace {

using Engine = std::shared_ptr<QMAnnotationView>;

struct Events : QMAnnotationViewDelegate {
    void didSelectAnnotationView(QMAnnotationView&) override { log.push_back("select"); }
    void didDeselectAnnotationView(QMAnnotationView&) override { log.push_back("deselect"); }
    void didSelectAnnotationCallout(QMAnnotationView&) override { log.push_back("callout"); }
    void didDisplayAnnotationCallout(QMAnnotationView&) override { log.push_back("shown"); }
    void didDismissAnnotationCallout(QMAnnotationView&) override { log.push_back("gone"); }
    void didDisplayAnnotationMergedCallout(QMAnnotationView&) override { log.push_back("merged"); }
    void didDismissAnnotationMergedCallout(QMAnnotationView&) override {
        log.push_back("unmerged");
    }
    std::vector<std::string> log;
};

// Supplies a polyline view per overlay model and may narrow a merged callout.
struct Supplier : ViewSupplier {
    std::shared_ptr<NVMOverlayView> mapViewViewForOverlay(
        NVMMapViewInternal&, const std::shared_ptr<NVMOverlay>& o) override {
        auto& v = views[o.get()];
        if (!v) v = std::make_shared<NVMPolylineView>(o);
        return v;
    }
    std::optional<std::vector<Engine>> mapViewWillShowMergedCalloutWithAnnotations(
        NVMMapViewInternal&, const std::vector<Engine>& list) override {
        offered = list;
        return narrowTo;
    }
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& a) override {
        if (foreign) return std::make_shared<NVMAnnotationView>(modelOf(), "pin");
        return ViewSupplier::mapViewViewForAnnotation(map, a);
    }
    static std::shared_ptr<NVMAnnotation> modelOf() {
        return std::make_shared<QMSimpleAnnotation>();
    }
    std::map<const NVMOverlay*, std::shared_ptr<NVMOverlayView>> views;
    std::vector<Engine> offered;
    std::optional<std::vector<Engine>> narrowTo;
    bool foreign = false;
};

std::shared_ptr<NVMPolyline> line() {
    const NVMMapPoint ends[] = {{0, 0}, {10, 10}};
    return NVMPolyline::polylineWithPoints(ends, 2);
}

class MapViewAnnotationsTest : public AnnotationMapTest {
  protected:
    MapViewAnnotationsTest() { map->setDelegate(supplier2); }
    Engine marker(ui::Point p, bool merge = false) {
        auto a = std::make_shared<QMAnnotationView>(NQEMapPoint{at(p).x, at(p).y}, "m");
        a->setImage(blankImage(20, 20));
        a->setTitle("Marker");
        a->canMergeCallout = merge;
        a->setDelegate(&events);
        return a;
    }
    std::vector<int> orders() {
        std::vector<int> out;
        for (const auto& o : map->nativeOverlaysWithOrder(true)) out.push_back(o->order());
        return out;
    }
    std::shared_ptr<Supplier> supplier2 = std::make_shared<Supplier>();
    Events events;
};

TEST_F(MapViewAnnotationsTest, EngineDrawnAnnotationsStackByOrderAndShowTheirCallout) {
    EXPECT_FALSE(map->annotationViews().has_value());
    auto a = marker({100, 100}), b = marker({120, 100}), c = marker({140, 100});
    map->addAnnotationView(a);
    map->addAnnotationView(b);
    map->insertAnnotationView(c);
    EXPECT_EQ(a->order(), 1);
    EXPECT_EQ(b->order(), 2);
    EXPECT_EQ(c->order(), -1);
    EXPECT_EQ(a->mapView(), map.get());
    ASSERT_TRUE(map->annotationViews().has_value());
    EXPECT_EQ(map->annotationViews()->size(), 3u);

    // Selecting shows the annotation's callout through a callout view the map view makes.
    map->selectAnnotationView(a);
    pump(0.5);  // the callout's show animation
    EXPECT_EQ(map->calloutShownAnnotation(), a);
    auto callout = std::dynamic_pointer_cast<QMCalloutAnnotationView>(map->viewForAnnotation(a));
    ASSERT_NE(callout, nullptr);
    EXPECT_TRUE(callout->isSelected());
    EXPECT_EQ(callout->calloutTitleLabel(), a->calloutTitleLabel());
    // The arrow tip sits at the image's top centre: 10 points above the marker's point.
    EXPECT_EQ(callout->calloutOffset, (ui::Point{0, -10}));
    EXPECT_EQ(a->order(), 3);  // the selected one comes to the front
    EXPECT_EQ(events.log, (std::vector<std::string>{"select", "shown"}));

    // A new accessory reaches the open callout at once; the same one again changes nothing.
    auto button = std::make_shared<ui::View>(ui::Rect{0, 0, 20, 20});
    a->setLeftCalloutAccessoryView(button);
    EXPECT_EQ(callout->leftCalloutAccessoryView(), button);
    callout->setLeftCalloutAccessoryView(nullptr);
    a->setLeftCalloutAccessoryView(button);
    EXPECT_EQ(callout->leftCalloutAccessoryView(), nullptr);
    b->setRightCalloutAccessoryView(button);  // no callout open for b
    EXPECT_EQ(callout->rightCalloutAccessoryView(), nullptr);

    // A disabled one only closes the open callout; the callout-only model leaves the container.
    events.log.clear();
    b->enabled = false;
    map->selectAnnotationView(b);
    EXPECT_EQ(map->calloutShownAnnotation(), nullptr);
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_EQ(events.log, (std::vector<std::string>{"gone"}));

    map->selectAnnotationView(c);
    map->removeAnnotationView(c);
    EXPECT_EQ(map->calloutShownAnnotation(), nullptr);
    EXPECT_EQ(c->mapView(), nullptr);
    EXPECT_EQ(map->annotationViews()->size(), 2u);
}

TEST_F(MapViewAnnotationsTest, TapsOnSeveralMarkersSelectOneOrMergeThem) {
    auto a = marker({100, 100}, true), b = marker({100, 100}, false), c = marker({100, 100}, true);
    for (auto& m : {a, b, c}) map->addAnnotationView(m);
    auto tap = [&](std::vector<Engine> hit) {
        map->overPoint(std::vector<std::shared_ptr<NQEOverPoint>>(hit.begin(), hit.end()), {});
    };
    tap({a, c, b});  // the last cannot merge: it alone
    EXPECT_EQ(map->calloutShownAnnotation(), b);
    // Two of three merge and the delegate keeps one: that one is selected on its own.
    supplier2->narrowTo = std::vector<Engine>{c};
    tap({a, b, c});
    EXPECT_EQ(supplier2->offered, (std::vector<Engine>{a, c}));
    EXPECT_EQ(map->calloutShownAnnotation(), c);

    // Without an answer both show in one merged callout, whose group leaves when it closes.
    supplier2->narrowTo.reset();
    events.log.clear();
    tap({a, b, c});
    auto group = std::dynamic_pointer_cast<NVMClusteredAnnotation>(map->calloutShownAnnotation());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->annotations().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<NVMClusteredAnnotationView>(map->viewForAnnotation(group)),
              nullptr);
    map->dismissCallout();
    pump(0.5);
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_EQ(map->calloutShownAnnotation(), nullptr);

    map->canTapOnAnnotations = false;
    tap({a});
    EXPECT_EQ(map->calloutShownAnnotation(), nullptr);
}

// The engine's hit on a marker and the map's own tap at the same point come from two threads, in
// either order: the tap closes no callout the hit opened, and elsewhere it closes it.
TEST_F(MapViewAnnotationsTest, ATapOnAMarkerKeepsTheCalloutItsHitOpened) {
    auto a = marker({100, 100});
    map->addAnnotationView(a);
    ASSERT_TRUE(a->mapPoint());
    const ui::Point onIt = map->convertMapPointToPoint(*a->mapPoint(), map->rizozuVovView());
    for (bool hitFirst : {true, false}) {
        SCOPED_TRACE(hitFirst);
        map->dismissCallout();
        pump(0.5);
        if (!hitFirst) map->clickedAt(onIt);
        map->overPoint({a}, {});
        if (hitFirst) map->clickedAt(onIt);
        pump(0.5);
        EXPECT_EQ(map->calloutShownAnnotation(), a);
    }
    map->clickedAt({onIt.x + 100, onIt.y + 100});
    pump(0.5);
    EXPECT_EQ(map->calloutShownAnnotation(), nullptr);
}

// A marker its owner keeps outlives the map view it was on; a later change to its callout's
// buttons must not reach for the dead map.
TEST_F(MapViewAnnotationsTest, AMarkerOutlivingItsMapForgetsIt) {
    auto a = marker({100, 100});
    map->addAnnotationView(a);
    ASSERT_EQ(a->mapView(), map.get());
    map->removeFromSuperview();
    map.reset();
    EXPECT_EQ(a->mapView(), nullptr);
    a->setRightCalloutAccessoryView(std::make_shared<ui::View>());
}

TEST_F(MapViewAnnotationsTest, CallerErrorsAreReportedAndRefused) {
    ns::test::LogCapture log;
    map->addAnnotation(marker({10, 10}));
    EXPECT_TRUE(map->annotations().empty());
    supplier2->foreign = true;
    auto a = modelAt({50, 50});
    map->addAnnotation(a);
    EXPECT_EQ(map->viewForAnnotation(a), nullptr);
    EXPECT_EQ(map->annotations().size(), 1u);
    EXPECT_TRUE(log.contains("do you mean -[addAnnotationView:]?"));
    EXPECT_TRUE(log.contains("should be the same as the argument 'annotation'"));
}

TEST_F(MapViewAnnotationsTest, OverlayOrdersNeverTieAndInsertsReachBothEnds) {
    auto a = line(), b = line(), c = line(), d = line(), e = line();
    // An empty map takes an insert at index 0.
    map->insertOverlayAtIndex(a, 0);
    map->addOverlay(b);
    EXPECT_EQ(map->overlays(), (std::vector<std::shared_ptr<NVMOverlay>>{a, b}));
    EXPECT_EQ(orders(), (std::vector<int>{1, 2}));

    map->insertOverlayAboveOverlay(c, b);  // above the topmost
    map->insertOverlayBelowOverlay(d, a);  // below the lowest
    map->insertOverlayAtIndex(e, 2);
    EXPECT_EQ(map->overlays(), (std::vector<std::shared_ptr<NVMOverlay>>{d, a, e, b, c}));
    const auto o = orders();
    EXPECT_TRUE(std::adjacent_find(o.begin(), o.end(), std::greater_equal<int>()) == o.end());

    try {
        map->insertOverlayAtIndex(line(), 6);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& err) {
        EXPECT_STREQ(err.what(), "index(6) out of range");
    }
    EXPECT_THROW(map->exchangeOverlayAtIndex(0, 5), std::invalid_argument);
    map->exchangeOverlayAtIndex(1, 1);
    map->exchangeOverlayAtIndex(0, 4);
    EXPECT_EQ(map->overlays(), (std::vector<std::shared_ptr<NVMOverlay>>{c, a, e, b, d}));

    // One view added twice is attached and held once; removal detaches it.
    auto view = supplier2->views[a.get()];
    map->addOverlayView(view);
    EXPECT_EQ(map->overlays().size(), 5u);
    map->removeOverlay(a);
    EXPECT_EQ(map->viewForOverlay(a), nullptr);
    EXPECT_EQ(view->nativeOverlay()->attached(), nullptr);
    EXPECT_EQ(map->overlays().size(), 4u);
    map->removeOverlays({b, c, d, e});
    EXPECT_TRUE(map->overlays().empty());
}

}  // namespace
