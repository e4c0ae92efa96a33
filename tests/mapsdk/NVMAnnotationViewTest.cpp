#include "mapsdk/NVMAnnotationView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapsdk/NVMAnnotation.h"
#include "mapsdk/QMCalloutAnnotationView.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "tests/mapsdk/SdkFixture.h"

namespace {

class Model : public NVMAnnotation {
  public:
    std::optional<std::string> text;
    NVMCoordinate coordinate() const override { return {39.9, 116.4}; }
    std::optional<std::string> title() const override { return text; }
    void setCoordinate(NVMCoordinate) override { didChangeValueForKey("coordinate"); }
    void setTitle(std::string t) {
        text = std::move(t);
        didChangeValueForKey("title");
    }
};

class Recorder : public NVMAnnotationViewDelegate, public NVMAnnotationViewHost {
  public:
    std::vector<std::string> log;
    int adjusts = 0;
    void didSelectAnnotationView(NVMAnnotationView&) override { log.push_back("select"); }
    void didDeselectAnnotationView(NVMAnnotationView&) override { log.push_back("deselect"); }
    void didSelectAnnotationCallout(NVMAnnotationView&) override { log.push_back("tap"); }
    void didDisplayAnnotationCallout(NVMAnnotationView&) override { log.push_back("shown"); }
    void didDismissAnnotationCallout(NVMAnnotationView&) override { log.push_back("gone"); }
    void annotationViewDidChangeDragState(NVMAnnotationView&, uint32_t now, uint32_t old) override {
        log.push_back("drag " + std::to_string(old) + ">" + std::to_string(now));
    }
    void setMapGestureEnabled(bool on) override { log.push_back(on ? "map on" : "map off"); }
    void adjustCalloutOfAnnotation(NVMAnnotationView&, bool, bool fit) override {
        EXPECT_TRUE(fit);
        ++adjusts;
    }
};

std::shared_ptr<gfx::Image> blank(int w, int h) {
    return gfx::Image::fromPixels(std::vector<uint8_t>(size_t(w) * h * 4, 0xFF), w, h, 1);
}

class AnnotationViewTest : public sdk_test::SdkTest {
  protected:
    AnnotationViewTest() {
        view->setDelegate(&recorder);
        view->setMapView(&recorder);
    }
    std::shared_ptr<Model> model = std::make_shared<Model>();
    std::shared_ptr<NVMAnnotationView> view = std::make_shared<NVMAnnotationView>(model, "pin");
    Recorder recorder;
};

TEST_F(AnnotationViewTest, AnchorFollowsImageSizeAndCentreOffset) {
    view->setCenterOffset({0, -20});
    EXPECT_EQ(view->layer().anchorPoint(), (ui::Point{0.5, 0.5}));  // no size yet
    view->setImage(blank(30, 40));
    EXPECT_EQ(view->bounds(), (ui::Rect{0, 0, 30, 40}));
    EXPECT_EQ(view->layer().anchorPoint(), (ui::Point{0.5, 1.0}));
    view->setCenterOffset({5, 0});
    view->setCenter({100, 100});
    EXPECT_DOUBLE_EQ(view->frame().x, 90);  // the image centre 5 right of the point
    view->setImage(nullptr);
    EXPECT_EQ(view->bounds().size(), (ui::Size{30, 40}));
}

TEST_F(AnnotationViewTest, SelectionSendsItsMessagesAndShowsTheCallout) {
    view->canShowCallout = false;
    view->setSelected(true, true);
    view->setSelected(true, true);
    view->setSelected(false, true);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"select", "deselect"}));

    // Outside a window nothing animates, even when asked to.
    recorder.log.clear();
    view->canShowCallout = true;
    view->dismissCalloutWithAnimtation(nullptr);
    view->prepareCalloutViewWithFrame({0, 0, 320, 480}, {160, 240});
    view->setSelected(true, true);
    EXPECT_EQ(view->calloutView()->superview(), view.get());
    view->setSelected(false, true);
    EXPECT_EQ(view->calloutView(), nullptr);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"select", "shown", "deselect", "gone"}));
}

class FadingHost : public Recorder {
  public:
    std::shared_ptr<ui::Animation> calloutDismissAnimation() const override {
        auto fade = ui::BasicAnimation::make("opacity");
        fade->to = 0.0;
        fade->duration = 0.2;
        return fade;
    }
    int moves = 0;
    void adjustAnnotationView(NVMAnnotationView&) override { ++moves; }
};

