// The route screen's on-map button columns along the left edge: the combined locate and
// traffic column, the lone locate and traffic columns that stand in for it once the map was
// moved, and the zoom column; their slides, their buttons, and the navigation bar's answer to
// swipes of the details panel.
#include <algorithm>

#include "Common/Log/WebLogger.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kLeft = ZVSlideControl::kLeft;
constexpr double kColumnWidth = 36, kButtonHeight = 53;
// The map's scale bar with its text; the room kept between a column and what is next to it;
// the highest the columns go to make room for the zoom column.
constexpr double kMapScaleHeight = 24, kColumnGap = 6, kColumnsHighest = 16;

ZVSlideControl::Images images(std::initializer_list<const char*> names) {
    ZVSlideControl::Images list;
    for (const char* n : names) list.push_back(gfx::Image::named(n));
    return list;
}

// The screen as the columns' delegate, without the columns keeping it alive.
struct ColumnTaps : ZVSlideControlProtocol {
    explicit ColumnTaps(std::weak_ptr<ZVRouteViewController> s) : screen(std::move(s)) {}
    void slideControl(ZVSlideControl& control, ui::Button& button) override {
        if (auto s = screen.lock()) s->slideControlAction(control, button);
    }
    std::weak_ptr<ZVRouteViewController> screen;
};

}  // namespace

void ZVRouteViewController::constructControls() {
    if (!columnTaps_) columnTaps_ = std::make_shared<ColumnTaps>(weakSelf());
    auto make = [this](std::shared_ptr<ZVSlideControl>& column) {
        if (column) return;
        column = std::make_shared<ZVSlideControl>(ui::Rect{0, 0, 0, 0});
        column->setDelegate(columnTaps_);
        view()->addSubview(column);
    };
    make(comprehensiveControl_);
    make(divideControl_);
    make(locateControl_);
    locateControl_->setImages(images({"locatenormal.png"}));
    locateControl_->setHighightImages(images({"locatehighlight.png"}));
    make(scaleControl_);
    scaleControl_->setFrame({0, 0, kColumnWidth, 90});
    scaleControl_->setImages(images({"scaleupbuttonnormal.png", "scaledownbuttonnormal.png"}));
    scaleControl_->setHighightImages(
        images({"scaleupbuttonhighlight.png", "scaledownbuttonhighlight.png"}));
}

void ZVRouteViewController::configControlButtonsViewWithMapType(int type) {
    if (!comprehensiveControl_ || !divideControl_ || !locateControl_ || !scaleControl_) return;
    const bool tall = ui::Screen::main().bounds().height >= 568;
    if (type >= kModePickFavourite) {
        comprehensiveControl_->setFrame({16, 111, kColumnWidth, kButtonHeight});
        comprehensiveControl_->setImages(images({"locatenormal.png"}));
        comprehensiveControl_->setSelectedImages(images({"locatenormal.png"}));
        comprehensiveControl_->setHighightImages(images({"locatehighlight.png"}));
        divideControl_->setFrame({0, 0, 0, 0});
        scaleControl_->setFrame({16, tall ? 194.0 : 273.0, kColumnWidth, 90});
    } else {
        const ui::Rect c{16, 104, kColumnWidth, 2 * kButtonHeight};
        comprehensiveControl_->setFrame(c);
        comprehensiveControl_->setImages(images({"locatenormal.png", "trafficbuttonnormal.png"}));
        comprehensiveControl_->setSelectedImages(
            images({"locatenormal.png", "trafficbuttonselected.png"}));
        comprehensiveControl_->setHighightImages(
            images({"locatehighlight.png", "trafficbuttonselected.png"}));
        divideControl_->setFrame({16, c.y + c.height / 2, kColumnWidth, kButtonHeight});
        divideControl_->setImages(images({"trafficbuttonnormal.png"}));
        divideControl_->setSelectedImages(images({"trafficbuttonselected.png"}));
        scaleControl_->setFrame({16, c.y + c.height + 20, kColumnWidth, 90});
    }
    const ui::Rect c = comprehensiveControl_->frame();
    locateControl_->setFrame({c.x, c.y, kColumnWidth, kButtonHeight});
    zoomColumnTop_ = scaleControl_->frame().y;
    comprehensiveTop_ = c.y;
    keepZoomColumnClear();
    const bool traffic = mapView_ && mapView_->showsTraffic();
    const auto& buttons = comprehensiveControl_->controls();
    if (traffic && buttons.size() > 1) buttons[1]->setSelected(true);
    if (traffic && !divideControl_->controls().empty())
        divideControl_->controls()[0]->setSelected(true);
    locateControl_->setHidden(true);
    divideControl_->setHidden(true);
    if (mapView_) {
        const double bottom = mapView_->frame().y + mapView_->frame().height;
        mapView_->setCompassCenterOffset(
            {20, bottom - mapView_->scaleViewLeftBottomOffset().y - 24 - 41});
    }
    updateScaleButtons();
    configLocateButton();
}

