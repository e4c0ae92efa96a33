// The map search screen's four button columns on the left edge: zoom; locate, traffic and
// search; and, once the map left the user's position, the locate button alone above a traffic
// and search column. They slide out five seconds after the last touch.
#include "Common/Log/WebLogger.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Timer.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Button.h"

namespace {

constexpr int kLeft = ZVSlideControl::kLeft;
constexpr double kToastSeconds = 1.5;

ZVSlideControl::Images images(std::initializer_list<const char*> names) {
    ZVSlideControl::Images list;
    for (const char* n : names) list.push_back(gfx::Image::named(n));
    return list;
}

}  // namespace

void ZVSearchViewController::configControlButtonsViewWithMapType(int) {
    if (scaleControl_) return;
    auto make = [this](const ui::Rect& frame, ZVSlideControl::Images normal,
                       ZVSlideControl::Images selected, ZVSlideControl::Images highlighted) {
        auto column = std::make_shared<ZVSlideControl>(frame);
        column->setImages(std::move(normal));
        column->setSelectedImages(std::move(selected));
        column->setHighightImages(std::move(highlighted));
        column->setDelegate(as<ZVSlideControlProtocol>());
        view()->addSubview(column);
        return column;
    };
    scaleControl_ =
        make({7, 276, 36, 90}, images({"scaleupbuttonnormal.png", "scaledownbuttonnormal.png"}), {},
             images({"scaleupbuttonhighlight.png", "scaledownbuttonhighlight.png"}));
    comprehensiveControl_ = make(
        {7, 104, 36, 159},
        images({"locatenormal.png", "trafficbuttonnormal.png", "searchbuttonnormal.png"}),
        images({"locatenormal.png", "trafficbuttonselected.png", "searchbuttonselect.png"}),
        images({"locatehighlight.png", "trafficbuttonselected.png", "searchbuttonselect.png"}));
    trafficCategoryControl_ =
        make({7, 157, 36, 106}, images({"trafficbuttonnormal.png", "searchbuttonnormal.png"}),
             images({"trafficbuttonselected.png", "searchbuttonselect.png"}), {});
    locateControl_ =
        make({7, 104, 36, 53}, images({"locatenormal.png"}), {}, images({"locatehighlight.png"}));
    if (mapView_ && mapView_->showsTraffic()) {
        comprehensiveControl_->controls()[1]->setSelected(true);
        trafficCategoryControl_->controls()[0]->setSelected(true);
    }
    locateControl_->setHidden(true);
    trafficCategoryControl_->setHidden(true);
    if (mapView_) {
        mapView_->setScaleViewLeftBottomOffset({10, 10});
        const double bottom = mapView_->frame().y + mapView_->frame().height;
        mapView_->setCompassCenterOffset({19, bottom - 10 - 24 - 42});
    }
    configLocateButton();
}

void ZVSearchViewController::slideControl(ZVSlideControl& control, ui::Button& button) {
    const int tag = button.tag();
    if (&control == comprehensiveControl_.get()) {
        if (tag == 0) {
            onLocateButtonTouched();
            button.setSelected(!button.isSelected());
        } else if (tag == 1) {
            onTrafficButtonTouched(button.isSelected());
        } else {
            onSearchButtonTouched(button);
        }
    } else if (&control == trafficCategoryControl_.get()) {
        if (tag == 0)
            onTrafficButtonTouched(button.isSelected());
        else
            onSearchButtonTouched(button);
    } else if (&control == locateControl_.get()) {
        onLocateButtonTouched();
        slideOutLocateView();
    } else if (&control == scaleControl_.get()) {
        tag == 0 ? scaleUpMap() : scaleDownMap();
    }
}

// ---- the auto-hide timer ----

void ZVSearchViewController::startTimer() {
    stopTimer();
    // The columns stay while the category selector is open, whatever else restarts the timer
    // meanwhile (the map settling, a search's end): hiding them would take the selector's
    // overlay search button away and leave the selector with no way to close, so that a tap
    // on the layers button later only closed what was already gone.
    if (showCategorySearchView_) return;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    hideControlViewTimer_ = ns::Timer::scheduled(kHideControlsSeconds, false, [weak] {
        if (auto s = weak.lock()) {
            s->stopTimer();
            s->hideControlView();
        }
    });
}

void ZVSearchViewController::stopTimer() {
    if (hideControlViewTimer_) hideControlViewTimer_->invalidate();
    hideControlViewTimer_.reset();
}

void ZVSearchViewController::restartTimer() {
    stopTimer();
    startTimer();
}

