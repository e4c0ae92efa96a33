#include "Common/UI/UIKitExtensions.h"

#include <gtest/gtest.h>

#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

namespace {

class Extensions : public ::testing::Test {
  protected:
    Extensions() {
        ns::ManualClock::install();
        ns::RunLoop::main().reset();
    }
    ~Extensions() override { ns::RunLoop::main().reset(); }
    static void screen(double height, double scale) {
        ns::Device d;
        d.screen = {320, height};
        d.scale = scale;
        ns::test::setDevice(d);
    }
    platform::test::Sandbox sandbox_;
};

TEST_F(Extensions, BundleFilesAreTriedForTheScreen) {
    using UIImageCommonExtension::candidateFiles;
    screen(568, 2);
    EXPECT_EQ(
        candidateFiles("navi_back"),
        (std::vector<std::string>{"navi_back-568h@2x.png", "navi_back@2x.png", "navi_back.png"}));
    screen(480, 2);
    EXPECT_EQ(candidateFiles("bg.jpg"), (std::vector<std::string>{"bg@2x.jpg", "bg.jpg"}));
    screen(480, 1);
    EXPECT_EQ(candidateFiles("navi_back.png"),
              (std::vector<std::string>{"navi_back.png", "navi_back@2x.png"}));
    auto image = UIImageCommonExtension::imageWithName("navi_back");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 1);
    EXPECT_FALSE(UIImageCommonExtension::imageWithName("no_such_picture"));
    EXPECT_FALSE(UIImageCommonExtension::imageWithName(""));
    screen(480, 2);
    EXPECT_EQ(UIImageCommonExtension::imageWithName("navi_back")->scale(), 2);
}

TEST_F(Extensions, StretchableImagesKeepAllButTheMiddle) {
    struct Case {
        int w, h;
        double horizontal, vertical;
    };
    for (const Case& c : {Case{21, 30, 10, 14}, Case{1, 1, 0, 0}, Case{27, 35, 13, 17}}) {
        auto image = gfx::Image::fromPixels(std::vector<uint8_t>(c.w * c.h * 4, 255), c.w, c.h, 1);
        auto s = UIImageCommonExtension::stretchableImage(*image);
        EXPECT_EQ(s->capInsets(),
                  (ns::EdgeInsets{c.vertical, c.horizontal, c.vertical, c.horizontal}))
            << c.w << "x" << c.h;
    }
}

TEST_F(Extensions, ColoursAndTextImages) {
    const ui::Color c = UIColorExtenstion::colorWithHexValue(0x363533, 0.5);
    EXPECT_EQ(c, (ui::Color{54 / 255.0, 53 / 255.0, 51 / 255.0, 0.5}));
    EXPECT_EQ(UIColorExtenstion::greenColorFromRGBColor(0x363533), 53 / 255.0);
    screen(480, 2);
    auto text = UIImageCommonExtension::imageWithText("路况", gfx::Font::system(14),
                                                      ui::Color::hex(0xFF0000));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->scale(), 2);
    int red = 0;
    for (int y = 0; y < text->pixelHeight(); ++y) {
        for (int x = 0; x < text->pixelWidth(); ++x) red += gfx::alphaOf(text->pixel(x, y)) > 128;
    }
    EXPECT_GT(red, 20);
}

TEST_F(Extensions, IconButtonsPutTheirIconAboveTheCaption) {
    screen(480, 1);
    auto icon = std::make_shared<ui::View>(ui::Rect{0, 0, 24, 24});
    auto button = UIButtonExtension::buttonWithItemView(icon, "图层");
    EXPECT_EQ(button->frame().height, 40);
    EXPECT_EQ(UIButtonExtension::itemView(*button), icon.get());
    const double th = 40 - button->titleEdgeInsets.top;
    EXPECT_EQ(icon->center(), (ui::Point{button->frame().width / 2, (40 - th) / 2}));
    EXPECT_EQ(button->titleColor(ui::control::kHighlighted), ui::Color::hex(0x106DD9));

    auto replacement = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
    UIButtonExtension::setItemView(*button, replacement);
    EXPECT_EQ(UIButtonExtension::itemView(*button), replacement.get());
    EXPECT_EQ(replacement->center(), icon->center());
    EXPECT_EQ(icon->superview(), nullptr);
    auto plain = ui::Button::make();
    UIButtonExtension::setItemView(*plain, replacement);  // no icon view: nothing changes
    EXPECT_EQ(UIButtonExtension::itemView(*plain), nullptr);
    EXPECT_EQ(replacement->superview(), button.get());
    UIButtonExtension::setItemEnabled(*button, false);
    EXPECT_EQ(button->titleColor(ui::control::kNormal), ui::Color::hex(0x757575));

    int taps = 0;
    auto item = UIBarButtonItemCommon::itemWithImage(nullptr, nullptr, "路况", [&] { ++taps; });
    auto& itemButton = dynamic_cast<ui::Button&>(*item->customView);
    EXPECT_EQ(itemButton.bounds().width, 52);
    EXPECT_EQ(itemButton.tag(), 100);
    itemButton.sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(taps, 1);
}

