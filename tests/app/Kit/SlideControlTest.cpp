#include "app/Kit/ZVSlideControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using SlideControl = kit::testing::KitTest;

ZVSlideControl::Images solid(size_t n, uint8_t level) {
    ZVSlideControl::Images out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(gfx::Image::fromPixels(std::vector<uint8_t>(4 * 4, level), 2, 2, 1));
    return out;
}

struct Taps : ZVSlideControlProtocol {
    std::vector<std::pair<int, bool>> seen;  // tag, selected when told
    void slideControl(ZVSlideControl&, ui::Button& b) override {
        seen.emplace_back(b.tag(), b.isSelected());
    }
};

void tap(ui::Window& w, ui::Point p, double t) {
    w.touch(ui::TouchPhase::kBegan, {p}, t);
    w.touch(ui::TouchPhase::kEnded, {p}, t + 0.05);
    ns::RunLoop::main().runFor(0.1);
}

TEST_F(SlideControl, BuildsButtonsOnlyWhenAStateSetMatchesAndStacksThem) {
    auto column = std::make_shared<ZVSlideControl>(ui::Rect{7, 101, 36, 136});
    window_->addSubview(column);
    EXPECT_EQ(column->layer().cornerRadius(), 5);
    EXPECT_EQ(column->backgroundColor(), ui::Color::hex(0xFFFFFF));
    EXPECT_FALSE(column->slideIn());
    EXPECT_FALSE(column->slideOut());

    auto normal = solid(3, 10);
    column->setImages(normal);
    EXPECT_TRUE(column->controls().empty());
    column->setSelectedImages(solid(2, 20));  // does not match: still nothing
    EXPECT_TRUE(column->controls().empty());
    auto lit = solid(3, 30);
    column->setHighightImages(lit);
    ASSERT_EQ(column->controls().size(), 3u);
    column->layoutIfNeeded();
    for (int i = 0; i < 3; ++i) {
        auto& b = *column->controls()[static_cast<size_t>(i)];
        EXPECT_EQ(b.tag(), i);
        EXPECT_NEAR(b.frame().y, 136.0 * i / 3, 1e-9);
        EXPECT_NEAR(b.frame().height, 136.0 / 3, 1e-9);
        EXPECT_EQ(b.frame().width, 36);
        EXPECT_EQ(b.image(ui::control::kNormal), normal[static_cast<size_t>(i)]);
        EXPECT_EQ(b.image(ui::control::kHighlighted), lit[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(column->subviews().size(), 3u);

    // Rebuilding replaces the buttons instead of piling them up.
    column->setImages(solid(2, 40));
    column->setHighightImages(solid(2, 50));
    EXPECT_EQ(column->controls().size(), 2u);
    EXPECT_EQ(column->subviews().size(), 2u);
}

TEST_F(SlideControl, TapsFlipSelectionOnlyWithSelectedImagesAndTellTheDelegate) {
    auto taps = std::make_shared<Taps>();
    auto toggles = std::make_shared<ZVSlideControl>(ui::Rect{0, 0, 40, 80});
    toggles->setImages(solid(2, 10));
    toggles->setSelectedImages(solid(2, 20));
    toggles->setDelegate(taps);
    auto plain = std::make_shared<ZVSlideControl>(ui::Rect{100, 0, 40, 80});
    plain->setImages(solid(2, 10));
    plain->setHighightImages(solid(2, 30));
    plain->setDelegate(taps);
    window_->addSubview(toggles);
    window_->addSubview(plain);

    tap(*window_, {20, 60}, 1);
    tap(*window_, {20, 60}, 2);
    tap(*window_, {120, 20}, 3);
    EXPECT_EQ(taps->seen, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {0, false}}));
    taps.reset();  // the column does not keep its delegate
    tap(*window_, {20, 20}, 4);
    EXPECT_TRUE(toggles->controls()[0]->isSelected());
}

TEST_F(SlideControl, SlidesTakeTheirDurationsAndHideOnTheWayOut) {
    auto column = std::make_shared<ZVSlideControl>(ui::Rect{7, 101, 36, 136});
    window_->addSubview(column);
    int out = 0, in = 0;
    column->slideOutTo(ZVSlideControl::kLeft, [&] { ++out; });
    EXPECT_TRUE(column->slideOut());
    EXPECT_FALSE(column->slideIn());
    EXPECT_DOUBLE_EQ(column->duration(), ZVSlideControl::kSlideOutSeconds);
    runFor(0.19);
    EXPECT_EQ(out, 0);
    EXPECT_FALSE(column->isHidden());
    EXPECT_LT(column->layer().presentation().position.x, 7 + 18);
    runFor(0.02);
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(column->isHidden());
    EXPECT_EQ(column->frame(), (ui::Rect{7, 101, 36, 136}));

    column->slideInFrom(ZVSlideControl::kBottomLeft, [&] { ++in; });
    EXPECT_TRUE(column->slideIn());
    EXPECT_FALSE(column->slideOut());
    EXPECT_FALSE(column->isHidden());
    EXPECT_DOUBLE_EQ(column->duration(), ZVSlideControl::kSlideInSeconds);
    runFor(0.24);
    EXPECT_EQ(in, 0);
    runFor(0.02);
    EXPECT_EQ(in, 1);
    EXPECT_EQ(column->frame(), (ui::Rect{7, 101, 36, 136}));
    EXPECT_EQ(column->layer().presentation().position.x, 7 + 18);

    // Coming back in before the slide-out has ended: both closures run, and the column stays
    // visible in its place.
    column->slideOutTo(ZVSlideControl::kLeft, [&] { ++out; });
    runFor(0.1);
    column->slideInFrom(ZVSlideControl::kLeft, [&] { ++in; });
    runFor(0.5);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(in, 2);
    EXPECT_FALSE(column->isHidden());
    EXPECT_EQ(column->frame(), (ui::Rect{7, 101, 36, 136}));

    // Cleared closures do not run.
    column->slideOutTo(ZVSlideControl::kLeft, [&] { ++out; });
    column->setSlideOutBlock({});
    runFor(0.5);
    EXPECT_EQ(out, 2);
    EXPECT_TRUE(column->isHidden());
}

}  // namespace
