#include "mapsdk/QMAnnotationView.h"

#include <gtest/gtest.h>

#include "platform/gfx/Image.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<gfx::Image> blank(int w, int h) {
    return gfx::Image::fromPixels(std::vector<uint8_t>(size_t(w) * h * 4, 0xFF), w, h, 1);
}

class Taps : public QMAnnotationViewDelegate {
  public:
    int selected = 0, shown = 0;
    void didSelectAnnotationView(QMAnnotationView&) override { ++selected; }
    void didDisplayAnnotationCallout(QMAnnotationView&) override { ++shown; }
};

TEST(QMAnnotationViewTest, StartsEnabledWithDefaultMessages) {
    QMAnnotationView a(ui::Rect{5, 5, 50, 50});
    EXPECT_TRUE(a.enabled);
    EXPECT_TRUE(a.canShowCallout);
    EXPECT_FALSE(a.canMergeCallout);
    EXPECT_EQ(a.imageAlpha(), 1.0);
    EXPECT_EQ(a.tag, 0);
    EXPECT_EQ(a.NQEOverPoint::mapPoint(), (NQEMapPoint{0, 0}));

    Taps taps;
    a.setDelegate(&taps);
    a.send(a.annotationSelectedSelector);
    a.didDisplayCalloutWithAnimation(false);
    a.annotationSelectedSelector = nullptr;
    a.send(a.annotationSelectedSelector);
    EXPECT_EQ(taps.selected, 1);
    EXPECT_EQ(taps.shown, 1);
}

TEST(QMAnnotationViewTest, AnchorFollowsSizeAndCentreOffset) {
    QMAnnotationView a(NQEMapPoint{100, 200}, "marker");
    a.setCenterOffset({4, -6});
    EXPECT_EQ(a.anchor(), (ui::Point{-4, 6}));
    a.setImage(blank(20, 30));
    EXPECT_EQ(a.size(), (ui::Size{20, 30}));
    EXPECT_EQ(a.anchor(), (ui::Point{6, 21}));
    EXPECT_EQ(a.NQEOverPoint::anchor(), a.anchor());  // what the engine reads
    a.setCenterOffset({});
    EXPECT_EQ(a.anchor(), (ui::Point{10, 15}));

    QMAnnotationView sized(NQEMapPoint{}, "");
    sized.setSize({10, 10});
    sized.setImage(blank(20, 30));
    EXPECT_EQ(sized.size(), (ui::Size{10, 10}));
}

TEST(QMAnnotationViewTest, CalloutLabelsAreMadeOnceAndReplaceable) {
    QMAnnotationView a(NQEMapPoint{}, "");
    const auto first = a.calloutTitleLabel();
    EXPECT_EQ(a.calloutTitleLabel(), first);
    EXPECT_TRUE(first->font().isBold());
    EXPECT_EQ(first->font().pointSize(), 16);
    EXPECT_EQ(a.calloutSubtitleLabel()->font().pointSize(), 12);
    auto other = std::make_shared<ui::Label>();
    a.setCalloutTitleLabel(other);
    EXPECT_EQ(a.calloutTitleLabel(), other);

    // Its coordinate goes through the map point.
    a.setCoordinate({39.9, 116.4});
    const NVMMapPoint p = NVMMapPointForCoordinate({39.9, 116.4});
    EXPECT_EQ(a.NQEOverPoint::mapPoint(), (NQEMapPoint{p.x, p.y}));
    EXPECT_NEAR(a.coordinate().latitude, 39.9, 1e-6);
}

}  // namespace