TEST_F(Extensions, BarBackgroundsUseTheBarsPictureOrAViewKeptBehind) {
    using CustomizedBarBackground::setBackgroundImage;
    auto picture = gfx::Image::fromPixels(std::vector<uint8_t>(4 * 4 * 4, 200), 4, 4, 1);
    auto other = gfx::Image::fromPixels(std::vector<uint8_t>(4 * 4 * 4, 100), 4, 4, 1);
    ns::Device device;
    device.systemVersion = "6.1";
    ns::test::setDevice(device);
    auto navBar = std::make_shared<ui::NavigationBar>();
    auto toolbar = std::make_shared<ui::Toolbar>();
    setBackgroundImage(*navBar, picture);
    setBackgroundImage(*toolbar, picture);
    EXPECT_EQ(navBar->backgroundImage(), picture);
    EXPECT_EQ(toolbar->backgroundImage(), picture);
    EXPECT_TRUE(navBar->subviews().empty());

    // Systems before 5: an image view behind everything, added once, that stays behind what
    // is slipped under it later.
    device.systemVersion = "4.3";
    ns::test::setDevice(device);
    navBar = std::make_shared<ui::NavigationBar>();
    toolbar = std::make_shared<ui::Toolbar>();
    struct Case {
        ui::View& bar;
        std::function<void(std::shared_ptr<gfx::Image>)> set;
        int tag;
    };
    for (const Case& c : {Case{*navBar, [&](auto i) { setBackgroundImage(*navBar, i); },
                               CustomizedBarBackground::kNavigationBarBackgroundTag},
                          Case{*toolbar, [&](auto i) { setBackgroundImage(*toolbar, i); },
                               CustomizedBarBackground::kToolbarBackgroundTag}}) {
        c.bar.addSubview(std::make_shared<ui::View>());
        c.set(picture);
        c.set(other);
        ASSERT_EQ(c.bar.subviews().size(), 2u) << c.tag;
        auto* back = dynamic_cast<ui::ImageView*>(c.bar.subviews().front().get());
        ASSERT_TRUE(back) << c.tag;
        EXPECT_EQ(back->tag(), c.tag);
        EXPECT_EQ(back->image(), other);
        EXPECT_EQ(back->frame(), c.bar.bounds());
        EXPECT_EQ(back->autoresizingMask(), ui::autoresizing::kFlexibleWidth);
        auto later = std::make_shared<ui::View>();
        c.bar.insertSubview(later, 0);
        EXPECT_EQ(c.bar.subviews().front().get(), back) << c.tag;
        EXPECT_EQ(c.bar.subviews()[1], later) << c.tag;
        c.bar.sendSubviewToBack(later.get());
        EXPECT_EQ(c.bar.subviews().front().get(), back) << c.tag;
    }
}

TEST_F(Extensions, AnchorMovesWithoutMovingTheView) {
    ui::View view(ui::Rect{10, 20, 100, 40});
    view.setTransform(ui::AffineTransform::scale(2, 2));
    const ui::Rect before = view.frame();
    UIViewExtension::setAnchorPointAndKeepFrame(view, {0, 1});
    EXPECT_EQ(view.frame(), before);
    EXPECT_EQ(view.layer().anchorPoint(), (ui::Point{0, 1}));

    std::vector<int> levels;
    auto child = std::make_shared<ui::View>();
    child->addSubview(std::make_shared<ui::View>());
    view.addSubview(child);
    UIViewExtension::logViewHierachyTree(view,
                                         [&](ui::View&, int level) { levels.push_back(level); });
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2}));
}

TEST_F(Extensions, FlipItemTurnsOverOnceAtATime) {
    screen(480, 1);
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    int actions = 0;
    QMFlipBarButtonItem item("地图", "列表", [&](QMFlipBarButtonItem&) { ++actions; });
    window->addSubview(item.item()->customView);
    EXPECT_EQ(item.button().currentTitle(), "地图");
    item.flip();
    item.flip();  // ignored while turning
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(item.button().currentTitle(), "列表");
    ns::RunLoop::main().runFor(0.8);
    EXPECT_FALSE(item.front());
    item.setFront(false, false);  // already showing: no action
    EXPECT_EQ(actions, 1);
    item.setFront(true, false);
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(item.button().currentTitle(), "地图");
}

TEST_F(Extensions, SeparatorStylesPickTheirColours) {
    QMSeperatorView plain(ui::Rect{0, 0, 320, 10});
    EXPECT_EQ(plain.contentColor(), 0xF2F2F2u);
    plain.setStyle(QMSeperatorView::kGrey | QMSeperatorView::kTopGradient);
    EXPECT_EQ(plain.contentColor(), 0xE3E4E6u);
    EXPECT_TRUE(plain.hasTopGradient());
    EXPECT_FALSE(plain.hasBottomGradient());
    auto shot = plain.snapshot(1);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixel(160, 5) & 0xFFFFFF, 0xE3E4E6u);
}

}  // namespace
