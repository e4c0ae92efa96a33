#include "app/Home/ZVNewHomePageViewController.h"

#include "app/Home/ZVCommonAddressDeletePromptView.h"
#include "app/Home/ZVHomePageEvents.h"
#include "app/Home/ZVHomePageWeather.h"
#include "app/Home/ZVNewHomePageInternal.h"
#include "app/Home/ZVNewWeatherView.h"
#include "app/Home/ZVPageCurlHandle.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"

// The page itself: its members, its views, its appearance and its plain buttons.

using namespace zv_home;

namespace {

// A tap counts for the card over its left 163 points, wherever the card's own edge lies.
constexpr double kCardTapWidth = 163;

// Without its picture in the bundle a button still shows, as its title on a round plate.
std::shared_ptr<ui::Button> imageButton(const std::string& normal, const std::string& pressed,
                                        const std::string& title) {
    auto button = std::make_shared<ui::Button>();
    auto image = gfx::Image::named(normal);
    button->setImage(image, ui::control::kNormal);
    button->setImage(gfx::Image::named(pressed), ui::control::kHighlighted);
    if (image) {
        button->setFrame({0, 0, image->size().width, image->size().height});
        return button;
    }
    button->setFrame({0, 0, 96, 64});
    button->setTitle(title, ui::control::kNormal);
    button->setTitleColor(ui::Color::white(1), ui::control::kNormal);
    button->titleLabel().setFont(gfx::Font::boldSystem(18));
    button->setBackgroundColor(ui::Color::hex(0x806952));
    button->layer().setCornerRadius(12);
    return button;
}

}  // namespace

ZVNewHomePageViewController::ZVNewHomePageViewController() = default;