void ZVSearchViewController::showControlView() {
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 14);
    slideInScaleView();
    slideInComprehensiveView();
    startTimer();
}

void ZVSearchViewController::hideControlView() {
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 15);
    slideOutScaleView();
    slideOutComprehensiveView();
}

// ---- slides ----

void ZVSearchViewController::setCalloutPadding(double left) {
    if (mapView_) mapView_->setCalloutEdgePadding({0, left, 0, 0});
}

// A callout keeps clear of the columns while any of them is on the map: the locate button left
// alone when the others slid away is one too.
double ZVSearchViewController::columnsPadding() const {
    for (const auto* column :
         {&scaleControl_, &comprehensiveControl_, &trafficCategoryControl_, &locateControl_})
        if (*column && !(*column)->isHidden() && !(*column)->slideOut()) return 60;
    return 0;
}

void ZVSearchViewController::slideInScaleView() {
    if (!scaleControl_ || !scaleControl_->slideOut()) return;
    scaleControl_->setHidden(false);
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    scaleControl_->slideInFrom(kLeft, [weak] {
        if (auto s = weak.lock()) s->setCalloutPadding(s->columnsPadding());
    });
}

void ZVSearchViewController::slideOutScaleView() {
    if (!scaleControl_ || scaleControl_->slideOut()) return;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    scaleControl_->slideOutTo(kLeft, [weak] {
        if (auto s = weak.lock()) s->setCalloutPadding(s->columnsPadding());
    });
}

void ZVSearchViewController::slideInComprehensiveView() {
    if (!comprehensiveControl_) return;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    const auto toNormal = [](ZVSearchViewController& s) {
        for (auto* lone : {&s.locateControl_, &s.trafficCategoryControl_}) {
            (*lone)->setSlideOut(true);
            (*lone)->setSlideIn(false);
            (*lone)->setHidden(true);
        }
    };
    if (locateControl_->isHidden()) {
        toNormal(*this);
        if (comprehensiveControl_->slideOut()) {
            comprehensiveControl_->setHidden(false);
            comprehensiveControl_->slideInFrom(kLeft, [weak] {
                if (auto s = weak.lock()) s->setCalloutPadding(s->columnsPadding());
            });
        }
        return;
    }
    comprehensiveControl_->setHidden(true);
    trafficCategoryControl_->setHidden(false);
    trafficCategoryControl_->slideInFrom(kLeft, [weak, toNormal] {
        auto s = weak.lock();
        if (!s || !s->comprehensiveControl_) return;
        toNormal(*s);
        s->comprehensiveControl_->setSlideIn(true);
        s->comprehensiveControl_->setSlideOut(false);
        s->comprehensiveControl_->setHidden(false);
        s->setCalloutPadding(s->columnsPadding());
    });
}

// Hiding while the map is away from the user leaves the locate button alone on screen.
void ZVSearchViewController::slideOutComprehensiveView() {
    if (!comprehensiveControl_) return;
    bool atUser = false;
    if (mapView_ && mapView_->userLocation() && mapView_->userLocation()->location()) {
        const NVMMapPoint c = mapView_->centerCoordinate();
        const NVMMapPoint u = mapView_->userLocation()->locationMapPoint();
        atUser = c.x == u.x && c.y == u.y;
    }
    if (atUser) {
        if (!comprehensiveControl_->slideOut()) {
            std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
            comprehensiveControl_->slideOutTo(kLeft, [weak] {
                if (auto s = weak.lock()) s->setCalloutPadding(s->columnsPadding());
            });
        }
    } else {
        comprehensiveControl_->setSlideOut(true);
        comprehensiveControl_->setSlideIn(false);
        comprehensiveControl_->setHidden(true);
        for (auto* lone : {&locateControl_, &trafficCategoryControl_}) {
            (*lone)->setHidden(false);
            (*lone)->setSlideIn(true);
            (*lone)->setSlideOut(false);
        }
        slideOutTrafficAndCategoryView();
    }
    if (searchButton_) searchButton_->removeFromSuperview();
    searchButton_.reset();
}

void ZVSearchViewController::slideInLocateView() {
    if (!locateControl_ || locateControl_->slideIn() || !comprehensiveControl_->slideOut()) return;
    locateControl_->setHidden(false);
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    locateControl_->slideInFrom(kLeft, [weak] {
        if (auto s = weak.lock()) s->setCalloutPadding(s->columnsPadding());
    });
}

