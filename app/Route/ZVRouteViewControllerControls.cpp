// The route screen's on-map button columns along the left edge: the combined locate and
// traffic column, the lone locate and traffic columns that stand in for it once the map was
// moved, and the zoom column; their slides, their buttons, and the navigation bar's answer to
// swipes of the details panel.
#include "Common/Log/WebLogger.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kLeft = ZVSlideControl::kLeft;
constexpr double kColumnWidth = 36, kButtonHeight = 53;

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
    const bool traffic = mapView_ && mapView_->showsTraffic();
    const auto& buttons = comprehensiveControl_->controls();
    if (traffic && buttons.size() > 1) buttons[1]->setSelected(true);
    if (traffic && !divideControl_->controls().empty())
        divideControl_->controls()[0]->setSelected(true);
    locateControl_->setHidden(true);
    divideControl_->setHidden(true);
    comprehensiveControl_->setHidden(!controlsShown_);
    scaleControl_->setHidden(!controlsShown_);
    if (mapView_) {
        const double bottom = mapView_->frame().y + mapView_->frame().height;
        mapView_->setCompassCenterOffset(
            {20, bottom - mapView_->scaleViewLeftBottomOffset().y - 24 - 41});
    }
    updateScaleButtons();
    configLocateButton();
}

void ZVRouteViewController::configLocateButton() {
    if (!comprehensiveControl_ || comprehensiveControl_->controls().empty()) return;
    ui::Button& locate = *comprehensiveControl_->controls().front();
    std::string normal = "locatenormal.png", highlight = "locatehighlight.png";
    if (mapView_ && mapView_->userLocation() && mapView_->userLocation()->location()) {
        if (mapView_->userTrackingMode() == 1)
            normal = "2Dlocatenormal.png", highlight = "2Dlocatehighlight.png";
        if (mapView_->userTrackingMode() == 2)
            normal = "3Dlocatenormal.png", highlight = "3Dlocatehighlight.png";
    }
    locate.setImage(gfx::Image::named(normal), ui::control::kNormal);
    locate.setImage(gfx::Image::named(highlight), ui::control::kHighlighted);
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
        control.slideOutTo(kLeft, {});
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
            s->mapView_->setCalloutEdgePadding({0, 60, 0, 0});
    });
}

void ZVRouteViewController::onSwipDown() {
    if (!slided()) return;
    std::weak_ptr<ZVRouteViewController> weak = self();
    slideInNaivgationBarAnnimated(true, [weak] {
        if (auto s = weak.lock(); s && s->mapView_)
            s->mapView_->setCalloutEdgePadding({44, 60, 0, 0});
    });
}