ZVNewHomePageViewController::~ZVNewHomePageViewController() {
    for (auto token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
    if (importedObserver_) ns::NotificationCenter::defaultCenter().remove(importedObserver_);
    cancelUpgrableCheck();
    stopTimer(routeQueryTimer_);
    stopTimer(locatingTimer_);
    if (searcher_) searcher_->setDelegate({});
}

void ZVNewHomePageViewController::setUserLocationSource(std::function<CoordPtr()> position,
                                                        std::function<double()> accuracy) {
    position_ = std::move(position);
    accuracy_ = std::move(accuracy);
}

namespace {
// The shared map view's user location, once it has a fix.
std::shared_ptr<NVMUserLocation> sharedUserLocation() {
    auto app = ZuvoAppDelegate::shared();
    if (!app || !app->mapView()) return nullptr;
    auto user = app->mapView()->userLocation();
    return user && user->location() ? user : nullptr;
}
}  // namespace

const std::vector<std::string>& ZVNewHomePageViewController::fullScreenPictures() {
    static const std::vector<std::string> names = {"new_home", "curl_background"};
    return names;
}

CoordPtr ZVNewHomePageViewController::currentCoordinate() const {
    if (position_) return position_();
    auto user = sharedUserLocation();
    if (!user) return nullptr;
    return Coord::coordWithX(user->locationMapPoint().x, user->locationMapPoint().y);
}

void ZVNewHomePageViewController::setLocateCheckSource(
    std::function<bool()> allowed, std::function<std::optional<double>()> fixTime) {
    locateAllowed_ = std::move(allowed);
    fixTime_ = std::move(fixTime);
}

bool ZVNewHomePageViewController::hasRecentUserPosition() const {
    if (locateAllowed_) {
        if (!locateAllowed_()) return false;
    } else if (auto app = ZuvoAppDelegate::shared(); app && !app->canLocateUserPosition()) {
        return false;
    }
    if (!currentCoordinate()) return false;
    std::optional<double> fixed;
    if (fixTime_) {
        fixed = fixTime_();
    } else if (position_) {
        fixed = ns::Clock::now();
    } else if (auto user = sharedUserLocation()) {
        fixed = user->location()->timestamp;
    }
    return fixed && ns::Clock::now() - *fixed <= kMaxFixAgeSeconds;
}

double ZVNewHomePageViewController::locationAccuracy() const {
    if (accuracy_) return accuracy_();
    auto user = sharedUserLocation();
    return user ? user->locationAccuracy() : 100.0;
}

std::optional<std::string> ZVNewHomePageViewController::userLocationSubtitle() const {
    if (subtitle_) return subtitle_();
    auto user = sharedUserLocation();
    return user ? user->subtitle() : std::nullopt;
}

void ZVNewHomePageViewController::stopTimer(std::shared_ptr<ns::Timer>& timer) {
    if (timer) timer->invalidate();
    timer.reset();
}

// The moves listed with ZVHomePageState.
bool ZVNewHomePageViewController::canMove(ZVHomePageState from, ZVHomePageState to) {
    using S = ZVHomePageState;
    if (from == to) return true;
    if (to == S::kLoadingRoute) return from != S::kNew;
    switch (from) {
        case S::kNew:
            return to == S::kIdle;
        case S::kIdle:
            return to == S::kAwaitingFix || to == S::kLookingUp || to == S::kRefreshing ||
                   to == S::kLoadingShare || to == S::kReplyHeld;
        case S::kAwaitingFix:
            return to == S::kIdle || to == S::kLookingUp || to == S::kRefreshing;
        case S::kLookingUp:
        case S::kRefreshing:
        case S::kReplyHeld:
            return to == S::kIdle || to == S::kLookingUp || to == S::kRefreshing ||
                   to == S::kAwaitingFix || to == S::kLoadingShare || to == S::kReplyHeld;
        case S::kLoadingRoute:
            return to == S::kIdle || to == S::kLoadingVoiceRoute;
        case S::kLoadingVoiceRoute:
        case S::kLoadingShare:
            return to == S::kIdle;
    }
    return false;
}

void ZVNewHomePageViewController::setState(ZVHomePageState next) {
    if (!canMove(state_, next)) ++strayMoves_;
    state_ = next;
}

// Layout.

void ZVNewHomePageViewController::loadView() {
    const double height = pageHeight();
    auto root = std::make_shared<ZVHomeView>(ui::Rect{0, 0, 320, height});
    root->setAutoresizingMask(ui::autoresizing::kFlexibleWidth | ui::autoresizing::kFlexibleHeight);
    root->setBackgroundColor(ui::Color::hex(0xDDEBC4));
    root->didHitTest = [this] {
        if (state_ == ZVHomePageState::kAwaitingFix) setState(ZVHomePageState::kIdle);
    };
    setView(root);

    auto background = std::make_shared<ui::ImageView>(gfx::Image::named("new_home"));
    background->setFrame({0, 0, 320, height});
    background->setTag(kBackgroundTag);
    // The cover hides the map beneath also when the bundle has no picture for it.
    if (!background->image()) background->setBackgroundColor(ui::Color::hex(0xDDEBC4));
    root->addSubview(background);
    auto curl = std::make_shared<ui::ImageView>(gfx::Image::named("curl_background"));
    curl->setFrame({0, 0, 320, height});
    curl->setTag(kCurlBackgroundTag);
    curl->setHidden(true);
    root->addSubview(curl);

    weatherView_ = std::make_shared<ZVNewWeatherView>();
    weatherView_->setTag(kWeatherTag);
    weatherView_->setWeather(nullptr);
    root->addSubview(weatherView_);
    ZVHomePageWeather::Remembered remembered;
    remembered.longitude = [] {
        return ZuvoPreference::sharedInstance().lastQueryWeatherLongitude();
    };
    remembered.latitude = [] {
        return ZuvoPreference::sharedInstance().lastQueryWeatherLatitude();
    };
    remembered.setLongitude = [](double v) {
        ZuvoPreference::sharedInstance().setLastQueryWeatherLongitude(v);
    };
    remembered.setLatitude = [](double v) {
        ZuvoPreference::sharedInstance().setLastQueryWeatherLatitude(v);
    };
    weather_ = std::make_shared<ZVHomePageWeather>(
        weatherView_, [this] { return currentCoordinate(); }, remembered);

    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto more = imageButton("home_more", "home_more_pressed", "更多");
    more->setFrame({root->bounds().width - 70, tall() ? -1.0 : -9.0, 90, 90});
    more->imageEdgeInsets = {35, 35, 35, 35};
    more->setTag(kMoreTag);
    more->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
        if (weak.lock()) onMoreClicked();
    });
    badge_ = std::make_shared<ui::ImageView>(gfx::Image::named("red_circle"));
    const double badgeWidth = badge_->image() ? badge_->image()->size().width : 10;
    const double badgeHeight = badge_->image() ? badge_->image()->size().height : 10;
    badge_->setFrame({90 - 5 - badgeWidth - 30, 35, badgeWidth, badgeHeight});
    badge_->setTag(kBadgeTag);
    badge_->setHidden(true);
    more->addSubview(badge_);
    root->addSubview(more);

    auto go = imageButton("goto_btn_normal", "goto_btn_pressed", "去哪儿");
    ui::Rect gf = go->frame();
    go->setFrame({107, tall() ? 121.0 : 91.0, gf.width, gf.height});
    go->setTag(kGotoTag);
    go->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
        if (weak.lock()) onGotoClicked();
    });
    root->addSubview(go);
    refreshGotoBtnImage();

    auto favourites = imageButton("goto_favorite_normal", "goto_favorite_pressed", "收藏");
    ui::Rect ff = favourites->frame();
    favourites->setFrame({209, tall() ? 197.0 : 166.0, ff.width, ff.height});
    favourites->setTag(kFavouritesTag);
    favourites->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
        if (weak.lock()) onFavoriteButtonClicked();
    });
    root->addSubview(favourites);

    loadTrafficUIs();
}

