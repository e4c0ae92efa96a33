#include "mapsdk/NVMPinAnnotationView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mapsdk/QMAnnotationView.h"
#include "platform/ui/Layer.h"
#include "tests/mapsdk/AnnotationTestSupport.h"

using namespace sdk_test;

namespace {

struct DragLog : NVMAnnotationViewDelegate {
    void annotationViewDidChangeDragState(NVMAnnotationView&, uint32_t now, uint32_t old) override {
        seen.push_back(std::to_string(old) + ">" + std::to_string(now));
    }
    std::vector<std::string> seen;
};

// Hands out pins, or pop-up views with a 40-point height, for every model.
struct PinSupplier : QMMapViewDelegate {
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal&, const std::shared_ptr<NVMAnnotation>& a) override {
        std::shared_ptr<NVMAnnotationView> v;
        if (popups) {
            auto p = std::make_shared<NVMPopupAnnotationView>(a, "popup");
            p->setImage(blankImage(30, 40));
            if (hinted) p->dropHintView = std::make_shared<ui::View>(ui::Rect{0, 0, 8, 8});
            v = p;
        } else {
            auto pin = std::make_shared<NVMPinAnnotationView>(a, "pin");
            pin->animatesDrop = drops;
            v = pin;
        }
        v->setDelegate(&log);
        return v;
    }
    bool drops = false, popups = false, hinted = true;
    DragLog log;
};

class PinTest : public AnnotationMapTest {
  protected:
    PinTest() { map->setDelegate(pins); }
    std::shared_ptr<NVMAnnotationView> placed(ui::Point p) {
        model = modelAt(p);
        map->addAnnotation(model);
        return viewOf(model);
    }
    std::shared_ptr<PinSupplier> pins = std::make_shared<PinSupplier>();
    std::shared_ptr<QMSimpleAnnotation> model;
};

TEST_F(PinTest, APinTakesItsColoursImageAndFloatsWhileDragged) {
    NVMPinAnnotationView pin(nullptr, "pin");
    ASSERT_NE(pin.image(), nullptr);
    EXPECT_EQ(pin.image(), gfx::Image::named("pin_0"));
    EXPECT_TRUE(pin.draggable);
    EXPECT_FALSE(pin.animatesDrop);
    EXPECT_EQ(pin.centerOffset(), (ui::Point{5, -12}));
    pin.setPinColor(2);
    EXPECT_EQ(pin.image(), gfx::Image::named("pin_2"));
    EXPECT_EQ(pin.bounds().size(), pin.image()->size());

    const struct {
        uint32_t state;
        double y;
    } cases[] = {{0, 200}, {1, 150}, {2, 150}, {3, 200}, {4, 200}};
    for (const auto& c : cases) {
        pin.setDragState(c.state);
        pin.setCenter({100, 200});
        EXPECT_EQ(pin.center(), (ui::Point{100, c.y})) << c.state;
    }
    EXPECT_TRUE(QMHintAnnotationView(nullptr, "hint").draggable);
}

TEST_F(PinTest, ADragRisesThenLandsUnderTheFinger) {
    auto pin = placed({100, 200});
    ASSERT_NE(pin, nullptr);
    pin->setDragState(1, true);
    pump(0.1);
    EXPECT_EQ(pin->dragState(), 0u);
    pump(0.15);
    EXPECT_EQ(pin->dragState(), 2u);
    model->setMapPoint(at({150, 260}));
    EXPECT_EQ(pin->center(), (ui::Point{150, 210}));  // 50 above the finger
    pin->setDragState(4, true);
    EXPECT_EQ(pin->dragState(), 2u);
    pump(0.25);
    EXPECT_EQ(pin->dragState(), 0u);
    EXPECT_EQ(pin->center(), (ui::Point{150, 260}));
    EXPECT_EQ(pins->log.seen, (std::vector<std::string>{"0>2", "2>0"}));
}

TEST_F(PinTest, AReleaseDuringTheRiseStillLandsOnTheModel) {
    auto pin = placed({100, 200});
    pin->setDragState(1, true);
    pump(0.1);
    pin->setDragState(4, true);
    pump(0.3);
    EXPECT_EQ(pin->dragState(), 0u);
    EXPECT_EQ(pin->center(), (ui::Point{100, 200}));
    EXPECT_EQ(pins->log.seen, (std::vector<std::string>{"0>2", "2>0"}));
}

TEST_F(PinTest, AnAddedPinFallsFromTheTopWhileTheMapIgnoresTouches) {
    pins->drops = true;
    auto pin = placed({100, 200});
    EXPECT_FALSE(map->isUserInteractionEnabled());
    EXPECT_NEAR(pin->layer().presentation().position.y, pin->bounds().height / 2, 1);
    pump(0.6);
    EXPECT_TRUE(map->isUserInteractionEnabled());
    EXPECT_EQ(pin->center(), (ui::Point{100, 200}));
    // Views made by a layout pass do not fall.
    auto later = modelAt({-200, 100});
    map->addAnnotation(later);
    pan(300, 0);
    ASSERT_NE(viewOf(later), nullptr);
    EXPECT_TRUE(map->isUserInteractionEnabled());
}

TEST_F(PinTest, APopupLandsWhereItsHintPoints) {
    pins->popups = true;
    auto view = std::dynamic_pointer_cast<NVMPopupAnnotationView>(placed({100, 200}));
    ASSERT_NE(view, nullptr);
    view->setDragState(1, true);
    EXPECT_EQ(view->dragState(), 1u);
    pump(0.25);
    EXPECT_EQ(view->dragState(), 2u);
    view->layoutIfNeeded();
    EXPECT_EQ(view->dropHintView->superview(), view.get());
    EXPECT_EQ(view->dropHintView->center(), (ui::Point{15, 60}));
    view->setDragState(4, true);
    pump(0.1);
    // The hint stays put on screen while the view settles onto it.
    const ui::Point hintOnScreen = view->convertPointTo(view->dropHintView->center(), container);
    pump(0.2);
    EXPECT_EQ(view->dragState(), 0u);
    EXPECT_EQ(view->dropHintView->superview(), nullptr);
    const NVMMapPoint landed = *model->mapPoint();
    const NVMMapPoint expected = at(hintOnScreen);
    EXPECT_NEAR(landed.x, expected.x, 0.5);
    EXPECT_NEAR(landed.y, expected.y, 0.5);
    EXPECT_EQ(pins->log.seen, (std::vector<std::string>{"0>1", "1>2", "2>4", "4>0"}));
}

TEST_F(PinTest, APopupWithoutAHintLandsOnItsOwnPoint) {
    pins->popups = true;
    pins->hinted = false;
    auto view = placed({100, 200});
    const NVMMapPoint before = *model->mapPoint();
    view->setDragState(1, true);
    pump(0.25);
    view->setDragState(3, true);
    pump(0.25);
    EXPECT_EQ(view->dragState(), 0u);
    EXPECT_EQ(view->center(), (ui::Point{100, 200}));
    EXPECT_NEAR(model->mapPoint()->x, before.x, 0.5);
    EXPECT_NEAR(model->mapPoint()->y, before.y, 0.5);
}

}  // namespace
