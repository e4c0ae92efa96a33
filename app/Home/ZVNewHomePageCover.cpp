#include "app/Home/ZVNewHomePageViewController.h"

#include "Common/Log/WebLogger.h"
#include "app/Home/ZVCommonAddressDeletePromptView.h"
#include "app/Home/ZVHomePageEvents.h"
#include "app/Home/ZVNewHomePageInternal.h"
#include "app/Home/ZVPageCurlHandle.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"

// The cover over the map: laid, dragged, fallen back or curled away.

using namespace zv_home;

// The cover.

void ZVNewHomePageViewController::displayMapView() {
    if (view()->viewWithTag(kMapLayerTag)) return;
    controller_ = std::make_shared<ZVSearchViewController>();
    auto map = controller_->view();
    ui::Rect f = map->frame();
    map->setFrame({0, 0, f.width, f.height});
    map->setUserInteractionEnabled(false);
    map->setTag(kMapLayerTag);
    view()->insertSubview(map, 0);
}

void ZVNewHomePageViewController::setMapCovered(bool covered) {
    const auto* layer = view()->viewWithTag(kMapLayerTag);
    const auto& map = controller_ ? controller_->mapView() : nullptr;
    // The shared map may have moved on to another screen meanwhile.
    if (layer && map && map->superview() == layer) map->setCoveredByScreen(covered);
}

void ZVNewHomePageViewController::displayCurlViewWithAnimation(bool) {
    displayMapView();
    setMapCovered(true);
    if (dragCurlView_) removeCurlView();
    const double height = pageHeight();
    dragCurlView_ = std::make_shared<ZVPageCurlHandle>(ui::Rect{
        240, height - ZVPageCurlHandle::kSize, ZVPageCurlHandle::kSize, ZVPageCurlHandle::kSize});
    dragCurlView_->setTag(kCurlHandleTag);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    dragCurlView_->onDragBegan = [this, weak] {
        if (weak.lock()) curlDragBegan();
    };
    dragCurlView_->onCurlEnded = [this, weak](ui::Point end, bool snapped) {
        if (weak.lock()) curlEnded(end, snapped);
    };
    dragCurlView_->onReleasedWithoutDrag = [this, weak] {
        if (weak.lock()) curlUpToMap();
    };
    view()->addSubview(dragCurlView_);
    setContentHidden(false);
    if (auto* curl = view()->viewWithTag(kCurlBackgroundTag)) curl->setHidden(false);
}

bool ZVNewHomePageViewController::promptCommonAddressDeleteOnce(bool needed) {
    auto& preference = ZuvoPreference::sharedInstance();
    if (!needed || preference.prompted()) return false;
    preference.setPrompted(true);
    std::make_shared<ZVCommonAddressDeletePromptView>(ui::Rect{})->show();
    return true;
}

bool ZVNewHomePageViewController::shouldRefreshCurlView() const {
    if (voiceRecognizer_ && voiceRecognizer_->isPresenting()) return false;
    if (!dragCurlView_) return true;
    if (dragCurlView_->isDragging()) return false;
    auto* nav = navigationController();
    return nav && !nav->viewControllers().empty() && nav->viewControllers().back().get() == this;
}

void ZVNewHomePageViewController::removeCurlView() {
    setContentHidden(false);
    if (dragCurlView_) dragCurlView_->removeFromSuperview();
    dragCurlView_.reset();
}

// While the cover is dragged only the map beneath shows.
void ZVNewHomePageViewController::curlDragBegan() {
    if (auto* curl = view()->viewWithTag(kCurlBackgroundTag)) curl->setHidden(true);
    if (auto* background = view()->viewWithTag(kBackgroundTag)) background->setHidden(true);
    setMapCovered(false);
    setContentHidden(true);
    if (trafficView()) trafficView()->stopLoading();
}

void ZVNewHomePageViewController::curlEnded(ui::Point end, bool snapped) {
    if (auto* background = view()->viewWithTag(kBackgroundTag)) background->setHidden(false);
    if (dragCurlView_ && end.x == dragCurlView_->bottomPoint().x &&
        end.y == dragCurlView_->bottomPoint().y) {
        if (auto* curl = view()->viewWithTag(kCurlBackgroundTag)) curl->setHidden(false);
        view()->bringSubviewToFront(dragCurlView_.get());
        setMapCovered(true);
        if (snapped && trafficView()) trafficView()->resumeLoading();
        if (state_ == ZVHomePageState::kReplyHeld) {
            setState(ZVHomePageState::kIdle);
            if (trafficView()) {
                trafficView()->stopAndRemoveLoadingView();
                trafficView()->flyInWithCompletionBlock({});
            }
        }
        return setContentHidden(false);
    }
    // Curled away: the map search screen comes up, or the one beneath is returned to.
    hideTrafficViewAnimations();
    auto* nav = navigationController();
    if (!nav || nav->viewControllers().size() <= 1)
        openURL("Zuvo://search", std::nullopt);
    else
        nav->popViewController(false);
    if (snapped) logEvent(home_event::kCoverCurledAway);
    WebLogger::ZuvoLogger().sendMapLogWithEvent(home_event::kMapCurledUp,
                                                home_event::kMapCurledUpAction);
    if (nav)
        for (const auto& vc : nav->viewControllers())
            if (auto search = std::dynamic_pointer_cast<ZVSearchViewController>(vc)) {
                search->startLocate();
                break;
            }
    setContentHidden(false);
}

void ZVNewHomePageViewController::curlUpToMap() {
    setContentHidden(false);
    hideTrafficViewAnimations();
    if (needPullinEditBars()) pullinEditBarsCompletion({});
    logEvent(home_event::kCoverTapped);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::View::animate(
        0.05,
        [this] {
            if (auto* background = view()->viewWithTag(kBackgroundTag))
                background->setHidden(false);
            if (auto* curl = view()->viewWithTag(kCurlBackgroundTag)) curl->setHidden(true);
        },
        [weak](bool) {
            if (!weak.lock()) return;
            ui::URLAction action;
            action.path = "Zuvo://search";
            action.animated = true;
            action.transition = ui::animation::kTransitionCurlUp;
            auto opened = ui::Navigator::shared().open(action);
            if (auto search = std::dynamic_pointer_cast<ZVSearchViewController>(opened))
                search->startLocate();
            WebLogger::ZuvoLogger().sendMapLogWithEvent(home_event::kMapCurledUp,
                                                        home_event::kMapCurledUpAction);
        });
}
