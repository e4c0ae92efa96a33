#include "mapsdk/NVMAnnotationContainerView.h"

#include <gtest/gtest.h>

#include "mapsdk/QMCalloutView.h"
#include "tests/mapsdk/AnnotationTestSupport.h"

using namespace sdk_test;

namespace {

using Models = std::vector<std::shared_ptr<NVMAnnotation>>;

TEST_F(AnnotationMapTest, ViewsExistOnlyWithinTwentyPointsOfTheScreenAndAreRecycled) {
    auto near = modelAt({-19, 100});
    auto edge = modelAt({-20, 100});
    auto far = modelAt({-2000, 100});
    auto user = std::make_shared<UserModel>(at({-3000, 100}));
    map->addAnnotations({near, edge, far, user});
    EXPECT_NE(viewOf(near), nullptr);
    EXPECT_EQ(viewOf(edge), nullptr);
    EXPECT_EQ(viewOf(far), nullptr);
    container->layoutIfNeeded();
    ASSERT_NE(viewOf(user), nullptr);  // the user location shows wherever it is
    EXPECT_EQ(viewOf(near)->center(), (ui::Point{-19, 100}));

    // Selected, the far model keeps its view off screen.
    container->selectAnnotation(far, false);
    ASSERT_NE(viewOf(far), nullptr);
    container->setNeedsLayout();
    container->layoutIfNeeded();
    EXPECT_NE(viewOf(far), nullptr);

    // Panned left by one point, the near model is exactly 20 points out: recycled, once.
    const auto view = viewOf(near);
    pan(-1, 0);
    EXPECT_EQ(viewOf(near), nullptr);
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(view->annotation(), nullptr);
    EXPECT_EQ(map->dequeueReusableAnnotationViewWithIdentifier("pin"), view);
    EXPECT_EQ(map->dequeueReusableAnnotationViewWithIdentifier("pin"), nullptr);
    EXPECT_EQ(map->dequeueReusableAnnotationViewWithIdentifier("other"), nullptr);

    // Back in sight it gets a view again, from the delegate.
    pan(2, 0);
    EXPECT_NE(viewOf(near), nullptr);
    EXPECT_NE(viewOf(edge), nullptr);
}

TEST_F(AnnotationMapTest, ListSetAndViewsStayInStep) {
    auto a = modelAt({10, 10}), b = modelAt({20, 20}), c = modelAt({30, 30});
    auto d = modelAt({40, 40});
    map->addAnnotation(a);
    map->addAnnotation(a);
    EXPECT_EQ(map->annotations(), (Models{a}));
    EXPECT_EQ(container->subviews().size(), 1u);
    map->insertAnnotation(a);
    EXPECT_EQ(map->annotations(), (Models{a}));

    map->insertAnnotations({b, a, c, b});
    EXPECT_EQ(map->annotations(), (Models{b, c, a}));
    map->addAnnotations({d, d});
    EXPECT_EQ(map->annotations(), (Models{b, c, a, d}));
    map->bringAnnotationToFront(d);
    EXPECT_EQ(map->annotations(), (Models{d, b, c, a}));
    EXPECT_EQ(container->subviews().size(), 4u);

    // Removing the selected model deselects its view at once and clears the selection.
    map->selectAnnotation(c, true);
    const auto view = viewOf(c);
    ASSERT_TRUE(view->isSelected());
    EXPECT_EQ(map->calloutShownAnnotation(), c);
    EXPECT_EQ(container->subviews().back(), view);
    map->removeAnnotation(c);
    EXPECT_FALSE(view->isSelected());
    EXPECT_EQ(view->calloutView(), nullptr);
    EXPECT_EQ(map->calloutShownAnnotation(), nullptr);
    EXPECT_EQ(map->annotations(), (Models{d, b, a}));
    map->removeAnnotation(c);

    map->addAnnotation(c);
    EXPECT_NE(viewOf(c), nullptr);
    EXPECT_EQ(supplier->reused, 1);

    // A model without a view stays listed and is asked for again on every pass.
    supplier->supply = false;
    auto e = modelAt({50, 50});
    map->addAnnotation(e);
    const int asked = supplier->asked;
    container->setNeedsLayout();
    container->layoutIfNeeded();
    EXPECT_EQ(supplier->asked, asked + 1);
    EXPECT_EQ(map->annotations().size(), 5u);
}

TEST_F(AnnotationMapTest, OnlyCalloutsTakeTouches) {
    auto a = modelAt({160, 300});
    a->setTitle("Gate");
    map->addAnnotation(a);
    map->selectAnnotation(a, false);
    const auto view = viewOf(a);
    ASSERT_NE(view->calloutView(), nullptr);
    EXPECT_EQ(container->hitTest({5, 5}), nullptr);
    EXPECT_EQ(container->hitTest({160, 300}), nullptr);  // the view itself lets it through
    const ui::Rect bubble =
        view->calloutView()->convertRectTo(view->calloutView()->bounds(), container);
    ui::View* hit = container->hitTest(bubble.center());
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == view->calloutView() || hit->isDescendantOf(view->calloutView()));
}

TEST_F(AnnotationMapTest, AViewRemovedDuringItsDismissalIsNotRecycled) {
    auto a = modelAt({160, 300});
    map->addAnnotation(a);
    map->setCalloutDismissAnimation(NVMDefaultCalloutDisplayAnimation());
    map->selectAnnotation(a, false);
    const auto view = viewOf(a);
    map->deselectAnnotation(a, true);
    ASSERT_TRUE(view->isDismissingCallout());
    map->removeAnnotation(a);
    EXPECT_EQ(map->dequeueReusableAnnotationViewWithIdentifier("pin"), nullptr);
}

}  // namespace

namespace {

TEST(SimpleAnnotations, CoordinateModelsKeepTheirInputAndMapPointModelsDeriveIt) {
    NVMSimpleAnnotation plain({39.123456789, 116.987654321}, "Gate");
    EXPECT_EQ(plain.coordinate().latitude, 39.123456789);
    EXPECT_EQ(plain.title(), "Gate");
    EXPECT_EQ(plain.subtitle(), std::nullopt);

    QMSimpleAnnotation point({12000000.5, 4000000.25});
    EXPECT_EQ(point.mapPoint()->x, 12000000.5);
    int moves = 0;
    point.addObserver(
        &moves, [&](NVMAnnotation&, const std::string& key) { moves += key == "coordinate"; });
    const NVMCoordinate c{39.9, 116.4};
    point.setCoordinate(c);
    EXPECT_EQ(point.mapPoint()->x, NVMMapPointForCoordinate(c).x);
    EXPECT_NEAR(point.coordinate().latitude, 39.9, 1e-6);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(point.title(), std::nullopt);  // an empty shape title reads as none
    point.setTitle("Home");
    EXPECT_EQ(point.title(), "Home");
    point.removeObserver(&moves);
}

}  // namespace
