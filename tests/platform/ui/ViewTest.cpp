// The view tree: adoption rules, geometry, conversions, hit testing, layout and rendering.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

using testing::UiTest;
using Views = UiTest;

struct Hooked : View {
    using View::View;
    std::vector<std::string>* log = nullptr;
    int layouts = 0;
    void willMoveToSuperview(View* v) override { note(v ? "willMoveTo:view" : "willMoveTo:nil"); }
    void didMoveToSuperview() override { note("didMoveToSuperview"); }
    void willMoveToWindow(Window* w) override { note(w ? "willMoveToWindow" : "willLeaveWindow"); }
    void didMoveToWindow() override { note(window() ? "didMoveToWindow" : "didLeaveWindow"); }
    void layoutSubviews() override { ++layouts; }
    void note(const std::string& s) {
        if (log) log->push_back(s);
    }
};

TEST_F(Views, RefusesCyclesWithALoggedLine) {
    auto a = std::make_shared<View>(Rect{0, 0, 10, 10});
    auto b = std::make_shared<View>(Rect{0, 0, 5, 5});
    auto c = std::make_shared<View>(Rect{0, 0, 5, 5});
    ASSERT_TRUE(a->addSubview(b));
    ASSERT_TRUE(b->addSubview(c));
    ns::test::LogCapture log;
    EXPECT_FALSE(a->addSubview(a));
    EXPECT_FALSE(c->addSubview(a));  // a is above c
    EXPECT_FALSE(b->insertSubview(a, 0));
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("refused"));
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(c->subviews().size(), 0u);
    EXPECT_EQ(a->layer().sublayers().size(), 1u);
}

TEST_F(Views, OrderingKeepsViewsAndLayersInStep) {
    auto root = std::make_shared<View>(Rect{0, 0, 10, 10});
    auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
    a->setTag(1), b->setTag(2), c->setTag(3);
    root->addSubview(a);
    root->addSubview(c);
    root->insertSubviewBelow(b, c.get());
    auto order = [&] {
        std::vector<int> tags;
        for (auto& v : root->subviews()) tags.push_back(v->tag());
        for (size_t i = 0; i < root->subviews().size(); ++i) {
            EXPECT_EQ(root->layer().sublayers()[i].get(), root->subviews()[i]->layerPtr().get());
        }
        return tags;
    };
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3}));
    root->bringSubviewToFront(a.get());
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 1}));
    root->sendSubviewToBack(c.get());
    EXPECT_EQ(order(), (std::vector<int>{3, 2, 1}));
    root->insertSubviewAbove(c, b.get());
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 1}));
    root->addSubview(b);  // adding again brings it to the front
    EXPECT_EQ(order(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(root->viewWithTag(1), a.get());
    a->removeFromSuperview();
    EXPECT_EQ(order(), (std::vector<int>{3, 2}));
    EXPECT_EQ(root->viewWithTag(1), nullptr);
}

TEST_F(Views, WindowMovesAreAnnouncedInOrder) {
    Window window(Rect{0, 0, 320, 568});
    std::vector<std::string> log;
    auto v = std::make_shared<Hooked>(Rect{0, 0, 10, 10});
    auto child = std::make_shared<Hooked>(Rect{0, 0, 5, 5});
    v->addSubview(child);
    v->log = &log;
    child->log = &log;
    window.addSubview(v);
    EXPECT_EQ(log, (std::vector<std::string>{"willMoveTo:view", "willMoveToWindow",
                                             "willMoveToWindow", "didMoveToWindow",
                                             "didMoveToWindow", "didMoveToSuperview"}));
    EXPECT_EQ(child->window(), &window);
    log.clear();
    v->removeFromSuperview();
    EXPECT_EQ(log,
              (std::vector<std::string>{"willMoveTo:nil", "willLeaveWindow", "willLeaveWindow",
                                        "didLeaveWindow", "didLeaveWindow", "didMoveToSuperview"}));
    EXPECT_EQ(child->window(), nullptr);
}

TEST_F(Views, MovingWithinAWindowKeepsItAndSkipsTheWindowHooks) {
    Window window(Rect{0, 0, 320, 568});
    auto a = std::make_shared<View>(), b = std::make_shared<View>();
    window.addSubview(a);
    window.addSubview(b);
    std::vector<std::string> log;
    auto v = std::make_shared<Hooked>(Rect{0, 0, 10, 10});
    a->addSubview(v);
    v->log = &log;
    b->addSubview(v);
    EXPECT_EQ(log, (std::vector<std::string>{"willMoveTo:view", "didMoveToSuperview"}));
    EXPECT_EQ(v->window(), &window);
    EXPECT_EQ(v->superview(), b.get());
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_TRUE(a->layer().sublayers().empty());
    // Into another window, it leaves the first and enters the second.
    Window other(Rect{0, 0, 100, 100});
    log.clear();
    other.addSubview(v);
    EXPECT_EQ(log, (std::vector<std::string>{"willMoveTo:view", "willMoveToWindow",
                                             "didMoveToWindow", "didMoveToSuperview"}));
    EXPECT_EQ(v->window(), &other);
}

TEST_F(Views, ViewsOutlivingTheirWindowForgetIt) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    auto child = std::make_shared<View>(Rect{0, 0, 5, 5});
    v->addSubview(child);
    {
        Window window(Rect{0, 0, 100, 100});
        window.addSubview(v);
        EXPECT_EQ(child->window(), &window);
    }
    EXPECT_EQ(v->window(), nullptr);
    EXPECT_EQ(child->window(), nullptr);
    EXPECT_EQ(v->superview(), nullptr);
    child->setNeedsLayout();  // would reach the gone window
}

