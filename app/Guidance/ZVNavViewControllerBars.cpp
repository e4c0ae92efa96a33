// The top of the guidance screen: the progress bar, the loading bar while the engine reroutes,
// and the junction picture that takes the progress bar's place before a complex junction.
#include <algorithm>

#include "app/Guidance/ZVNavLayout.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Guidance/ZVTrafficBarView.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

namespace {

ui::Rect movedUp(ui::Rect r) {
    r.y -= r.height;
    return r;
}

}  // namespace

// ---- progress and loading bars ----

const std::shared_ptr<QMNavigationProgressView>& ZVNavViewController::navigationProgressBar() {
    if (!progressView_) {
        progressView_ = std::make_shared<QMNavigationProgressView>(
            ui::Rect{0, 0, 320, QMNavigationProgressView::kHeight});
        progressView_->setDelegate(
            std::dynamic_pointer_cast<QMNavigationProgressViewDelegate>(shared_from_this()));
        progressView_->setHidden(true);
    }
    return progressView_;
}

void ZVNavViewController::showNavigationProgressBar() {
    auto bar = navigationProgressBar();
    if (bar->superview() != view().get()) view()->addSubview(bar);
    if (bar->isHidden()) {
        const ui::Rect place{0, 0, bar->frame().width, bar->frame().height};
        bar->setFrame(movedUp(place));
        bar->setHidden(false);
        ui::View::animate(kBarSlideSeconds, [bar, place] { bar->setFrame(place); });
    }
    if (trafficBarView_) view()->bringSubviewToFront(trafficBarView_.get());
}

void ZVNavViewController::hideNavigationProgressBar() {
    if (!progressView_ || progressView_->isHidden()) return;
    progressView_->setHidden(true);
    progressView_->setFrame(
        movedUp({0, 0, progressView_->frame().width, progressView_->frame().height}));
}

const std::shared_ptr<ZVActivityLoadingView>& ZVNavViewController::navigationLoadingBar() {
    if (!loadingBar_) {
        loadingBar_ = std::make_shared<ZVActivityLoadingView>(view().get(), "", false);
        loadingBar_->topPadding = 11;
        loadingBar_->gap = 11;
        loadingBar_->bottomPadding = 10;
        loadingBar_->boxWidth = 277;
        loadingBar_->boxHeight = 59;
        loadingBar_->boxOriginY = 5;
        loadingBar_->setBackgroundColor(gfx::Color::clear());
        loadingBar_->setHidden(true);
        view()->addSubview(loadingBar_);
    }
    return loadingBar_;
}

void ZVNavViewController::showNavigationLoadingBar(int, const std::string& message) {
    auto bar = navigationLoadingBar();
    if (bar->isHidden()) {
        const ui::Rect place{0, 0, bar->frame().width, bar->frame().height};
        bar->setFrame(movedUp(place));
        bar->setHidden(false);
        bar->show();
        ui::View::animate(kBarSlideSeconds, [bar, place] { bar->setFrame(place); });
    }
    bar->setText(message);
}

void ZVNavViewController::hideNavigationLoadingBar() {
    if (loadingBar_ && !loadingBar_->isHidden()) loadingBar_->setHidden(true);
}

void ZVNavViewController::clearNavigationLoadingBar() {
    if (loadingBar_) loadingBar_->hide();
    loadingBar_.reset();
}

// ---- the junction picture ----

bool ZVNavViewController::roadGuideShowing() const {
    return roadGuideView_ && !roadGuideView_->isHidden();
}

