// The favourite star.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Favourites/ZVCollectView.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using Star = kit::testing::KitTest;

TEST_F(Star, YellowStarCoversTheWhiteOneWhenFavouredAndHidesBelowItWhenNot) {
    auto star = std::make_shared<ZVCollectView>(ui::Rect{0, 0, 38, 50});
    star->setOffsetX(-3);
    star->layoutIfNeeded();
    const ui::Rect white{0, 9, 32, 32};
    EXPECT_EQ(star->whiteView().frame(), white);
    EXPECT_EQ(star->frontView().frame(), white);  // the empty front picture is a star's size
    EXPECT_EQ(star->yellowView().frame(), (ui::Rect{0, 41, 32, 32}));
    EXPECT_TRUE(star->clipsToBounds());
    EXPECT_FALSE(star->isFavored());

    star->changeToYellowAnimate(false, {});
    EXPECT_TRUE(star->isFavored());
    EXPECT_EQ(star->yellowView().frame(), white);
    star->setFavored(false, false);
    EXPECT_FALSE(star->isFavored());
    EXPECT_EQ(star->yellowView().frame(), (ui::Rect{0, 41, 32, 32}));

    // A new shift moves the stars at the next layout and keeps the state.
    star->changeToYellowAnimate(false, {});
    star->setOffsetY(2);
    star->layoutIfNeeded();
    EXPECT_EQ(star->whiteView().frame(), (ui::Rect{0, 11, 32, 32}));
    EXPECT_EQ(star->yellowView().frame(), (ui::Rect{0, 11, 32, 32}));
}

TEST_F(Star, AnimatedChangeFinishesOnlyAfterItsSlideAndHoldsOffTouchesMeanwhile) {
    struct Case {
        bool animated;
        bool toYellow;
    };
    for (Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::to_string(c.animated) + std::to_string(c.toYellow));
        auto star = std::make_shared<ZVCollectView>(ui::Rect{0, 0, 38, 50});
        window_->addSubview(star);
        star->setFavored(!c.toYellow, false);
        int finished = 0;
        auto done = [&] { ++finished; };
        if (c.toYellow) {
            star->changeToYellowAnimate(c.animated, done);
        } else {
            star->changeToWhiteAnimate(c.animated, done);
        }
        EXPECT_EQ(star->isFavored(), c.toYellow);
        if (!c.animated) {
            EXPECT_EQ(finished, 1);
            EXPECT_TRUE(star->isUserInteractionEnabled());
        } else {
            EXPECT_EQ(finished, 0);
            EXPECT_FALSE(star->isUserInteractionEnabled());
            runFor(0.35);
            EXPECT_EQ(finished, 0);
            runFor(0.1);
            EXPECT_EQ(finished, 1);
            EXPECT_TRUE(star->isUserInteractionEnabled());
        }
        EXPECT_EQ(star->yellowView().frame().y, c.toYellow ? 9 : 41);
        star->removeFromSuperview();
    }
}

TEST_F(Star, CalloutStarsInBothStatesDrawTheirPictures) {
    auto host = std::make_shared<ui::View>(ui::Rect{0, 0, 120, 60});
    host->setBackgroundColor(ui::Color::hex(0xDDDDDD));
    auto off = std::make_shared<ZVCollectView>(ui::Rect{10, 5, 38, 50});
    auto on = std::make_shared<ZVCollectView>(ui::Rect{70, 5, 38, 50});
    on->setFavored(true, false);
    host->addSubview(off);
    host->addSubview(on);
    window_->addSubview(host);
    host->layoutIfNeeded();
    auto picture = host->snapshot(2);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->writePng("favourite-stars.png"));
    // The middle of each star, and the separator at the right edge of each control.
    const auto offMiddle = picture->pixel(2 * 29, 2 * 36);
    const auto onMiddle = picture->pixel(2 * 89, 2 * 36);
    EXPECT_EQ(offMiddle, gfx::Argb(0xFFFFFFFF));
    EXPECT_GT((onMiddle >> 16) & 0xFF, 0xE0u);
    EXPECT_LT(onMiddle & 0xFF, 0x60u);
    // The yellow star waiting below the white one shows nothing, not even its tip.
    for (int y = 2 * 46; y < 2 * 55; ++y) {
        for (int x = 2 * 10; x < 2 * 46; ++x) {
            const auto p = picture->pixel(x, y);
            ASSERT_LT(((p >> 16) & 0xFF) - (p & 0xFF), 4u) << x << "," << y;
        }
    }
    EXPECT_NE(picture->pixel(2 * 47, 2 * 30), picture->pixel(2 * 45, 2 * 30));
}

}  // namespace