TEST_F(Views, FrameBoundsCenterAndTransformAgree) {
    View v(Rect{10, 20, 100, 50});
    EXPECT_EQ(v.center(), (Point{60, 45}));
    EXPECT_EQ(v.bounds(), (Rect{0, 0, 100, 50}));
    v.setCenter({100, 100});
    EXPECT_EQ(v.frame(), (Rect{50, 75, 100, 50}));
    v.setTransform(AffineTransform::scale(2, 2));
    EXPECT_EQ(v.frame(), (Rect{0, 50, 200, 100}));
    EXPECT_EQ(v.bounds().size(), (Size{100, 50}));
    v.setTransform(AffineTransform::rotation(M_PI / 2));
    const Rect f = v.frame();
    EXPECT_NEAR(f.width, 50, 1e-9);
    EXPECT_NEAR(f.height, 100, 1e-9);
}

TEST_F(Views, ConversionsAndHitTestingFollowTransformsAndBounds) {
    Window window(Rect{0, 0, 320, 568});
    auto outer = std::make_shared<View>(Rect{100, 100, 100, 100});
    auto inner = std::make_shared<View>(Rect{10, 10, 20, 20});
    window.addSubview(outer);
    outer->addSubview(inner);
    outer->setBounds({50, 0, 100, 100});  // scrolled 50 points right
    EXPECT_EQ(inner->convertPointTo({0, 0}, nullptr), (Point{60, 110}));
    EXPECT_EQ(inner->convertPointFrom({60, 110}, nullptr), (Point{0, 0}));
    EXPECT_EQ(window.hitTest({65, 115}), &window);  // outside outer
    outer->setBounds({0, 0, 100, 100});
    EXPECT_EQ(window.hitTest({115, 115}), inner.get());
    outer->setTransform(AffineTransform::scale(2, 2));  // about its centre (150, 150)
    const Point p = inner->convertPointTo({0, 0}, nullptr);
    EXPECT_NEAR(p.x, 70, 1e-9);
    EXPECT_NEAR(p.y, 70, 1e-9);
    EXPECT_EQ(window.hitTest({75, 75}), inner.get());
    const Rect r = inner->convertRectTo({0, 0, 20, 20}, outer.get());
    EXPECT_EQ(r, (Rect{10, 10, 20, 20}));

    struct Case {
        const char* what;
        std::function<void()> set, undo;
    } cases[] = {
        {"hidden", [&] { inner->setHidden(true); }, [&] { inner->setHidden(false); }},
        {"transparent", [&] { inner->setAlpha(0); }, [&] { inner->setAlpha(1); }},
        {"no interaction", [&] { inner->setUserInteractionEnabled(false); },
         [&] { inner->setUserInteractionEnabled(true); }},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(window.hitTest({75, 75}), outer.get()) << c.what;
        c.undo();
    }
}