void ZVNewHomePageViewController::setContentHidden(bool hidden) {
    // Bringing a view to the front reorders the list being walked: walk a copy.
    const std::vector<std::shared_ptr<ui::View>> subviews = view()->subviews();
    // A card at rest stays hidden behind its button (the button's rounded corners would show
    // it); the walk keeps each button above its card.
    for (const auto& v : subviews) {
        if (v->tag() < 10000 || v->tag() > 10999) continue;
        auto* card = dynamic_cast<ZVCompositeTrafficView*>(v.get());
        v->setHidden(hidden || (card && !card->isOut()));
        if (!hidden) view()->bringSubviewToFront(v.get());
    }
}

// Appearance.

void ZVNewHomePageViewController::observe() {
    auto& center = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    observers_.push_back(
        center.addObserver(ns::notify::kDidEnterBackground, nullptr, [this, weak](const auto&) {
            if (!weak.lock()) return;
            willEnterBackgroundDate_ = ns::Clock::now();
            if (trafficView() && trafficView()->isFlying()) {
                trafficView()->stopFlyIn();
                trafficView()->stopAndRemoveLoadingView();
            }
            weather_->stop();
            if (shouldRefreshCurlView()) removeCurlView();
        }));
    observers_.push_back(
        center.addObserver(ns::notify::kWillEnterForeground, nullptr, [this, weak](const auto&) {
            if (!weak.lock()) return;
            weather_->startQueryWeatherEveryPeriod();
            pushTrafficWhenFromBackground();
            if (shouldRefreshCurlView()) displayCurlViewWithAnimation(false);
        }));
    observers_.push_back(center.addObserver(
        kZVPageCurlDrawErrorNotification, nullptr, [this, weak](const ns::Notification& n) {
            if (!weak.lock() || !dragCurlView_ || n.object != dragCurlView_.get()) return;
            if (shouldRefreshCurlView()) displayCurlViewWithAnimation(false);
        }));
    observers_.push_back(
        center.addObserver(kUserLocationUpdated, nullptr, [this, weak](const ns::Notification& n) {
            if (!weak.lock() || !n.object || state_ != ZVHomePageState::kAwaitingFix) return;
            setState(ZVHomePageState::kIdle);
            pushTrafficWhenLoaded();
        }));
    observers_.push_back(center.addObserver(
        kZuvoNotificationShowAppUpgradeBadge, nullptr, [this, weak](const auto&) {
            if (weak.lock())
                badge_->setHidden(!ZuvoPreference::sharedInstance().showApplicationUpgradeBadge());
        }));
}

void ZVNewHomePageViewController::viewWillAppear(bool animated) {
    ZVBaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
    weather_->startQueryWeatherEveryPeriod();
    if (state_ == ZVHomePageState::kNew) {
        setState(ZVHomePageState::kIdle);
        pushTrafficWhenLoaded();
    } else {
        loadTrafficUIs();
        resetTrafficView();
    }
    // The input preference changes on other screens (and at first launch after the page is
    // built), so the go-to button follows it at every appearance.
    refreshGotoBtnImage();
    observe();
    setHomePageForeground(true);
}

void ZVNewHomePageViewController::viewDidAppear(bool animated) {
    ZVBaseViewController::viewDidAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
    displayCurlViewWithAnimation(false);
    logEvent(home_event::kPageAppeared);
    auto app = ZuvoAppDelegate::shared();
    if (promptCommonAddressDeleteOnce(app && app->needCommonAddressDeletePrompt()))
        if (auto* window = ui::Navigator::shared().window())
            for (const auto& v : window->subviews())
                if (std::dynamic_pointer_cast<ZVCommonAddressDeletePromptView>(v))
                    deletePrompt_ = v;
    ns::RunLoop::main().schedule(0.2, [] {
        auto app = ZuvoAppDelegate::shared();
        if (app && app->mapView()) app->mapView()->setUserTrackingMode(0);
    });
    cityUpgrableCheck();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    if (!importedObserver_)
        importedObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
            kNVMCityPackImportedNotification, nullptr, [this, weak](const auto&) {
                if (weak.lock()) cityUpgrableCheck();
            });
}

