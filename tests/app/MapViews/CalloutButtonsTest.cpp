// The callouts of every annotation view: star, navigate button, share icon and their layout;
// the application's bubble and its top-right picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Route/ZVCalloutAnnotationView.h"
#include "app/Shell/ZVCalloutApperance.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMSimpleAnnotation.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/app/Shell/ShellFixture.h"

namespace ext = NVMAnnotationViewExtentions;

namespace {

struct Shares : ZVAnnotationViewDelegate {
    int shared = 0;
    void annotationViewShare(ZVAnnotationView&, ui::View&) override { ++shared; }
};

class CalloutButtons : public shell_test::ShellTest {
  protected:
    CalloutButtons() { ext::install(); }
    ~CalloutButtons() override {
        ext::setShareable(false);
        NVMAnnotationView::setCalloutContentProvider(nullptr);
    }

    // The annotation view's callout, made and laid out as the map makes it.
    static QMCalloutView& openCallout(NVMAnnotationView& view) {
        view.prepareCalloutViewWithFrame({0, 0, 320, 480}, {160, 240});
        return *view.calloutView();
    }

    static std::shared_ptr<NVMAnnotationView> place(const std::string& title,
                                                    const std::string& subtitle) {
        return std::make_shared<NVMAnnotationView>(
            std::make_shared<NVMSimpleAnnotation>(NVMCoordinate{39.9, 116.4}, title, subtitle),
            "place");
    }

    static ui::View* shareIcon(QMCalloutView& callout) {
        return callout.contentView()->viewWithTag(ext::kShareIconTag);
    }
};

}  // namespace

TEST_F(CalloutButtons, StarAtTheLeftNavigateAtTheRightAndTheApplicationsTextStyle) {
    auto view = place("中关村", "海淀区");
    ext::setFavorable(*view, true);
    ext::setNaviable(*view, true);
    EXPECT_TRUE(ext::isFavorable(*view));
    EXPECT_TRUE(ext::isNaviable(*view));
    QMCalloutView& callout = openCallout(*view);
    auto star = std::dynamic_pointer_cast<ZVCollectView>(callout.leftAccessoryView());
    ASSERT_TRUE(star);
    EXPECT_EQ(star->frame().size(), (ui::Size{38, 50}));
    EXPECT_EQ(star->offsetX(), -3);
    auto nav = std::dynamic_pointer_cast<ui::Button>(callout.rightAccessoryView());
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->bounds().size(), (ui::Size{38, 59}));
    EXPECT_TRUE(view->canMergeCallout);
    EXPECT_EQ(view->calloutTitleLabel()->text(), "中关村");
    EXPECT_EQ(view->calloutTitleLabel()->font().pointSize(), 16);
    EXPECT_EQ(view->calloutSubtitleLabel()->font().pointSize(), 12);
    EXPECT_EQ(view->calloutTitleLabel()->textColor(), ui::Color::hex(0x363533, 1));
    EXPECT_FALSE(shareIcon(callout));

    ext::setFavorable(*view, false);
    ext::setNaviable(*view, false);
    EXPECT_FALSE(view->leftCalloutAccessoryView());
    EXPECT_FALSE(ext::isNaviable(*view));
}

