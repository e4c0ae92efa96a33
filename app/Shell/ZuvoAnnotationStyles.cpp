#include "app/Shell/ZuvoAnnotationStyles.h"

#include "Common/Model/ZVFavourite.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Search/ZVPoi.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/QMAnnotationView.h"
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

void styleLabels(ui::Label& title, ui::Label& subtitle) {
    title.setTextColor(ui::Color::hex(kCalloutTextColour, 1));
    title.setFont(gfx::Font::system(16));
    title.setShadowColor(ui::Color::clear());
    subtitle.setTextColor(ui::Color::hex(kCalloutTextColour, 1));
    subtitle.setFont(gfx::Font::system(12));
    subtitle.setShadowColor(ui::Color::clear());
}

std::shared_ptr<ZVCollectView> star() {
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
    b->addSubview(line);
    b->setBackgroundColor(ui::Color::clear());
    b->setUserInteractionEnabled(true);
    return b;
}

}  // namespace

void ZuvoSetupLabelStyle(QMAnnotationView& view) {
    styleLabels(*view.calloutTitleLabel(), *view.calloutSubtitleLabel());
}

void ZuvoNormalTitleStyle(QMAnnotationView& view) {
    ZuvoSetupLabelStyle(view);
}

void ZuvoNormalStyleWithoutButtons(QMAnnotationView& view) {
    ZuvoSetupLabelStyle(view);
    view.canMergeCallout = true;
}

void ZuvoNormalStyle(QMAnnotationView& view) {
    ZuvoNormalStyleForData(view, nullptr);
}

void ZuvoNormalStyleForData(QMAnnotationView& view, const std::shared_ptr<ZVPoi>& place) {
    ZuvoSetupLabelStyle(view);
    view.canMergeCallout = true;
    addCollectionAndNavButtons(view);
    if (!place) return;
    view.setTitle(place->name());
    view.setSubtitle(place->address());
    if (const auto& c = place->coordinate()) view.setMapPoint({c->x(), c->y()});
    view.data = place;
}

void addCollectionAndNavButtons(QMAnnotationView& view) {
    view.setLeftCalloutAccessoryView(star());
    view.setRightCalloutAccessoryView(navigateButton());
}

void setStyleWithImageName(QMAnnotationView& view, const std::string& imageName) {
    auto image = UIImageCommonExtension::imageWithName(imageName);
    const double height = image ? image->size().height : 0;
    view.setImage(std::move(image));
    view.setCenterOffset({0, -height / 2});
}

std::string ZuvoFavoritePinImageName(const ZVFavourite& favourite) {
    if (favourite.type == ZVFavourite::kHomeOrCompany)
        return favourite.placeType == 0 ? "marker_home.png" : "marker_company.png";
    return "poi_favour.png";
}

void ZuvoFavoriteStyle(QMAnnotationView& view, const ZVFavourite& favourite) {
    ZuvoSetupLabelStyle(view);
    view.canMergeCallout = false;
    view.data = favourite;
    addCollectionAndNavButtons(view);
    if (auto s = std::dynamic_pointer_cast<ZVCollectView>(view.leftCalloutAccessoryView()))
        s->changeToYellowAnimate(false, {});
    setStyleWithImageName(view, ZuvoFavoritePinImageName(favourite));
    view.setTitle(favourite.caption);
    view.setSubtitle(favourite.address);
}

void ZuvoUserLocationStyle(NVMAnnotationView& view) {
    styleLabels(*view.calloutTitleLabel(), *view.calloutSubtitleLabel());
    view.canMergeCallout = true;
    view.setLeftCalloutAccessoryView(star());
}
