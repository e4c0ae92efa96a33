#include "mapsdk/QMCalloutView.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "tests/mapsdk/SdkFixture.h"

namespace {

using ImagePtr = std::shared_ptr<gfx::Image>;

ImagePtr solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = b, bgra[i + 1] = g, bgra[i + 2] = r, bgra[i + 3] = 255;
    }
    return gfx::Image::fromPixels(std::move(bgra), w, h, 1);
}

// Pieces of known sizes, each a colour of its own, and the default metrics: the corners are 10
// wide, the arrow 20 × 16, so the arrow keeps 20 points from either end.
class PieceApperance : public QMCalloutApperance {
  public:
    ImagePtr content = solid(30, 40, 255, 0, 0), left = solid(10, 10, 0, 255, 255),
             right = solid(10, 10, 255, 0, 255), bottom = solid(1, 10, 0, 255, 0),
             arrow = solid(20, 16, 0, 0, 255), lit = solid(30, 40, 255, 255, 0);
    ImagePtr contentImage() override { return content; }
    ImagePtr bottomLeftImage() override { return left; }
    ImagePtr bottomRightImage() override { return right; }
    ImagePtr bottomImage() override { return bottom; }
    ImagePtr arrowImage() override { return arrow; }
    ImagePtr contentHighlightedImage() override { return lit; }
    ImagePtr bottomLeftHighlightedImage() override { return lit; }
    ImagePtr bottomRightHighlightedImage() override { return lit; }
    ImagePtr bottomHighlightedImage() override { return lit; }
    ImagePtr arrowHighlightedImage() override { return lit; }
    double maxWidth() override { return 250; }
    double accessoryPadding() override { return 5; }
    double contentPadding() override { return 10; }
    double arrowImageContentHeight() override { return 6; }
};

class Recorder : public QMCalloutViewDelegate {
  public:
    std::shared_ptr<ui::View> content;
    ui::Size contentSize{100, 30};
    std::vector<double> offered;
    std::vector<std::string> taps;
    std::shared_ptr<ui::View> contentViewForCalloutView(QMCalloutView&) override { return content; }
    void calloutViewLayoutContentView(QMCalloutView&, ui::View& v, double maxWidth) override {
        offered.push_back(maxWidth);
        v.setBounds({0, 0, contentSize.width, contentSize.height});
    }
    void calloutViewLeftAccessoryViewTapped(QMCalloutView&, ui::View&) override {
        taps.push_back("left");
    }
    void calloutViewRightAccessoryViewTapped(QMCalloutView&, ui::View&) override {
        taps.push_back("right");
    }
};

class CalloutTest : public sdk_test::SdkTest {
  protected:
    CalloutTest() {
        delegate.content = std::make_shared<ui::View>(ui::Rect{});
        callout->setDelegate(&delegate);
    }
    std::shared_ptr<PieceApperance> pieces = std::make_shared<PieceApperance>();
    std::shared_ptr<QMCalloutView> callout = std::make_shared<QMCalloutView>(ui::Rect{}, pieces);
    Recorder delegate;
};

TEST_F(CalloutTest, SizesToContentWithinMinimumAndMaximum) {
    EXPECT_EQ(callout->minSize(), (ui::Size{50, 56}));
    struct Case {
        ui::Size content;
        ui::Size bounds;
    } cases[] = {
        {{100, 30}, {120, 56}},  // 30 + 3 + 16 is below the body image's height
        {{100, 60}, {120, 79}},
        {{10, 10}, {50, 56}},
        {{400, 30}, {250, 56}},  // never wider than the widest bubble
    };
    for (const Case& c : cases) {
        delegate.contentSize = c.content;
        callout->sizeToFit();
        EXPECT_EQ(callout->bounds().size(), c.bounds) << c.content.width << "x" << c.content.height;
    }
    EXPECT_EQ(callout->contentView(), delegate.content);

    auto accessory = std::make_shared<ui::View>(ui::Rect{0, 0, 30, 30});
    callout->setRightAccessoryView(accessory);
    delegate.contentSize = {100, 30};
    callout->sizeToFit();
    EXPECT_EQ(callout->bounds().width, 155);
    EXPECT_EQ(delegate.offered.front(), 230);
    EXPECT_EQ(delegate.offered.back(), 195);
}