TEST_F(CalloutButtons, TheShareIconReachesEveryCalloutBuiltWhileItIsOn) {
    auto before = place("之前", "");
    QMCalloutView& old = openCallout(*before);
    EXPECT_FALSE(shareIcon(old));

    ext::setShareable(true);
    EXPECT_TRUE(ext::isShareable());
    // Another screen's view, of a class of the SDK's own.
    auto view = place("一个很长很长很长很长很长很长很长很长很长很长很长很长的名字", "地址");
    QMCalloutView& callout = openCallout(*view);
    ui::View* icon = shareIcon(callout);
    ASSERT_TRUE(icon);
    const double width = callout.contentView()->bounds().width;
    EXPECT_EQ(icon->frame(), (ui::Rect{width - 20, 0, 20, 20}));
    EXPECT_EQ(view->calloutTitleLabel()->frame().width, width - 22);
    EXPECT_EQ(view->calloutSubtitleLabel()->frame().width, width);
    EXPECT_FALSE(ext::isHighlighted(*view));
    ext::setHighlighted(*view, true);
    EXPECT_TRUE(ext::isHighlighted(*view));

    // The long title was cut to the widest content the callout allows.
    auto shortView = place("短", "");
    QMCalloutView& small = openCallout(*shortView);
    EXPECT_LT(small.contentView()->bounds().width, width);
    EXPECT_GT(view->calloutTitleLabel()->sizeThatFits({1000, 100}).width, width);

    ext::setShareable(false);
    auto after = place("之后", "");
    EXPECT_FALSE(shareIcon(openCallout(*after)));
}

// A title a little too long for the room the share icon leaves, as the position's is, gets
// smaller and is read whole; one far too long still stops at the subtitle's size.
TEST_F(CalloutButtons, ATitleBesideTheShareIconShrinksBeforeItIsCut) {
    ext::setShareable(true);
    auto view = place("我的位置（精确到10米）", "江汉街永兴地下停车场附近");
    openCallout(*view);
    ui::Label& title = *view->calloutTitleLabel();
    EXPECT_GE(title.font().pointSize(), 12);
    EXPECT_LE(title.sizeThatFits({1000, 100}).width, title.frame().width);
    auto long_ = place("一个很长很长很长很长很长很长很长很长很长很长很长很长的名字", "");
    openCallout(*long_);
    EXPECT_EQ(long_->calloutTitleLabel()->font().pointSize(), 12);
}

TEST_F(CalloutButtons, PinPicturesByNumber) {
    const struct {
        int type;
        const char* image;
    } pins[] = {{2, "marker_home.png"},
                {3, "marker_company.png"},
                {4, "poi_favour.png"},
                {1, nullptr},
                {5, nullptr}};
    for (const auto& p : pins) {
        auto view = place("家", "");
        auto kept = std::make_shared<gfx::Image>(std::vector<uint8_t>(4), 1, 1, 1.0);
        view->setImage(kept);
        ext::setImageType(*view, p.type);
        if (p.image) {
            EXPECT_EQ(ZVPinImageName(p.type), p.image);
            EXPECT_NE(view->image(), kept) << p.type;
            EXPECT_TRUE(view->image()) << p.type;
        } else {
            EXPECT_EQ(view->image(), kept) << p.type;
        }
    }
}

TEST_F(CalloutButtons, TheApplicationsBubbleKeepsItsTopRightPictureWithinTheWidth) {
    // Texts 200 points wide, at most 220: the room is cut, not the picture. The picture is the
    // share button, drawn only while someone hears its tap.
    ZVAnnotationView bubble(NVMMapPoint{0, 0}, "");
    Shares shares;
    bubble.setDelegate(&shares);
    QMCalloutView callout;
    ui::View content(ui::Rect{0, 0, 200, 34});
    bubble.calloutTitleLabel()->setFrame({0, 0, 200, 20});
    bubble.calloutSubtitleLabel()->setFrame({0, 20, 120, 14});
    bubble.calloutViewLayoutContentView(callout, content, 220);
    EXPECT_EQ(content.bounds().width, 220);
    EXPECT_EQ(bubble.topAccessoryView()->frame(), (ui::Rect{200, 0, 20, 20}));
    EXPECT_EQ(bubble.topAccessoryView()->superview(), &content);
    EXPECT_EQ(bubble.calloutTitleLabel()->frame().width, 198);
    EXPECT_EQ(bubble.calloutSubtitleLabel()->frame().width, 220);
    bubble.share(*bubble.topAccessoryView());
    EXPECT_EQ(shares.shared, 1);
    // Without a listener the sign goes at the next layout.
    bubble.setDelegate(nullptr);
    bubble.share(*bubble.topAccessoryView());
    EXPECT_EQ(shares.shared, 1);
    bubble.calloutViewLayoutContentView(callout, content, 220);
    EXPECT_EQ(bubble.topAccessoryView()->superview(), nullptr);

    // Centred texts without the picture fill the content's width.
    ZVAnnotationView centred(NVMMapPoint{0, 0}, "");
    centred.setCanShare(false);
    centred.setTextAligmentCenter(true);
    ui::View narrow(ui::Rect{0, 0, 150, 34});
    centred.calloutTitleLabel()->setFrame({0, 0, 150, 20});
    centred.calloutSubtitleLabel()->setFrame({0, 20, 90, 14});
    centred.calloutViewLayoutContentView(callout, narrow, 220);
    EXPECT_EQ(narrow.bounds().width, 150);
    EXPECT_EQ(centred.calloutSubtitleLabel()->frame(), (ui::Rect{0, 20, 150, 14}));
    EXPECT_EQ(centred.calloutSubtitleLabel()->textAlignment(), gfx::TextAlign::kCenter);
    EXPECT_TRUE(narrow.subviews().empty());
}