TEST_F(AnnotationViewTest, DismissAnimationKeepsTheCalloutUntilItEnds) {
    FadingHost host;
    view->setMapView(&host);
    view->setDelegate(&host);
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    window->addSubview(view);
    view->prepareCalloutViewWithFrame({0, 0, 320, 480}, {160, 240});
    view->displayCalloutWithAnimtation(nullptr);
    view->setSelected(true, false);
    view->setSelected(false, true);
    EXPECT_TRUE(view->isDismissingCallout());
    EXPECT_NE(view->calloutView(), nullptr);
    ns::RunLoop::main().runFor(0.21);
    EXPECT_FALSE(view->isDismissingCallout());
    EXPECT_EQ(view->calloutView(), nullptr);
    EXPECT_EQ(host.log.back(), "gone");

    // A moved model asks the container to move its view.
    model->setCoordinate({1, 2});
    EXPECT_EQ(host.moves, 1);
}

TEST_F(AnnotationViewTest, AnimatedCalloutIsShownWhenItsAnimationEnds) {
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    window->addSubview(view);
    view->prepareCalloutViewWithFrame({0, 0, 320, 480}, {160, 240});
    view->setSelected(true, true);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"select"}));
    ns::RunLoop::main().runFor(0.31);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"select", "shown"}));
}

TEST_F(AnnotationViewTest, CalloutTouchesReachTheDelegateAndHoldTheMap) {
    view->setImage(blank(20, 20));
    view->calloutOffset = {0, -2};
    model->text = "西单";
    view->prepareCalloutViewWithFrame({0, 0, 320, 480}, {160, 240});
    QMCalloutView& callout = *view->calloutView();
    EXPECT_EQ(callout.center(), (ui::Point{10, -2}));  // the arrow tip over the image
    callout.sendActions(ui::control::kTouchDown);
    callout.sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"map off", "map on", "tap"}));
    EXPECT_EQ(view->calloutTitleLabel()->text(), "西单");
    EXPECT_EQ(view->calloutTitleLabel()->superview(), callout.contentView().get());
}

TEST_F(AnnotationViewTest, EnlargedTappableFrameDeliversToTheAccessory) {
    view->setImage(blank(20, 20));
    auto right = std::make_shared<ui::Button>(ui::Rect{0, 0, 20, 20});
    view->setRightCalloutAccessoryView(right);
    view->prepareCalloutViewWithFrame({0, 0, 320, 480}, {160, 240});
    view->displayCalloutWithAnimtation(nullptr);
    QMCalloutView& callout = *view->calloutView();
    callout.layoutSubviews();
    const ui::Rect r = right->frame();
    callout.rightAccessoryViewTappableFrame = {r.x, r.y, r.width + 40, r.height};
    const ui::Point beyond =
        callout.convertPointTo({callout.bounds().width + 10, r.midY()}, view.get());
    EXPECT_EQ(view->hitTest(beyond), right.get());
    callout.rightAccessoryViewTappableFrame = {};
    EXPECT_EQ(view->hitTest(beyond), nullptr);
}

TEST_F(AnnotationViewTest, TitleBurstAdjustsTheCalloutOnce) {
    model->setTitle("x");  // no callout yet: nothing to adjust
    ns::RunLoop::main().runFor(0.3);
    view->prepareCalloutViewWithFrame({0, 0, 320, 480}, {160, 240});
    for (const char* t : {"a", "b", "c"}) {
        model->setTitle(t);
        ns::RunLoop::main().runFor(0.05);
    }
    EXPECT_EQ(recorder.adjusts, 0);
    ns::RunLoop::main().runFor(0.2);
    EXPECT_EQ(recorder.adjusts, 1);
}

TEST_F(AnnotationViewTest, DragStateIsReportedOnChangeOnly) {
    view->setDragState(0);
    view->setDragState(2);
    view->setDragState(2, true);
    view->setDragState(0);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"drag 0>2", "drag 2>0"}));
}

TEST_F(AnnotationViewTest, CalloutOnlyViewShowsNothingButItsCallout) {
    QMCalloutAnnotationView only(model, "callout");
    EXPECT_EQ(only.bounds().size(), (ui::Size{0, 0}));
    EXPECT_TRUE(only.canShowCallout);
    EXPECT_TRUE(only.displayWithAnimation());
    EXPECT_EQ(only.reuseIdentifier(), "callout");
}

}  // namespace
