#include "app/Route/NVMAnnotationViewExtentions.h"

#include <algorithm>
#include <atomic>

#include "Common/Model/Coord.h"
#include "Common/Model/ZVFavourite.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/ZVAnnotationView.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMClusteredAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMCalloutAnnotationView.h"
#include "mapsdk/QMCalloutView.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr uint32_t kCalloutTextColour = 0x363533;
const ui::Rect kStarFrame{0, 0, 38, 50};
constexpr double kStarOffsetX = -3;
const ui::Rect kNavButtonBounds{0, 0, 38, 59};
constexpr double kSeparatorTop = 8.5;
constexpr double kSeparatorShorterBy = 17;
constexpr double kTopRightSide = 20;
constexpr double kTopRightRoom = 20 + 9;
constexpr double kTitleGapBeforeTopRight = 2;
constexpr double kSmallestTitlePoints = 12;
constexpr const char* kCancelledText = "取消收藏";
constexpr double kMergedReselectSeconds = 0.5;
// Where a finger still counts as on an accessory: more than its small picture.
constexpr double kTappableX = -15, kTappableY = -7.5, kTappableWidth = 63.5, kTappableHeight = 74;
constexpr double kCancelledToastSeconds = 1.5;

// Main thread only, like every view; atomic so that a stray reader elsewhere is harmless.
std::atomic<bool> shareable{false};

class Provider : public NVMCalloutContentProvider {
  public:
    std::shared_ptr<ui::View> contentViewForCalloutView(NVMAnnotationView& view,
                                                        QMCalloutView& callout) override {
        return NVMAnnotationViewExtentions::contentViewForCalloutView(view, callout);
    }
    void layoutContentView(NVMAnnotationView& view, QMCalloutView& callout, ui::View& content,
                           double maxWidth) override {
        NVMAnnotationViewExtentions::calloutViewLayoutContentView(view, callout, content, maxWidth);
    }
};

std::shared_ptr<ui::ImageView> shareIcon() {
    auto icon =
        std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("route_share.png"));
    icon->setHighlightedImage(UIImageCommonExtension::imageWithName("route_share_h.png"));
    icon->setBackgroundColor(ui::Color::clear());
    icon->setUserInteractionEnabled(true);
    icon->setTag(NVMAnnotationViewExtentions::kShareIconTag);
    return icon;
}

ui::ImageView* shownShareIcon(const NVMAnnotationView& view) {
    QMCalloutView* callout = view.calloutView();
    if (!callout || !callout->contentView()) return nullptr;
    return dynamic_cast<ui::ImageView*>(
        callout->contentView()->viewWithTag(NVMAnnotationViewExtentions::kShareIconTag));
}

// An engine-drawn bubble of the application lays its callout out by its own rules.
ZVAnnotationView* applicationBubble(const NVMAnnotationView& view) {
    return dynamic_cast<ZVAnnotationView*>(view.annotation().get());
}

}  // namespace