void ZVRouteViewController::configLocateButton(bool afterFailure) {
    if (!comprehensiveControl_ || comprehensiveControl_->controls().empty()) return;
    ui::Button& locate = *comprehensiveControl_->controls().front();
    std::string normal = "locatenormal.png", highlight = "locatehighlight.png";
    const bool located =
        mapView_ && mapView_->userLocation() && mapView_->userLocation()->location();
    if (located && !afterFailure) {
        if (mapView_->userTrackingMode() == 1)
            normal = "2Dlocatenormal.png", highlight = "2Dlocatehighlight.png";
        if (mapView_->userTrackingMode() == 2)
            normal = "3Dlocatenormal.png", highlight = "3Dlocatehighlight.png";
    }
    const auto& env = ZVRouteScreenEnvironment::current();
    const bool waiting =
        !afterFailure && !located && env.canLocateUserPosition && env.canLocateUserPosition();
    // Waiting for a first fix it may use, the button shows a small grey spinner in place of its
    // picture; the spinner takes no touch, so the button under it still answers.
    locate.setImage(waiting ? nullptr : gfx::Image::named(normal), ui::control::kNormal);
    locate.setImage(waiting ? nullptr : gfx::Image::named(highlight), ui::control::kHighlighted);
    UIButtonExtentions::spinInPlaceOfImage(locate, locateSpinner_, waiting);
}

void ZVRouteViewController::setScaleButtonsEnabled(bool zoomIn, bool zoomOut) {
    if (!scaleControl_ || scaleControl_->controls().size() < 2) return;
    scaleControl_->controls()[0]->setEnabled(zoomIn);
    scaleControl_->controls()[1]->setEnabled(zoomOut);
}

void ZVRouteViewController::slideControlAction(ZVSlideControl& control, ui::Button& button) {
    if (&control == comprehensiveControl_.get()) {
        if (button.tag() == 0) {
            onLocateButtonTouched();
            button.setSelected(!button.isSelected());
        } else if (button.tag() == 1) {
            onTrafficButtonTouched(button.isSelected());
        } else {
            onCameraButtonTouched();
        }
    } else if (&control == locateControl_.get()) {
        onLocateButtonTouched();
        slideOutLocateView();
    } else if (&control == divideControl_.get()) {
        if (button.tag() == 0)
            onTrafficButtonTouched(button.isSelected());
        else
            onCameraButtonTouched();
    } else if (&control == scaleControl_.get()) {
        if (button.tag() == 0)
            scaleUpMap();
        else
            scaleDownMap();
    } else {
        ns::Log::error("route screen: a tap from an unknown column");
    }
}

// ---- sliding ----

void ZVRouteViewController::setCalloutPadding(double left) {
    if (!mapView_) return;
    ui::EdgeInsets p = mapView_->calloutEdgePadding();
    p.left = left;
    mapView_->setCalloutEdgePadding(p);
}