void ZVNavViewController::showRoadGuide(const std::string& path, int picSource, int picType,
                                        int distance, const std::string& roadName) {
    if (roadGuideView_) {
        roadGuideView_->setLeftDistance(float(distance));
        return;
    }
    stopTimer();
    stopHighLightTraffic();
    auto panel = std::make_shared<ZVRoadGuideView>(path);
    panel->setPicType(picType);
    panel->setPicSource(picSource);
    panel->setRoadName(roadNameTextToShowText(roadName));
    panel->setBaseDistance(float(distance));
    panel->setDelegate(std::dynamic_pointer_cast<ZVRoadGuideViewDelegate>(shared_from_this()));
    roadGuideView_ = panel;
    const ui::Size s = ZVNavScreenSides();
    auto map = mapView();
    auto slideTrafficBarOut = [this] {
        if (!trafficBarView_) return;
        auto bar = trafficBarView_;
        const ui::Rect f = bar->frame();
        const double away = view()->bounds().width + 2;
        ui::View::animate(kGuideInSeconds, [bar, f, away] {
            bar->setFrame({away, f.y, f.width, f.height});
        });
    };
    if (!ZVNavIsLandscape()) {
        if (exitNavShowing_) {
            hideControlView();
            slideOutLocateView();
        }
        slideTrafficBarOut();
        if (map) map->setUserLocationCenterPoint({0.5, 0.83});
        const ui::Rect place{0, 0, s.width, s.height / 2};
        panel->setFrame(movedUp(place));
        view()->addSubview(panel);
        panel->show();
        ui::View::animate(kGuideInSeconds, [panel, place] { panel->setFrame(place); });
    } else if (picSource == 3) {
        const ui::Rect place{0, 0, s.height, s.width - 20};
        panel->setFrame({-place.width, 0, place.width, place.height});
        view()->addSubview(panel);
        panel->show();
        ui::View::animate(kGuideInSeconds, [panel, place] { panel->setFrame(place); });
        hideNavigationProgressBar();
    } else {
        if (exitNavShowing_) {
            hideControlView();
            slideOutLocateView();
        }
        slideTrafficBarOut();
        const double P = ZVRoadGuideView::landscapeWidth(s.height);
        const double Q = ZVRoadGuideView::landscapeShift(s.height);
        panel->setFrame({-P, 0, P, s.width - 20});
        view()->addSubview(panel);
        panel->show();
        auto screenView = view();
        const double top = contentTop();
        ui::View::animate(kGuideInSeconds, [screenView, panel, s, P, Q, top] {
            screenView->setFrame({Q, top, s.height, s.width - 20});
            panel->setFrame({-Q, 0, P, s.width - 20});
        });
        if (trafficNotifyView_) {
            trafficNotifyView_->setFrame({s.height - Q - 84, s.width - 86, 78, 48});
            trafficNotifyView_->changeToType(ZVTrafficNotifyView::kLandscapeBesidePicture);
        }
        hideNavigationProgressBar();
    }
    panel->setLeftDistance(float(distance));
}

void ZVNavViewController::hideRoadGuide() {
    if (!roadGuideView_ || roadGuideView_->isHidden() || roadGuideHiding_) return;
    roadGuideHiding_ = true;
    startTimer();
    auto panel = roadGuideView_;
    const ui::Size s = ZVNavScreenSides();
    std::weak_ptr<ZVNavViewController> weak =
        std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this());
    auto slideTrafficBarIn = [this] {
        if (!trafficBarView_) return;
        auto bar = trafficBarView_;
        const ui::Rect f = bar->frame();
        const double x = view()->bounds().width - (ZVNavIsLandscape() ? 36 : 30);
        ui::View::animate(kGuideOutSeconds, [bar, f, x] {
            bar->setFrame({x, f.y, f.width, f.height});
        });
    };
    // The panel is released once, whichever hide ends first.
    auto release = [weak, panel](bool) {
        panel->removeFromSuperview();
        auto self = weak.lock();
        if (!self) return;
        if (self->roadGuideView_ == panel) self->roadGuideView_.reset();
        self->roadGuideHiding_ = false;
    };
    const ui::Rect f = panel->frame();
    if (!ZVNavIsLandscape()) {
        slideTrafficBarIn();
        ui::View::animate(
            kGuideOutSeconds, [panel, f] { panel->setFrame(movedUp(f)); }, release);
    } else if (panel->picSource() == 3) {
        ui::View::animate(
            kGuideOutSeconds,
            [panel, f] {
                panel->setFrame({f.x - f.width, f.y, f.width, f.height});
            },
            release);
    } else {
        slideTrafficBarIn();
        auto screenView = view();
        const ui::Rect v = screenView->frame();
        ui::View::animate(
            kGuideOutSeconds,
            [panel, f, screenView, v] {
                panel->setFrame({f.x - f.width, f.y, f.width, f.height});
                screenView->setFrame({0, v.y, v.width, v.height});
            },
            [release, weak, s](bool finished) {
                release(finished);
                auto self = weak.lock();
                if (!self || !self->trafficNotifyView_) return;
                const double exitY =
                    self->btnExitNav_ ? self->btnExitNav_->frame().y : s.width - 58;
                self->trafficNotifyView_->setFrame({s.height - 168, exitY - 44, 155, 35});
                self->trafficNotifyView_->changeToType(ZVTrafficNotifyView::kLandscapeBesideExit);
            });
    }
    if (auto map = mapView()) map->setUserLocationCenterPoint({0.5, 0.8});
    showNavigationProgressBar();
}