void ZVSearchViewController::slideOutLocateView() {
    if (!locateControl_ || locateControl_->slideOut()) return;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    locateControl_->slideOutTo(kLeft, [weak] {
        if (auto s = weak.lock()) s->setCalloutPadding(s->columnsPadding());
    });
}

void ZVSearchViewController::slideOutTrafficAndCategoryView() {
    if (!trafficCategoryControl_ || trafficCategoryControl_->slideOut()) return;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    trafficCategoryControl_->slideOutTo(kLeft, [weak] {
        if (auto s = weak.lock()) s->setCalloutPadding(s->columnsPadding());
    });
}

void ZVSearchViewController::clearSlideControls() {
    for (auto* column :
         {&trafficCategoryControl_, &locateControl_, &comprehensiveControl_, &scaleControl_}) {
        if (!*column) continue;
        (*column)->setSlideInBlock({});
        (*column)->setSlideOutBlock({});
        (*column)->removeFromSuperview();
        column->reset();
    }
}

// ---- buttons ----

void ZVSearchViewController::scaleUpMap() {
    if (!mapView_ || !scaleControl_) return;
    mapView_->zoomIn();
    scaleControl_->controls()[1]->setEnabled(true);
    if (mapView_->level() == kMaxLevel) scaleControl_->controls()[0]->setEnabled(false);
    restartTimer();
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 9);
}

void ZVSearchViewController::scaleDownMap() {
    if (!mapView_ || !scaleControl_) return;
    mapView_->zoomOut();
    scaleControl_->controls()[0]->setEnabled(true);
    if (mapView_->level() == 1) scaleControl_->controls()[1]->setEnabled(false);
    restartTimer();
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 10);
}

void ZVSearchViewController::onLocateButtonTouched() {
    restartTimer();
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.locationServicesEnabled && !env.locationServicesEnabled())
        return showLocationServicesAlert();
    if (!env.canLocateUserPosition || !env.canLocateUserPosition())
        return toast("无法定位你的当前位置，请稍后再试", 3.0);
    if (!mapView_) return;
    auto& logger = WebLogger::ZuvoLogger();
    switch (mapView_->userTrackingMode()) {
        case 0:
            mapView_->setUserTrackingMode(1, true);
            logger.sendMapLogWithEvent(301, 18);
            break;
        case 1:
            mapView_->setUserTrackingMode(2, true);
            logger.sendMapLogWithEvent(301, 12);
            break;
        default:
            mapView_->setUserTrackingMode(1, true);
            logger.sendMapLogWithEvent(301, 11);
            break;
    }
}

void ZVSearchViewController::configLocateButton() {
    if (!comprehensiveControl_ || comprehensiveControl_->controls().empty()) return;
    ui::Button& locate = *comprehensiveControl_->controls().front();
    std::string normal = "locatenormal", highlight = "locatehighlight";
    const bool located =
        mapView_ && mapView_->userLocation() && mapView_->userLocation()->location();
    if (located) {
        if (mapView_->userTrackingMode() == 1)
            normal = "2Dlocatenormal", highlight = "2Dlocatehighlight";
        if (mapView_->userTrackingMode() == 2)
            normal = "3Dlocatenormal", highlight = "3Dlocatehighlight";
    }
    // Waiting for a position it may use: a small grey spinner turns on the button in place of
    // its picture (it takes no touch: the button under it still answers). Only a screen on show
    // hears the fixes that end the wait; one borrowed under the home page's cover, or gone
    // behind another, would spin on for nobody.
    const auto& env = ZVRouteScreenEnvironment::current();
    const bool shown =
        appearance() == Appearance::kAppearing || appearance() == Appearance::kAppeared;
    const bool waiting =
        shown && !located && env.canLocateUserPosition && env.canLocateUserPosition();
    locate.setImage(waiting ? nullptr : UIImageCommonExtension::imageWithName(normal),
                    ui::control::kNormal);
    locate.setImage(waiting ? nullptr : UIImageCommonExtension::imageWithName(highlight),
                    ui::control::kHighlighted);
    UIButtonExtentions::spinInPlaceOfImage(locate, locateSpinner_, waiting);
}

void ZVSearchViewController::onTrafficButtonTouched(bool selected) {
    restartTimer();
    if (mapView_) mapView_->setShowsTraffic(selected);
    ZuvoPreference::sharedInstance().setShowTrafficState(selected);
    if (selected) {
        WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 16);
        toast(net::Reachability::internet().status() != net::kNotReachable ? "路况已开启"
                                                                           : "网络不给力哦",
              kToastSeconds);
    } else {
        toast("路况已关闭", kToastSeconds);
        WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 17);
    }
}