void ZVRouteViewController::keepZoomColumnAbove(double coverTop) {
    const std::shared_ptr<ZVSlideControl> columns[] = {scaleControl_, comprehensiveControl_,
                                                       locateControl_, divideControl_};
    for (const auto& column : columns) {
        if (!column) return;
        // Sliding out, a column's frame is the one off the screen, which the slide's end
        // compares with before it puts the column back in its place.
        if (column->slideOut() && !column->isHidden()) return;
    }
    const double zoomHeight = scaleControl_->frame().height;
    const double combinedHeight = comprehensiveControl_->frame().height;
    double zoomY = std::min(zoomColumnTop_, coverTop - kColumnGap - zoomHeight);
    const double combinedY =
        std::max(kColumnsHighest, std::min(comprehensiveTop_, zoomY - kColumnGap - combinedHeight));
    zoomY = std::max(zoomY, combinedY + combinedHeight + kColumnGap);
    const auto moveTo = [](ZVSlideControl& column, double y) {
        ui::Rect f = column.frame();
        if (f.y == y) return;
        f.y = y;
        column.setFrame(f);
    };
    moveTo(*scaleControl_, zoomY);
    moveTo(*comprehensiveControl_, combinedY);
    moveTo(*locateControl_, combinedY);
    // The lone traffic column stands at the combined column's lower half; in the picking
    // modes it has no place.
    if (divideControl_->frame().height > 0) moveTo(*divideControl_, combinedY + combinedHeight / 2);
}

void ZVRouteViewController::keepZoomColumnClear() {
    if (!mapView_) return;
    // The map's scale stands at the bottom left, under the zoom column's place on a short
    // screen.
    double cover =
        mapView_->frame().maxY() - mapView_->scaleViewLeftBottomOffset().y - kMapScaleHeight;
    // The candidate list's frame is where it is going; its slide is under way.
    if (poiMoveView_ && poiMoveView_->superview() == view().get())
        cover = std::min(cover, poiMoveView_->currentFrame().y);
    keepZoomColumnAbove(cover);
}

// A callout keeps clear of the button columns only while one of them is on the map: slid in,
// or standing where it was made and never slid at all.
double ZVRouteViewController::columnsPadding() const {
    for (const auto* column :
         {&divideControl_, &locateControl_, &comprehensiveControl_, &scaleControl_})
        if (*column && !(*column)->isHidden() && !(*column)->slideOut()) return 60;
    return 0;
}

// The locate button left alone when the others slid away is a column too: a callout opened
// beside it keeps clear of it.
std::function<void()> ZVRouteViewController::paddingAfterSlide() {
    std::weak_ptr<ZVRouteViewController> weak = self();
    return [weak] {
        if (auto s = weak.lock()) s->setCalloutPadding(s->columnsPadding());
    };
}

void ZVRouteViewController::slideInLocateView() {
    if (!locateControl_ || !comprehensiveControl_) return;
    if (locateControl_->slideIn() || !comprehensiveControl_->slideOut()) return;
    locateControl_->setHidden(false);
    locateControl_->slideInFrom(kLeft, paddingAfterSlide());
}

void ZVRouteViewController::slideOutLocateView() {
    if (!locateControl_ || locateControl_->slideOut()) return;
    locateControl_->slideOutTo(kLeft, paddingAfterSlide());
}