void ZVNewHomePageViewController::viewWillDisappear(bool animated) {
    ZVBaseViewController::viewWillDisappear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    weather_->stop();
    stopTimer(routeQueryTimer_);
    stopTimer(locatingTimer_);
    removeSearcher();
    setMapCovered(false);
    if (auto* map = view()->viewWithTag(kMapLayerTag)) map->removeFromSuperview();
    removeCurlView();
    if (auto* curl = view()->viewWithTag(kCurlBackgroundTag)) curl->setHidden(true);
    if (auto* background = view()->viewWithTag(kBackgroundTag)) background->setHidden(false);
    // The lookups went with the searcher.
    if (state_ == ZVHomePageState::kLookingUp || state_ == ZVHomePageState::kRefreshing ||
        state_ == ZVHomePageState::kReplyHeld)
        setState(ZVHomePageState::kIdle);
    for (auto& button : buttons_)
        if (button) {
            button->setPullout(false);
            button->reset();
        }
    // The hint points at the address buttons: it goes with the page.
    if (auto prompt = deletePrompt_.lock()) prompt->removeFromSuperview();
}

void ZVNewHomePageViewController::viewDidDisappear(bool animated) {
    ZVBaseViewController::viewDidDisappear(animated);
    for (auto token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
    observers_.clear();
    ns::NotificationCenter::defaultCenter().remove(importedObserver_);
    importedObserver_ = 0;
    setHomePageForeground(false);
}

void ZVNewHomePageViewController::cityUpgrableCheck() {
    cancelUpgrableCheck();
    auto& service = NVMCityPackService::sharedInstance();
    upgrableQuery_ =
        std::make_shared<NVMUpgradableCityPackQuery>(service, service.downloadedCityPacks());
    upgrableQuery_->setUpgradableDelegate(
        std::dynamic_pointer_cast<NVMUpgradableCityPackQueryDelegate>(shared_from_this()));
    upgrableQuery_->start();
}

void ZVNewHomePageViewController::cancelUpgrableCheck() {
    if (!upgrableQuery_) return;
    upgrableQuery_->cancel();
    upgrableQuery_->setUpgradableDelegate({});
    upgrableQuery_.reset();
}

void ZVNewHomePageViewController::upgradableCityPackQuery(NVMUpgradableCityPackQuery&,
                                                          bool available,
                                                          const std::vector<NVMCityPackPtr>&) {
    if (available)
        badge_->setHidden(false);
    else if (!ZuvoPreference::sharedInstance().showApplicationUpgradeBadge())
        badge_->setHidden(true);
}

bool ZVNewHomePageViewController::badgeShown() const {
    return badge_ && !badge_->isHidden();
}

// Buttons.

void ZVNewHomePageViewController::onMoreClicked() {
    badge_->setHidden(true);
    hideTrafficViewAnimations();
    openURL("Zuvo://more", std::nullopt);
    logEvent(home_event::kMoreTapped);
}

void ZVNewHomePageViewController::onFavoriteButtonClicked() {
    hideTrafficViewAnimations();
    openURL("Zuvo://favourites", std::nullopt);
    logEvent(home_event::kFavouritesTapped);
}

void ZVNewHomePageViewController::refreshGotoBtnImage() {
    auto* go = dynamic_cast<ui::Button*>(view()->viewWithTag(kGotoTag));
    if (!go) return;
    const bool typed = ZuvoPreference::sharedInstance().preferTypeInput();
    go->setImage(gfx::Image::named(typed ? "goto_keyboard_btn_normal" : "goto_btn_normal"),
                 ui::control::kNormal);
    go->setImage(gfx::Image::named(typed ? "goto_keyboard_btn_pressed" : "goto_btn_pressed"),
                 ui::control::kHighlighted);
}

void ZVNewHomePageViewController::touchesEnded(const ui::Touches& touches) {
    if (!touches.empty()) touchEndedAt(touches.front()->locationIn(view().get()));
}

void ZVNewHomePageViewController::touchEndedAt(ui::Point p) {
    if (needPullinEditBars()) pullinEditBarsCompletion({});
    if (!trafficView()) return;
    const ui::Rect hit{trafficView()->trueOrigin().x, trafficView()->trueOrigin().y, kCardTapWidth,
                       ZVTrafficView::kHeight};
    if (hit.contains(p)) return touchUpInside(*trafficView());
    hideTrafficViewAnimated(true);
    logEvent(home_event::kTouchOutsideCard);
    setShowRate(true);
}