TEST_F(CalloutTest, ArrowKeepsBubbleInsideRectOrClearOfCorners) {
    delegate.contentSize = {180, 30};  // a 200-point bubble
    struct Case {
        ui::Rect rect;
        double pointX;
        double arrowX;
    } cases[] = {
        {{0, 0, 320, 480}, 160, 100},    // centred over the point
        {{0, 0, 320, 480}, 40, 40},      // left edges line up
        {{0, 0, 320, 480}, 300, 180},    // right edges line up
        {{0, 0, 320, 480}, 5, 20},       // the corner stops it; the bubble juts out left
        {{0, 0, 320, 480}, 319.5, 180},  // and on the right
        {{20, 0, 300, 480}, 60, 40},     // distances count from the rectangle's left edge
        {{0, 0, 150, 480}, 100, 100},    // wider than the rectangle: the left rule wins
        {{0, 0, 320, 480}, 100.7, 100},  // centred when the point leaves room on both sides
        {{0, 0, 320, 480}, 30.6, 30},    // rounded down
    };
    for (const Case& c : cases) {
        callout->sizeToFitRect(c.rect, {c.pointX, 999});
        EXPECT_EQ(callout->basePoint(), (ui::Point{c.arrowX, 56})) << c.pointX;
        EXPECT_DOUBLE_EQ(callout->layer().anchorPoint().x, c.arrowX / 200);
        EXPECT_EQ(callout->layer().anchorPoint().y, 1.0);
    }
    // The anchor makes the callout's centre its arrow tip.
    callout->setCenter({40, 300});  // the arrow is at 30
    EXPECT_EQ(callout->frame(), (ui::Rect{10, 244, 200, 56}));
}

TEST_F(CalloutTest, ContentChangeKeepsArrowSide) {
    struct Case {
        double pointX;
        double before, after;
    } cases[] = {{160, 100, 120}, {300, 180, 220}, {40, 40, 40}};
    for (const Case& c : cases) {
        delegate.contentSize = {180, 30};
        callout->sizeToFitRect({0, 0, 320, 480}, {c.pointX, 0});
        ASSERT_EQ(callout->basePoint().x, c.before);
        delegate.contentSize = {220, 30};
        callout->sizeToFitAndKeepAnchorPoint();
        EXPECT_EQ(callout->basePoint(), (ui::Point{c.after, 56})) << c.pointX;
    }
}

TEST_F(CalloutTest, LayoutPlacesAccessoriesAndRoutesTheirTapsToTheDelegateOnly) {
    auto left = std::make_shared<ui::Button>(ui::Rect{0, 0, 20, 20});
    auto right = std::make_shared<ui::Button>(ui::Rect{0, 0, 30, 24});
    int earlier = 0;
    right->addTarget(
        ui::control::kTouchUpInside, [&](ui::Control&) { ++earlier; }, &earlier);
    callout->setLeftAccessoryView(left);
    callout->setRightAccessoryView(right);
    callout->layoutSubviews();

    // 20 + 5 + 100 + 5 + 30 + 2 × 10 wide; the body is 56 − 16 + 6 = 46 high.
    EXPECT_EQ(callout->bounds().size(), (ui::Size{180, 56}));
    EXPECT_EQ(left->frame(), (ui::Rect{10, 13, 20, 20}));
    EXPECT_EQ(delegate.content->frame(), (ui::Rect{35, 8, 100, 30}));
    EXPECT_EQ(right->frame(), (ui::Rect{140, 11, 30, 24}));
    EXPECT_EQ(left->superview(), callout.get());
    EXPECT_EQ(right->superview(), callout.get());

    right->sendActions(ui::control::kTouchUpInside);
    left->sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(earlier, 0);
    EXPECT_EQ(delegate.taps, (std::vector<std::string>{"right", "left"}));

    // A replaced accessory leaves the callout and no longer reaches it.
    callout->setRightAccessoryView(nullptr);
    EXPECT_EQ(right->superview(), nullptr);
    right->sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(delegate.taps.size(), 2u);
}