namespace NVMAnnotationViewExtentions {

void install() {
    NVMAnnotationView::setCalloutContentProvider(std::make_shared<Provider>());
}

void setShareable(bool on) {
    shareable = on;
}

bool isShareable() {
    return shareable;
}

std::shared_ptr<ZVCollectView> favouriteStar() {
    auto s = std::make_shared<ZVCollectView>(kStarFrame);
    s->setOffsetX(kStarOffsetX);
    return s;
}

std::shared_ptr<ui::Button> navigateButton() {
    auto b = std::make_shared<ui::Button>(kNavButtonBounds);
    auto normal = UIImageCommonExtension::imageWithName("nav_right_normal_view.png");
    // The content stands at the right edge, beside the separator.
    if (normal) b->contentEdgeInsets.left = kNavButtonBounds.width - normal->size().width;
    b->setImage(normal, ui::control::kNormal);
    b->setImage(UIImageCommonExtension::imageWithName("nav_right_highlight_view.png"),
                ui::control::kHighlighted);
    auto separator = UIImageCommonExtension::imageWithName("seperator_popwin.png");
    auto line = std::make_shared<ui::ImageView>(separator);
    line->setFrame({0, kSeparatorTop, separator ? separator->size().width : 1,
                    kNavButtonBounds.height - kSeparatorShorterBy});
    line->setUserInteractionEnabled(true);
    line->setBackgroundColor(ui::Color::clear());
    b->addSubview(line);
    b->setBackgroundColor(ui::Color::clear());
    b->setUserInteractionEnabled(true);
    return b;
}

void styleCalloutLabels(ui::Label& title, ui::Label& subtitle) {
    title.setTextColor(ui::Color::hex(kCalloutTextColour, 1));
    title.setFont(gfx::Font::system(16));
    title.setShadowColor(ui::Color::clear());
    subtitle.setTextColor(ui::Color::hex(kCalloutTextColour, 1));
    subtitle.setFont(gfx::Font::system(12));
    subtitle.setShadowColor(ui::Color::clear());
}

void setFavorable(NVMAnnotationView& view, bool on) {
    view.setLeftCalloutAccessoryView(on ? favouriteStar() : nullptr);
}

bool isFavorable(const NVMAnnotationView& view) {
    return view.leftCalloutAccessoryView() != nullptr;
}

void setNaviable(NVMAnnotationView& view, bool on) {
    view.setRightCalloutAccessoryView(on ? navigateButton() : nullptr);
}

bool isNaviable(const NVMAnnotationView& view) {
    return view.rightCalloutAccessoryView() != nullptr;
}

void setImageType(NVMAnnotationView& view, int type) {
    if (auto name = ZVPinImageName(type))
        view.setImage(UIImageCommonExtension::imageWithName(*name));
}

bool isHighlighted(const NVMAnnotationView& view) {
    const ui::ImageView* icon = shownShareIcon(view);
    return icon && icon->isHighlighted();
}

void setHighlighted(NVMAnnotationView& view, bool on) {
    if (ui::ImageView* icon = shownShareIcon(view)) icon->setHighlighted(on);
}

void enlargeAccessoryTapAreas(NVMAnnotationView& view) {
    QMCalloutView* callout = view.calloutView();
    if (!callout) return;
    const double width = callout->frame().width;
    callout->leftAccessoryViewTappableFrame = {kTappableX, kTappableY, kTappableWidth,
                                               kTappableHeight};
    callout->rightAccessoryViewTappableFrame = {width + kTappableX, kTappableY, kTappableWidth,
                                                kTappableHeight};
}

namespace {

template <typename Tapped, typename Select>
bool reselectLater(const std::shared_ptr<NVMMapViewInternal>& map,
                   const std::shared_ptr<Tapped>& tapped, Select select) {
    if (!map || !tapped ||
        !std::dynamic_pointer_cast<NVMClusteredAnnotation>(map->calloutShownAnnotation()))
        return false;
    map->dismissCallout();
    std::weak_ptr<NVMMapViewInternal> weakMap = map;
    std::weak_ptr<Tapped> weakTapped = tapped;
    dispatch::mainQueue().after(kMergedReselectSeconds, [weakMap, weakTapped, select] {
        auto m = weakMap.lock();
        auto t = weakTapped.lock();
        if (m && t) select(*m, t);
    });
    return true;
}

}  // namespace

bool reselectFromMergedCallout(const std::shared_ptr<NVMMapViewInternal>& map,
                               const std::shared_ptr<QMAnnotationView>& tapped) {
    return reselectLater(map, tapped,
                         [](NVMMapViewInternal& m, const auto& t) { m.selectAnnotationView(t); });
}

bool reselectFromMergedCallout(const std::shared_ptr<NVMMapViewInternal>& map,
                               const std::shared_ptr<NVMAnnotation>& tapped) {
    return reselectLater(map, tapped,
                         [](NVMMapViewInternal& m, const auto& t) { m.selectAnnotation(t, true); });
}

void cancelFavouriteAtCoordinate(const std::shared_ptr<NVMAnnotationView>& view, const Coord& point,
                                 std::function<void(bool)> done) {
    std::weak_ptr<NVMAnnotationView> weak = view;
    auto at = std::make_shared<Coord>(point);
    dispatch::globalQueue(dispatch::Priority::kBackground).async([weak, at, done] {
        auto& favourites = ZVFavouritesManager::sharedInstance();
        auto favourite = favourites.favouriteWithCoordinate(at.get());
        const bool cancelled = favourite && favourites.cancelFavourite(*favourite);
        dispatch::mainQueue().async([weak, cancelled, done] {
            if (cancelled) {
                auto shown = weak.lock();
                if (auto star = std::dynamic_pointer_cast<ZVCollectView>(
                        shown ? shown->leftCalloutAccessoryView() : nullptr))
                    star->changeToWhiteAnimate(true, {});
                ZVToastView::showToast(kCancelledText, kCancelledToastSeconds, {0, 0});
            }
            if (done) done(cancelled);
        });
    });
}

std::shared_ptr<ui::View> contentViewForCalloutView(NVMAnnotationView& view, QMCalloutView&) {
    auto content = view.defaultContentViewForCalloutView();
    styleCalloutLabels(*view.calloutTitleLabel(), *view.calloutSubtitleLabel());
    view.canMergeCallout = true;
    if (shareable && !applicationBubble(view)) content->addSubview(shareIcon());
    return content;
}

void calloutViewLayoutContentView(NVMAnnotationView& view, QMCalloutView& callout,
                                  ui::View& content, double maxWidth) {
    view.defaultLayoutContentView(content, maxWidth);
    if (ZVAnnotationView* bubble = applicationBubble(view)) {
        bubble->calloutViewLayoutContentView(callout, content, maxWidth);
        return;
    }
    std::shared_ptr<ui::View> icon;
    for (const auto& sub : content.subviews())
        if (sub->tag() == kShareIconTag) icon = sub;
    if (!shareable) {
        if (icon) icon->removeFromSuperview();
        return;
    }
    placeTopRightAccessory(content, icon ? icon : shareIcon(), *view.calloutTitleLabel(),
                           *view.calloutSubtitleLabel(), maxWidth);
}

void placeTopRightAccessory(ui::View& content, const std::shared_ptr<ui::View>& accessory,
                            ui::Label& title, ui::Label& subtitle, double maxWidth) {
    ui::Rect b = content.bounds();
    b.width = std::min(b.width + kTopRightRoom, maxWidth);
    content.setBounds(b);
    accessory->setFrame({b.width - kTopRightSide, title.frame().y, kTopRightSide, kTopRightSide});
    ui::Rect t = title.frame();
    t.width = accessory->frame().x - kTitleGapBeforeTopRight;
    title.setFrame(t);
    // A title the accessory leaves too little room for ("我的位置（精确到10米）") gets smaller,
    // down to the subtitle's size, before it is cut.
    while (title.font().pointSize() > kSmallestTitlePoints &&
           title.sizeThatFits({1e6, t.height}).width > t.width)
        title.setFont(title.font().withSize(title.font().pointSize() - 1));
    ui::Rect s = subtitle.frame();
    s.width = b.width;
    subtitle.setFrame(s);
    if (accessory->superview() != &content) content.addSubview(accessory);
}

std::shared_ptr<NVMAnnotationView> placeCalloutView(
    NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& annotation) {
    static const std::string reuseId = "mappoicallout";
    auto v = map.dequeueReusableAnnotationViewWithIdentifier(reuseId);
    if (v) {
        v->setAnnotation(annotation);
    } else {
        v = std::make_shared<QMCalloutAnnotationView>(annotation, reuseId);
        setFavorable(*v, true);
        setNaviable(*v, true);
    }
    const NVMMapPoint p = NVMMapPointForCoordinate(annotation->coordinate());
    const Coord at(p.x, p.y);
    if (auto* star = dynamic_cast<ZVCollectView*>(v->leftCalloutAccessoryView().get()))
        star->setFavored(ZVFavouritesManager::sharedInstance().isFavouriteWithCoordinate(&at),
                         false);
    return v;
}

}  // namespace NVMAnnotationViewExtentions

std::optional<std::string> ZVPinImageName(int type) {
    switch (type) {
        case kZVPinImageHome:
            return "marker_home.png";
        case kZVPinImageCompany:
            return "marker_company.png";
        case kZVPinImageFavourite:
            return "poi_favour.png";
        default:
            return std::nullopt;
    }
}

ZVPinImageType ZVPinImageTypeForFavourite(const ZVFavourite& favourite) {
    if (favourite.type != ZVFavourite::kHomeOrCompany) return kZVPinImageFavourite;
    return favourite::placeType(favourite) == 0 ? kZVPinImageHome : kZVPinImageCompany;
}