// Hiding the controls: the whole column goes while the map follows the user; once the map was
// moved away the locate button stays so the user can come back.
void ZVRouteViewController::slideOutComprehensiveView() {
    if (!comprehensiveControl_ || !locateControl_ || !divideControl_) return;
    bool following = true;
    if (mapView_ && mapView_->userLocation()) {
        const NVMMapPoint c = mapView_->centerCoordinate();
        const NVMMapPoint u = mapView_->userLocation()->locationMapPoint();
        following = Coord(c.x, c.y).isEqual(std::make_shared<Coord>(u.x, u.y).get());
    }
    if (following) {
        if (!comprehensiveControl_->slideOut())
            comprehensiveControl_->slideOutTo(kLeft, paddingAfterSlide());
        return;
    }
    comprehensiveControl_->setSlideOut(true);
    comprehensiveControl_->setSlideIn(false);
    comprehensiveControl_->setHidden(true);
    locateControl_->setHidden(false);
    locateControl_->setSlideIn(true);
    locateControl_->setSlideOut(false);
    divideControl_->setHidden(false);
    divideControl_->setSlideIn(true);
    divideControl_->setSlideOut(false);
    divideControl_->slideOutTo(kLeft, paddingAfterSlide());
}

void ZVRouteViewController::slideInComprehensiveView() {
    if (!comprehensiveControl_ || !locateControl_ || !divideControl_) return;
    if (locateControl_->isHidden()) {
        for (auto* lone : {&locateControl_, &divideControl_}) {
            (*lone)->setSlideOut(true);
            (*lone)->setSlideIn(false);
            (*lone)->setHidden(true);
        }
        if (comprehensiveControl_->slideOut() || comprehensiveControl_->isHidden()) {
            comprehensiveControl_->setHidden(false);
            comprehensiveControl_->slideInFrom(kLeft, paddingAfterSlide());
        }
        return;
    }
    // From the split: the traffic button slides back beside the locate button, then the pair
    // gives way to the whole column.
    comprehensiveControl_->setHidden(true);
    divideControl_->setHidden(false);
    std::weak_ptr<ZVRouteViewController> weak = self();
    divideControl_->slideInFrom(kLeft, [weak] {
        auto s = weak.lock();
        if (!s || !s->comprehensiveControl_) return;
        for (auto* lone : {&s->locateControl_, &s->divideControl_}) {
            (*lone)->setSlideOut(true);
            (*lone)->setSlideIn(false);
            (*lone)->setHidden(true);
        }
        s->comprehensiveControl_->setSlideIn(true);
        s->comprehensiveControl_->setSlideOut(false);
        s->comprehensiveControl_->setHidden(false);
        s->setCalloutPadding(60);
    });
}

void ZVRouteViewController::slideInScaleView() {
    if (!scaleControl_ || (!scaleControl_->slideOut() && !scaleControl_->isHidden())) return;
    scaleControl_->setHidden(false);
    scaleControl_->slideInFrom(kLeft, paddingAfterSlide());
}

void ZVRouteViewController::slideOutScaleView() {
    if (!scaleControl_ || scaleControl_->slideOut()) return;
    scaleControl_->slideOutTo(kLeft, paddingAfterSlide());
}

void ZVRouteViewController::clearSlideControls() {
    for (auto* column :
         {&divideControl_, &locateControl_, &comprehensiveControl_, &scaleControl_}) {
        if (!*column) continue;
        (*column)->setSlideInBlock({});
        (*column)->setSlideOutBlock({});
        (*column)->removeFromSuperview();
        column->reset();
    }
    setSlideBlock({});
}

void ZVRouteViewController::onSwipUp() {
    if (slided()) return;
    std::weak_ptr<ZVRouteViewController> weak = self();
    slideOutNavigationBarAnnimated(true, [weak] {
        if (auto s = weak.lock(); s && s->mapView_)
            s->mapView_->setCalloutEdgePadding({0, s->columnsPadding(), 0, 0});
    });
}

void ZVRouteViewController::onSwipDown() {
    if (!slided()) return;
    std::weak_ptr<ZVRouteViewController> weak = self();
    slideInNaivgationBarAnnimated(true, [weak] {
        if (auto s = weak.lock(); s && s->mapView_)
            s->mapView_->setCalloutEdgePadding({44, s->columnsPadding(), 0, 0});
    });
}