TEST_F(CalloutTest, DrawsBubbleFromItsPiecesAroundTheArrow) {
    delegate.contentSize = {180, 30};
    callout->sizeToFitRect({0, 0, 320, 480}, {40, 0});  // 200 × 56, arrow at 40
    auto at = [&](int x, int y) {
        const auto shot = callout->snapshot(1);
        return shot->pixel(x, y) & 0xFFFFFF;
    };
    EXPECT_EQ(at(100, 20), 0xFF0000u);  // body
    EXPECT_EQ(at(2, 42), 0x00FFFFu);    // bottom-left corner
    EXPECT_EQ(at(20, 42), 0x00FF00u);   // edge left of the arrow
    EXPECT_EQ(at(40, 52), 0x0000FFu);   // arrow, under the tip
    EXPECT_EQ(at(120, 42), 0x00FF00u);  // edge right of the arrow
    EXPECT_EQ(at(197, 42), 0xFF00FFu);  // bottom-right corner

    callout->setHighlighted(true);
    EXPECT_EQ(at(100, 20), 0xFFFF00u);
    callout->disableHighlightDrawing = true;
    EXPECT_EQ(at(100, 20), 0xFF0000u);
}

TEST_F(CalloutTest, ApperanceClassChoosesWhatNewCalloutsLookLike) {
    QMCalloutView::setApperanceClass([this] { return pieces; });
    EXPECT_EQ(QMCalloutView().apperance(), pieces);
    QMCalloutView::setApperanceClass({});
    QMCalloutView plain;
    ASSERT_NE(dynamic_cast<QMCalloutDefaultApperance*>(plain.apperance().get()), nullptr);
    // The default pieces come from the SDK's resource bundle.
    EXPECT_EQ(plain.maxWidth(), 250);
    EXPECT_EQ(plain.minSize(), (ui::Size{50, 56}));
    auto bubble = plain.apperance()->contentImage();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->leftCapWidth(), 10);
    EXPECT_EQ(bubble->topCapHeight(), 25);
    EXPECT_NE(plain.apperance()->arrowHighlightedImage(), nullptr);
}

class FakeMap : public QMCalloutMapHost {
  public:
    bool animating = false;
    std::vector<ui::Point> recentred;
    bool isAnimating() const override { return animating; }
    void recentreOnContainerPoint(ui::Point p, double seconds) override {
        EXPECT_EQ(seconds, 0.2);
        recentred.push_back(p);
    }
};

TEST_F(CalloutTest, FittingMovesTheMapUntilTheBubbleIsFiveInside) {
    auto container = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    auto holder = std::make_shared<ui::View>(ui::Rect{50, 100, 10, 10});
    container->addSubview(holder);
    holder->addSubview(callout);
    delegate.contentSize = {180, 30};
    FakeMap map;
    struct Case {
        ns::EdgeInsets padding;
        ui::Point anchor;
        ui::Point moved;
    } cases[] = {
        {{}, {160, 200}, {0, 0}},
        {{}, {23, 200}, {-7, 0}},              // left edge 3 inside the container: 3 − 5 − 5
        {{}, {297, 200}, {7, 0}},              // right edge 3 inside: 317 + 5 − 315
        {{}, {160, 40}, {0, -26}},             // top at −16
        {{0, 0, 60, 0}, {160, 420}, {0, 10}},  // bottom padding counts
        {{0, 30, 0, 0}, {160, 200}, {0, 0}},
        {{0, 30, 0, 0}, {40, 200}, {-20, 0}},  // 20 − 35 − 5
    };
    for (const Case& c : cases) {
        map.recentred.clear();
        callout->setCenter(container->convertPointTo(c.anchor, holder.get()));
        const ui::Point moved =
            QMFitCalloutInContainer(*callout, *container, c.padding, c.anchor, map, true);
        EXPECT_EQ(moved, c.moved) << c.anchor.x << "," << c.anchor.y;
        EXPECT_EQ(callout->convertPointTo({callout->basePoint().x, 56}, container.get()), c.anchor);
        if (c.moved == ui::Point{})
            EXPECT_TRUE(map.recentred.empty());
        else
            EXPECT_EQ(map.recentred, (std::vector<ui::Point>{{160 + c.moved.x, 240 + c.moved.y}}));
    }

    // While the map moves the arrow is chosen for the middle, and the map is left alone.
    map.animating = true;
    map.recentred.clear();
    EXPECT_EQ(QMFitCalloutInContainer(*callout, *container, {}, {23, 200}, map, true),
              (ui::Point{}));
    EXPECT_EQ(callout->basePoint().x, 100);
    EXPECT_TRUE(map.recentred.empty());
}

}  // namespace