TEST_F(Views, AutoresizingSharesTheChangeAmongFlexibleParts) {
    View parent(Rect{0, 0, 100, 100});
    struct Case {
        unsigned mask;
        Rect expected;
    } cases[] = {
        {autoresizing::kFlexibleWidth, {10, 10, 80, 20}},
        {autoresizing::kFlexibleLeftMargin, {70, 10, 20, 20}},
        // Margins of 10 and 70 take 1/8 and 7/8 of the 60 points.
        {autoresizing::kFlexibleLeftMargin | autoresizing::kFlexibleRightMargin,
         {17.5, 10, 20, 20}},
        {autoresizing::kFlexibleTopMargin | autoresizing::kFlexibleHeight, {10, 20, 20, 40}},
        {autoresizing::kNone, {10, 10, 20, 20}},
    };
    for (const Case& c : cases) {
        parent.setFrame({0, 0, 100, 100});
        auto child = std::make_shared<View>(Rect{10, 10, 20, 20});
        child->setAutoresizingMask(c.mask);
        parent.addSubview(child);
        parent.setFrame({0, 0, 160, 130});
        EXPECT_EQ(child->frame(), c.expected) << c.mask;
        child->removeFromSuperview();
    }
}

TEST_F(Views, LayoutRunsOnTheNextTurnAndBeforeSnapshots) {
    Window window(Rect{0, 0, 100, 100});
    auto v = std::make_shared<Hooked>(Rect{0, 0, 10, 10});
    window.addSubview(v);
    ns::RunLoop::main().runOnce();
    const int before = v->layouts;
    v->setNeedsLayout();
    v->setNeedsLayout();
    EXPECT_EQ(v->layouts, before);
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(v->layouts, before + 1);
    v->setNeedsLayout();
    window.snapshot(1);
    EXPECT_EQ(v->layouts, before + 2);
    v->setFrame({0, 0, 20, 10});  // a new size lays out again
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(v->layouts, before + 3);
}

struct Cross : View {
    using View::View;
    void draw(gfx::Context& ctx) override {
        ctx.setFillColor(Color::hex(0xFF0000));
        ctx.fillRect({0, 0, bounds().width, 2});
    }
};

TEST_F(Views, RenderWalkAppliesTransformsAlphaClippingAndCorners) {
    Window window(Rect{0, 0, 40, 40});
    window.setBackgroundColor(Color::hex(0xFFFFFF));
    auto box = std::make_shared<View>(Rect{10, 10, 20, 20});
    box->setBackgroundColor(Color::hex(0x0000FF));
    box->layer().setCornerRadius(6);
    box->setClipsToBounds(true);
    auto spill = std::make_shared<Cross>(Rect{-10, 5, 40, 10});  // drawn beyond the box
    box->addSubview(spill);
    window.addSubview(box);
    auto image = window.snapshot(2);
    ASSERT_EQ(image->pixelWidth(), 80);
    EXPECT_EQ(image->pixel(40, 40), 0xFF0000FFu);
    EXPECT_EQ(image->pixel(21, 21), 0xFFFFFFFFu);  // the rounded corner is cut
    EXPECT_EQ(image->pixel(30, 31), 0xFFFF0000u);  // the red bar inside the box
    EXPECT_EQ(image->pixel(14, 31), 0xFFFFFFFFu);  // and clipped outside it

    box->setAlpha(0.5);
    box->setTransform(AffineTransform::translation(10, 0));
    image = window.snapshot(1);
    const gfx::Argb p = image->pixel(35, 20);
    EXPECT_NEAR(int(gfx::redOf(p)), 128, 2);
    EXPECT_NEAR(int(gfx::blueOf(p)), 255, 2);
    EXPECT_EQ(image->pixel(15, 20), 0xFFFFFFFFu);
}

TEST_F(Views, ZeroSizeWindowSnapshotIsEmpty) {
    Window window(Rect{0, 0, 0, 0});
    auto image = window.snapshot();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 0);
    EXPECT_FALSE(window.writeSnapshot(sandbox_.root() + "/none.png"));
}

TEST_F(Views, LayerMaskAndBorderDraw) {
    Window window(Rect{0, 0, 20, 20});
    auto v = std::make_shared<View>(Rect{0, 0, 20, 20});
    v->setBackgroundColor(Color::hex(0x00FF00));
    v->layer().setBorderWidth(2);
    v->layer().setBorderColor(Color::hex(0xFF0000));
    window.addSubview(v);
    auto image = window.snapshot(1);
    EXPECT_EQ(image->pixel(0, 10), 0xFFFF0000u);
    EXPECT_EQ(image->pixel(10, 10), 0xFF00FF00u);
    auto mask = Layer::make();
    mask->setFrame({0, 0, 10, 20});
    mask->setBackgroundColor(Color::hex(0x000000));
    v->layer().setMask(mask);
    image = window.snapshot(1);
    EXPECT_EQ(image->pixel(5, 10), 0xFF00FF00u);
    EXPECT_EQ(image->pixel(15, 10), 0u);
}

}  // namespace
}  // namespace ui
