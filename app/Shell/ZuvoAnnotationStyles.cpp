#include "app/Shell/ZuvoAnnotationStyles.h"

#include "Common/Model/QMMarkedPlace.h"
#include "Common/Model/ZVFavourite.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/QMPositionCalloutAnnotationView.h"
#include "app/Search/ZVPoi.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMAnnotationView.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Label.h"

namespace {

using NVMAnnotationViewExtentions::favouriteStar;
using NVMAnnotationViewExtentions::navigateButton;
using NVMAnnotationViewExtentions::styleCalloutLabels;

}  // namespace

void ZuvoSetupLabelStyle(QMAnnotationView& view) {
    styleCalloutLabels(*view.calloutTitleLabel(), *view.calloutSubtitleLabel());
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
    view.setLeftCalloutAccessoryView(favouriteStar());
    view.setRightCalloutAccessoryView(navigateButton());
}

void setStyleWithImageName(QMAnnotationView& view, const std::string& imageName) {
    auto image = UIImageCommonExtension::imageWithName(imageName);
    const double height = image ? image->size().height : 0;
    view.setImage(std::move(image));
    view.setCenterOffset({0, -height / 2});
}

std::string ZuvoFavoritePinImageName(const ZVFavourite& favourite) {
    return *ZVPinImageName(ZVPinImageTypeForFavourite(favourite));
}

void ZuvoFavoriteStyle(QMAnnotationView& view, const ZVFavourite& favourite) {
    ZuvoSetupLabelStyle(view);
    view.canMergeCallout = false;
    view.data = favourite;
    // A map shows many favourite pins and opens few callouts: the buttons wait for theirs.
    view.setLeftCalloutAccessoryMaker([] {
        auto star = favouriteStar();
        star->changeToYellowAnimate(false, {});
        return std::static_pointer_cast<ui::View>(star);
    });
    view.setRightCalloutAccessoryMaker([] { return std::shared_ptr<ui::View>(navigateButton()); });
    setStyleWithImageName(view, ZuvoFavoritePinImageName(favourite));
    view.setTitle(favourite.caption);
    view.setSubtitle(favourite.address);
}

void ZuvoUserLocationStyle(NVMAnnotationView& view) {
    styleCalloutLabels(*view.calloutTitleLabel(), *view.calloutSubtitleLabel());
    view.canMergeCallout = true;
    view.setLeftCalloutAccessoryView(favouriteStar());
}

std::shared_ptr<QMPositionCalloutAnnotationView> ZuvoMakeLongPressPin(
    NVMMapViewInternal& map, const std::shared_ptr<QMPositionCalloutAnnotationView>& earlier,
    NVMMapPoint point, QMAnnotationViewDelegate* delegate,
    std::weak_ptr<QMPositionCalloutAnnotationViewDelegate> retriveDelegate) {
    if (earlier) {
        earlier->setDelegate(nullptr);
        earlier->setRetriveDelegate({});
        map.removeAnnotationView(earlier);
    }
    auto pin = std::make_shared<QMPositionCalloutAnnotationView>(&map, point);
    pin->setTopImage(gfx::Image::named("route_share.png"));
    pin->setTopImageHighlighted(gfx::Image::named("route_share_h.png"));
    ZuvoNormalStyle(*pin);
    pin->setDelegate(delegate);
    pin->setRetriveDelegate(std::move(retriveDelegate));
    auto marked = std::make_shared<QMMarkedPlace>();
    marked->setCaption(std::string(QMPositionCalloutAnnotationView::kFailedTitle));
    marked->currentLocation = false;
    marked->coordinate = std::make_shared<Coord>(point.x, point.y);
    pin->data = std::static_pointer_cast<ns::Archivable>(marked);
    return pin;
}