TEST_F(CalloutButtons, OnTheMapABubbleShowsItsOwnPictureInsteadOfTheShareIcon) {
    launch();
    auto& map = *delegate->mapView();
    ext::setShareable(true);
    auto bubble = std::make_shared<ZVCalloutAnnotationView>(&map, NVMMapPoint{12958736, 4825923});
    Shares shares;
    bubble->setDelegate(&shares);
    EXPECT_TRUE(bubble->displayWithAnimation());
    EXPECT_EQ(bubble->annotationSelectedSelector, nullptr);
    bubble->setTitle(std::string("天安门"));
    bubble->setTopImage(UIImageCommonExtension::imageWithName("route_share.png"));
    map.addAnnotationView(bubble);
    map.selectAnnotationView(bubble);
    auto shown = map.viewForAnnotation(bubble);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->calloutView());
    ui::View& content = *shown->calloutView()->contentView();
    EXPECT_EQ(bubble->topAccessoryView()->superview(), &content);
    EXPECT_FALSE(content.viewWithTag(ext::kShareIconTag));
    EXPECT_EQ(bubble->topAccessoryView()->frame().maxX(), content.bounds().width);
    bubble->setDelegate(nullptr);
}

TEST_F(CalloutButtons, APictureOfAFavouritesCalloutWithItsButtons) {
    QMCalloutView::setApperanceClass([] { return std::make_shared<ZVCalloutApperance>(); });
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 200});
    window->setBackgroundColor(ui::Color::hex(0xdfe6d8));
    window->makeKeyAndVisible();
    auto pin = place("国家图书馆", "海淀区中关村南大街33号");
    ext::setImageType(*pin, kZVPinImageFavourite);
    ext::setFavorable(*pin, true);
    ext::setNaviable(*pin, true);
    ASSERT_TRUE(pin->image());
    pin->setCenter({160, 160});
    window->addSubview(pin);
    auto home = place("家", "");
    ext::setImageType(*home, kZVPinImageHome);
    home->setCenter({40, 170});
    window->addSubview(home);
    openCallout(*pin);
    pin->displayCalloutWithAnimtation(nullptr);
    window->layoutIfNeeded();
    QMCalloutView& callout = *pin->calloutView();
    EXPECT_GT(callout.frame().width, 38 + 38 + 60);
    // The star stands left of the texts, the navigate button right of them.
    EXPECT_LT(callout.leftAccessoryView()->frame().maxX(), callout.contentView()->frame().x + 1);
    EXPECT_GT(callout.rightAccessoryView()->frame().x + 1, callout.contentView()->frame().maxX());

    const char* env = std::getenv("ZUVO_TEST_OUTPUT");
    const std::string dir = env ? env : "test-output";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(window->writeSnapshot(dir + "/mapviews-favourite-callout.png", 2));
    QMCalloutView::setApperanceClass({});
}
