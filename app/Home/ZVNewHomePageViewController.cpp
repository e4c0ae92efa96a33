#include "app/Home/ZVNewHomePageViewController.h"

#include <cmath>
#include <ctime>
#include <typeinfo>

#include "Common/Geo/CoordConvert.h"
#include "Common/Log/WebLogger.h"
#include "Common/Model/ZVHistoryPlace.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Home/ZVCommonAddressDeletePromptView.h"
#include "app/Home/ZVHomePageWeather.h"
#include "app/Home/ZVNewWeatherView.h"
#include "app/Home/ZVPageCurlHandle.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kNetworkToast = "网络不给力哦";
constexpr const char* kNearbyText = "你就在附近哦~";
constexpr const char* kUserLocationUpdated = "VodizIvaNotificationUserLocationUpdated";
constexpr double kToastSeconds = 3;

double pageHeight() {
    return ui::Screen::main().bounds().height - 20;
}
bool tall() {
    return ui::Screen::main().bounds().height >= 568;
}
void toast(const std::string& text) {
    ZVToastView::showToast(text, kToastSeconds, {0, 0});
}
void logEvent(int event) {
    WebLogger::ZuvoLogger().sendEvenLogWithParam(event);
}
// The rating prompt may come up only when the page was not just being used.
void setShowRate(bool on) {
    if (auto app = ZuvoAppDelegate::shared()) app->setShowRate(on);
}
void setHomePageForeground(bool on) {
    if (auto app = ZuvoAppDelegate::shared()) app->setIsHomePageForeground(on);
}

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

std::shared_ptr<ZVPoi> placeFromRecord(const ZVFavouriteMyPlacePtr& record) {
    if (!record) return nullptr;
    auto poi = std::make_shared<ZVPoi>();
    poi->setName(record->caption());
    poi->setCoordinate(Coord::coordWithX(record->longitude(), record->latitude()));
    poi->setAddress(record->address());
    poi->setDataID(record->dataId());
    const int type = record->placeType();
    poi->setType(type == 0 || type == 1 ? type : 2);
    return poi;
}

}  // namespace

const std::vector<ZVCommuteWindow>& ZVNewHomePageViewController::commuteWindows() {
    static const std::vector<ZVCommuteWindow> windows = {
        {7, 9, 10, kCompanyTag, 66},  // mornings: to work
        {17, 19, 20, kHomeTag, 65},   // evenings: home
    };
    return windows;
}

const char* ZVNewHomePageViewController::routeErrorText(int code) {
    switch (code) {
        case 1007:
            return kNetworkToast;
        case 303:
            return "sorry，起终点之间没有找到可通行的路线。";
        case 307:
            return "sorry，没有找到与你输入的起点相关的信息，请尝试更换查询词。";
        case 308:
            return "sorry，没有找到你想要的目的地，请尝试更换查询词。";
        case 116:
        case 323:
            return "sorry, 该路线无法匹配到实际道路，无法进行导航";
        default:
            return "sorry，服务器连接失败，请稍后重试";
    }
}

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

// Layout.

void ZVNewHomePageViewController::loadView() {
    const double height = pageHeight();
    auto root = std::make_shared<ZVHomeView>(ui::Rect{0, 0, 320, height});
    root->setAutoresizingMask(ui::autoresizing::kFlexibleWidth | ui::autoresizing::kFlexibleHeight);
    root->setBackgroundColor(ui::Color::hex(0xDDEBC4));
    root->didHitTest = [this] { pushFlag_ = false; };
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

    auto go =
        imageButton(ZuvoPreference::sharedInstance().preferTypeInput() ? "goto_keyboard_btn_normal"
                                                                       : "goto_btn_normal",
                    ZuvoPreference::sharedInstance().preferTypeInput() ? "goto_keyboard_btn_pressed"
                                                                       : "goto_btn_pressed",
                    "去哪儿");
    ui::Rect gf = go->frame();
    go->setFrame({107, tall() ? 121.0 : 91.0, gf.width, gf.height});
    go->setTag(kGotoTag);
    go->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
        if (weak.lock()) onGotoClicked();
    });
    root->addSubview(go);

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
    for (const auto& v : view()->subviews()) {
        if (v->tag() < 10000 || v->tag() > 10999) continue;
        auto* card = dynamic_cast<ZVCompositeTrafficView*>(v.get());
        v->setHidden(hidden || (card && !card->isOut()));
        if (!hidden) view()->bringSubviewToFront(v.get());
    }
}

std::shared_ptr<ZVCommonUseAddressButton> ZVNewHomePageViewController::makeAddressButton(int tag) {
    auto& slot = buttons_[tag - kHomeTag];
    if (!slot) {
        slot = ZVCommonUseAddressButton::commonUseAddressButton();
        slot->setTag(tag);
        slot->setDelegate(
            std::dynamic_pointer_cast<ZVCommonUseAddressButtonDelegate>(shared_from_this()));
    }
    return slot;
}

std::vector<std::shared_ptr<ZVHistoryPlace>> ZVNewHomePageViewController::historyPois() const {
    std::vector<std::shared_ptr<ZVHistoryPlace>> out;
    for (const auto& place : ZuvoPreference::sharedInstance().historyKeywords()) {
        auto poi = std::dynamic_pointer_cast<ZVPoi>(place);
        if (poi && (poi->type() == 0 || poi->type() == 1)) continue;
        out.push_back(place);
    }
    return out;
}

void ZVNewHomePageViewController::loadTrafficUIs() {
    auto& favourites = ZVFavouritesManager::sharedInstance();
    auto setUp = [&](int tag, const std::string& name, const std::string& address, bool press) {
        auto button = makeAddressButton(tag);
        button->name = name;
        button->address = address;
        button->surpportPress = press;
        button->setPullout(false);
        button->reset();
        if (!button->superview()) view()->addSubview(button);
        view()->bringSubviewToFront(button.get());
    };
    auto home = favourites.home();
    auto company = favourites.company();
    setUp(kHomeTag, "回 家", home ? home->address() : "", home != nullptr);
    setUp(kCompanyTag, "去公司", company ? company->address() : "", company != nullptr);
    const auto history = historyPois();
    for (int i = 0; i < 2; ++i) {
        const int tag = kFirstHistoryTag + i;
        if (int(history.size()) > i) {
            setUp(tag, history[size_t(i)]->name(), history[size_t(i)]->address(), true);
        } else if (buttons_[tag - kHomeTag]) {
            buttons_[tag - kHomeTag]->removeFromSuperview();
            buttons_[tag - kHomeTag].reset();
        }
    }
    placeAddressButtons();

    for (int i = 0; i < 4; ++i) {
        auto& card = cards_[i];
        if (!buttons_[i]) {
            if (card) card->removeFromSuperview();
            card.reset();
            continue;
        }
        if (!card) {
            card = std::make_shared<ZVCompositeTrafficView>();
            card->setTag(kFirstCardTag + i);
            card->setDelegate(std::dynamic_pointer_cast<ZVTrafficViewDelegate>(shared_from_this()));
        }
        card->setTrueOrigin({80, buttons_[i]->frame().y});
        card->setRouteInfo(nullptr);
        card->setTrafficInfo(std::nullopt);
        if (!card->superview()) {
            card->pullinAnimated(false, {});
            view()->insertSubviewBelow(card, buttons_[i].get());
        }
    }
}

void ZVNewHomePageViewController::placeAddressButtons() {
    const bool t = tall();
    const int histories = int(bool(buttons_[2])) + int(bool(buttons_[3]));
    double homeY, gap;
    if (histories == 0) {
        homeY = t ? 315 : 233;
        gap = t ? 50 : 23;
    } else if (histories == 1) {
        homeY = t ? 261 : 236;
        gap = 19;
    } else {
        homeY = t ? 261 : 226;
        gap = t ? 19 : 3;
    }
    double y = homeY;
    for (auto& button : buttons_) {
        if (!button) continue;
        button->setOrigin({0, y});
        y += ZVCommonUseAddressButton::kHeight + gap;
    }
}

ZVCommonUseAddressButton* ZVNewHomePageViewController::buttonWithTag(int tag) const {
    if (tag < kHomeTag || tag > kSecondHistoryTag) return nullptr;
    return buttons_[tag - kHomeTag].get();
}

ZVCompositeTrafficView* ZVNewHomePageViewController::trafficViewOfButton(
    const ZVCommonUseAddressButton& button) const {
    const int i = button.tag() - kHomeTag;
    return i >= 0 && i < 4 ? cards_[i].get() : nullptr;
}

std::shared_ptr<ZVPoi> ZVNewHomePageViewController::destinationOf(
    const ZVCommonUseAddressButton& button) const {
    auto& favourites = ZVFavouritesManager::sharedInstance();
    switch (button.tag()) {
        case kHomeTag:
            return placeFromRecord(favourites.home());
        case kCompanyTag:
            return placeFromRecord(favourites.company());
        case kFirstHistoryTag:
        case kSecondHistoryTag: {
            const auto history = historyPois();
            const size_t i = size_t(button.tag() - kFirstHistoryTag);
            if (i >= history.size()) return nullptr;
            if (auto poi = std::dynamic_pointer_cast<ZVPoi>(history[i])) return poi;
            auto poi = std::make_shared<ZVPoi>();
            poi->setName(history[i]->name());
            poi->setAddress(history[i]->address());
            poi->setDataID(history[i]->dataID());
            return poi;
        }
        default:
            return nullptr;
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
            if (trafficView_ && trafficView_->isFlying()) {
                trafficView_->stopFlyIn();
                trafficView_->stopAndRemoveLoadingView();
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
            if (!weak.lock() || !n.object || !pushFlag_) return;
            pushFlag_ = false;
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
    if (firstShown_) {
        pushTrafficWhenLoaded();
        firstShown_ = false;
    } else {
        loadTrafficUIs();
        resetTrafficView();
    }
    observe();
    setHomePageForeground(true);
}

void ZVNewHomePageViewController::viewDidAppear(bool animated) {
    ZVBaseViewController::viewDidAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
    displayCurlViewWithAnimation(false);
    logEvent(10);
    auto app = ZuvoAppDelegate::shared();
    promptCommonAddressDeleteOnce(app && app->needCommonAddressDeletePrompt());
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
    if (auto* map = view()->viewWithTag(kMapLayerTag)) map->removeFromSuperview();
    removeCurlView();
    if (auto* curl = view()->viewWithTag(kCurlBackgroundTag)) curl->setHidden(true);
    if (auto* background = view()->viewWithTag(kBackgroundTag)) background->setHidden(false);
    ownFlyinAnimation_ = false;
    for (auto& button : buttons_)
        if (button) {
            button->setPullout(false);
            button->reset();
        }
}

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

void ZVNewHomePageViewController::displayCurlViewWithAnimation(bool) {
    displayMapView();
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
    setContentHidden(true);
    if (trafficView_) trafficView_->stopLoading();
}

void ZVNewHomePageViewController::curlEnded(ui::Point end, bool snapped) {
    if (auto* background = view()->viewWithTag(kBackgroundTag)) background->setHidden(false);
    if (dragCurlView_ && end.x == dragCurlView_->bottomPoint().x &&
        end.y == dragCurlView_->bottomPoint().y) {
        if (auto* curl = view()->viewWithTag(kCurlBackgroundTag)) curl->setHidden(false);
        view()->bringSubviewToFront(dragCurlView_.get());
        if (snapped && trafficView_) trafficView_->resumeLoading();
        if (ownFlyinAnimation_) {
            ownFlyinAnimation_ = false;
            if (trafficView_) {
                trafficView_->stopAndRemoveLoadingView();
                trafficView_->flyInWithCompletionBlock({});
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
    if (snapped) logEvent(14);
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 1);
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
    for (auto& button : buttons_)
        if (button && button->pullout()) button->pullinAnimatedCompletion({});
    logEvent(13);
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
            WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 1);
        });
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
    logEvent(15);
}

void ZVNewHomePageViewController::onFavoriteButtonClicked() {
    hideTrafficViewAnimations();
    openURL("Zuvo://favourites", std::nullopt);
    logEvent(12);
}

void ZVNewHomePageViewController::onGotoClicked() {
    logEvent(11);
    if (ZuvoPreference::sharedInstance().preferTypeInput()) {
        hideTrafficViewAnimated(false);
        return openTypedSearchInput(true);
    }
    if (!voiceRecognizer_) {
        voiceRecognizer_ = std::make_shared<ZVVoiceRecognizer>();
        voiceRecognizer_->setDelegate(
            std::dynamic_pointer_cast<ZVVoiceRecognizerDelegate>(shared_from_this()));
        voiceRecognizer_->setMoblog("moblog");
    }
    auto recognizer = voiceRecognizer_;
    if (auto* window = view()->window()) recognizer->presentOnView(*window);
    hideTrafficViewAnimated(true);
}

// The input screen grows out of the page as a copy of it, then the real one takes its place.
void ZVNewHomePageViewController::openTypedSearchInput(bool log) {
    const double height = pageHeight();
    auto copy = std::make_shared<ui::View>(ui::Rect{0, 0, 320, height});
    copy->setTag(kZoomCopyTag);
    copy->setBackgroundColor(ui::Color::hex(0xF7F2E5));
    auto bar = std::make_shared<ui::ImageView>(gfx::Image::named("navibar_green"));
    if (bar->image())
        bar->setFrame({0, 0, bar->image()->size().width, bar->image()->size().height});
    copy->addSubview(bar);
    auto title = std::make_shared<ui::Label>();
    title->setText("你要去什么地方？");
    title->setFont(gfx::Font::boldSystem(18));
    title->setTextColor(ui::Color::hex(0x363533));
    title->setBackgroundColor(ui::Color::clear());
    const ns::Size fit = gfx::Font::boldSystem(18).measure("你要去什么地方？");
    title->setFrame({std::round((320 - fit.width) * 0.5 - 1), std::round((44 - fit.height) * 0.5),
                     fit.width, fit.height});
    copy->addSubview(title);
    copy->setTransform(ui::AffineTransform::scale(0.5, 0.5));
    view()->addSubview(copy);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::View::animate(
        kZoomSeconds, [copy] { copy->setTransform(ui::AffineTransform::identity()); },
        [this, weak, copy, log](bool) {
            if (!weak.lock()) return;
            ui::URLAction action;
            action.path = "Zuvo://searchInput/0/0/0";
            action.animated = false;
            auto input = std::dynamic_pointer_cast<ZVSearchInputViewController>(
                ui::Navigator::shared().open(action));
            if (input) {
                input->setNeedUpdateInputPreference(true);
                input->setFromMainPage(true);
            }
            copy->removeFromSuperview();
            if (log) WebLogger::ZuvoLogger().sendSearchLogWithEvent(801, 0, 4);
        });
}

void ZVNewHomePageViewController::voiceRecognizer(
    ZVVoiceRecognizer& recognizer, const std::string& intentText,
    const std::vector<std::string>& fuzzyTexts,
    const std::vector<std::shared_ptr<QueryRecommendDetail>>& details) {
    auto shared = voiceRecognizer_;
    recognizer.dismissWithAnimation(true, [shared] {
        if (shared) shared->setState(0);
    });
    if (details.size() == 1 && details[0]) {
        CoordPtr origin = hasRecentUserPosition() ? currentCoordinate() : nullptr;
        if (!origin) {
            toast("无法定位你的当前位置，请稍后重试");
            return;
        }
        showActivityLoading();
        voiceDestName_ = intentText;
        removeSearcher();
        searcher_ = std::make_shared<ZVHomePageRouteSearcher>();
        searcher_->setDelegate(
            std::dynamic_pointer_cast<ZVRouteSearcherDelegate>(shared_from_this()));
        auto destination = ZVPoi::initWithPoi(*details[0], 2);
        ZuvoPreference::sharedInstance().addKeywordToHistory(destination);
        poi_ = destination;
        voiceSearchRoute_ = true;
        searcher_->setSearchType(2);
        if (destination->coordinate())
            searcher_->searchRouteFromOrigin(*origin, *destination->coordinate(), 4,
                                             locationAccuracy());
        WebLogger::ZuvoLogger().sendSearchLogWithEvent(801, 2, 4, 3);
    } else {
        endFuzzyWords_ = fuzzyTexts;
        ui::URLQuery query;
        query["keywords"] = fuzzyTexts;
        auto route =
            std::dynamic_pointer_cast<ZVRouteViewController>(openURL("Zuvo://NavMap", query));
        if (route) {
            route->setSelectFuzzyWord(false);
            std::vector<std::shared_ptr<Poi>> places(details.begin(), details.end());
            route->ShowRouteFromCurrentPostoDest(places, intentText, fuzzyTexts);
        }
    }
    // The card goes in but keeps the searcher just made.
    removeRouteSearcher_ = false;
    const bool loading = isLoading_;
    auto keep = poi_;
    hideTrafficViewAnimated(true);
    if (loading) poi_ = keep;
    removeRouteSearcher_ = true;
}

void ZVNewHomePageViewController::voiceRecognizerDidCancel(ZVVoiceRecognizer& recognizer) {
    auto shared = voiceRecognizer_;
    recognizer.dismissWithAnimation(true, [shared] {
        if (shared) shared->setState(0);
    });
}

void ZVNewHomePageViewController::voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer& recognizer) {
    ZuvoPreference::sharedInstance().setPreferTypeInput(true);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    recognizer.dismissWithAnimation(true, [this, weak] {
        if (weak.lock()) openTypedSearchInput(false);
    });
}

// Address buttons.

void ZVNewHomePageViewController::singleTapCommonUseAddressButton(ZVCommonUseAddressButton& b) {
    for (auto& other : buttons_)
        if (other && other->pullout()) {
            other->pullinAnimatedCompletion({});
        }
    if (b.isSelected()) {
        if (selected_ != &b) {
            hideTrafficViewAnimated(true);
            selected_ = &b;
        }
        setShowRate(true);
        hideTrafficViewAnimated(true);
        return;
    }
    if (net::Reachability::internet().status() == net::kNotReachable) {
        toast(kNetworkToast);
        setShowRate(true);
        return;
    }
    setShowRate(false);
    trafficAuto_ = false;
    onViewTrafficButtonClicked(b);
}

void ZVNewHomePageViewController::longPressedOnCommonUseAddressButton(ZVCommonUseAddressButton& b) {
    b.setBackgroundColor(ZVCommonUseAddressButton::kHighlightedPressed, false);
    for (auto& other : buttons_)
        if (other && other.get() != &b && other->pullout()) other->pullinAnimatedCompletion({});
    hideTrafficViewAnimated(true, [&b] {
        b.setBackgroundColor(ZVCommonUseAddressButton::kPressed, false);
        b.pulloutAnimatedCompletion({});
    });
}

void ZVNewHomePageViewController::touchedTrashcanOnCommonUseAddressButton(
    ZVCommonUseAddressButton& b) {
    b.surpportPress = false;
    b.reset();
    clearPlace(b);
}

// The stores are changed on the main queue: the search history is read here all the time (a
// route search adds to it), so changing it from another thread would race with those reads.
void ZVNewHomePageViewController::clearPlace(ZVCommonUseAddressButton& b) {
    auto& preference = ZuvoPreference::sharedInstance();
    auto& favourites = ZVFavouritesManager::sharedInstance();
    switch (b.tag()) {
        case kHomeTag:
            logEvent(60);
            favourites.setHome(nullptr);
            break;
        case kCompanyTag:
            favourites.setCompany(nullptr);
            break;
        case kFirstHistoryTag:
        case kSecondHistoryTag: {
            logEvent(b.tag() == kFirstHistoryTag ? 62 : 63);
            const auto history = historyPois();
            const size_t i = size_t(b.tag() - kFirstHistoryTag);
            if (i < history.size()) preference.clearHistory(history[i].get());
            closeUpHistoryButtons(b.tag());
            return;
        }
        default:
            return;
    }
    const int tag = b.tag();
    loadTrafficUIs();
    if (auto* button = buttonWithTag(tag); button && tag <= kCompanyTag) {
        if (tag == kCompanyTag) logEvent(61);
        onViewTrafficButtonClicked(*button);
    }
}

// The buttons below the cleared one slide into its place, and the next history place rises
// from the bottom edge into the freed slot, so the user sees where each address went.
void ZVNewHomePageViewController::closeUpHistoryButtons(int clearedTag) {
    auto first = buttons_[2], second = buttons_[3];
    auto dropSecond = [this] {
        if (buttons_[3]) buttons_[3]->removeFromSuperview();
        buttons_[3].reset();
        if (cards_[3]) cards_[3]->removeFromSuperview();
        cards_[3].reset();
    };
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto riseSecond = [this, weak, dropSecond](ui::Point target) {
        if (!weak.lock()) return;
        const auto history = historyPois();
        auto button = buttons_[3];
        if (history.size() < 2 || !button) return dropSecond();
        auto card = cards_[3];
        button->setHidden(true);
        button->setPullout(false);
        button->reset();
        if (card) card->setHidden(true);
        button->name = history[1]->name();
        button->address = history[1]->address();
        button->surpportPress = true;
        button->reset();
        button->setOrigin({0, pageHeight()});
        button->setHidden(false);
        button->moveupToPoint(target, [this, weak, button, card] {
            if (!weak.lock()) return;
            view()->bringSubviewToFront(button.get());
            if (card) card->setHidden(false);
        });
    };
    if (clearedTag == kSecondHistoryTag) {
        if (second) riseSecond(second->origin());
        return;
    }
    if (!first) return;
    if (!second) {
        first->removeFromSuperview();
        buttons_[2].reset();
        if (cards_[2]) cards_[2]->removeFromSuperview();
        cards_[2].reset();
        return;
    }
    first->setHidden(true);
    first->setPullout(false);
    first->reset();
    for (int i : {2, 3})
        if (cards_[size_t(i)]) cards_[size_t(i)]->setHidden(true);
    // The second button's place moves up as it is: its name stands for the address too.
    first->name = second->name;
    first->address = second->name;
    first->surpportPress = true;
    first->reset();
    const ui::Point firstOrigin = first->origin(), secondOrigin = second->origin();
    first->setOrigin(secondOrigin);
    first->setHidden(false);
    second->setHidden(true);
    view()->bringSubviewToFront(first.get());
    first->moveupToPoint(firstOrigin, [this, weak, first, riseSecond, secondOrigin] {
        if (!weak.lock()) return;
        if (cards_[2]) cards_[2]->setHidden(false);
        view()->bringSubviewToFront(first.get());
        riseSecond(secondOrigin);
    });
}

void ZVNewHomePageViewController::endMoveupCommonUseAddressButton(ZVCommonUseAddressButton&) {
    for (int i : {2, 3})
        if (buttons_[size_t(i)]) view()->bringSubviewToFront(buttons_[size_t(i)].get());
}

// Commute traffic.

bool ZVNewHomePageViewController::isNearby(const CoordPtr& here) const {
    if (!here || !poi_ || !poi_->coordinate()) return false;
    return DistanceMer(here->x(), here->y(), poi_->coordinate()->x(), poi_->coordinate()->y()) <
           kNearbyMetres;
}

void ZVNewHomePageViewController::onViewTrafficButtonClicked(ZVCommonUseAddressButton& button) {
    ZVCommonUseAddressButton* previous = selected_;
    button.setBackgroundColor(ZVCommonUseAddressButton::kHighlighted, false);
    auto& favourites = ZVFavouritesManager::sharedInstance();
    if ((button.tag() == kHomeTag && !favourites.isHomeSet()) ||
        (button.tag() == kCompanyTag && !favourites.isCompanySet())) {
        if (previous && previous != &button) hideTrafficViewAnimated(true);
        selected_ = &button;
        return showTrafficViewAnimated(true, true, false);
    }
    auto destination = destinationOf(button);
    if (!destination) return;
    poi_ = destination;
    ZVCompositeTrafficView* card = trafficViewOfButton(button);
    if (card) card->setMessage(std::nullopt);
    if (isNearby(currentCoordinate())) {
        if (card) card->setMessage(kNearbyText);
        if (previous != &button) {
            hideTrafficViewAnimated(true);
            poi_ = destination;
        }
        selected_ = &button;
        return showTrafficViewAnimated(true, false, true);
    }
    if (previous == &button) {
        poi_ = destination;
        return showTrafficViewAnimated(false, false, false);
    }
    hideTrafficViewAnimated(true);
    selected_ = &button;
    poi_ = destination;
    showTrafficViewAnimated(true, false, false);
}

void ZVNewHomePageViewController::showTrafficViewAnimated(bool animated, bool sample, bool nearby) {
    if (!selected_) return;
    ZVCompositeTrafficView* card = trafficViewOfButton(*selected_);
    if (!card) return;
    trafficView_ = card;
    if (nearby) return pulloutTrafficView(*card, animated, {});
    if (sample) {
        auto& favourites = ZVFavouritesManager::sharedInstance();
        std::optional<std::string> hint;
        if (selected_->tag() == kHomeTag && !favourites.isHomeSet()) {
            logEvent(16);
            hint = "点击添加位置，看回家路况";
        } else if (selected_->tag() == kCompanyTag && !favourites.isCompanySet()) {
            logEvent(20);
            hint = "点击添加位置，看上班路况";
        }
        card->setRouteInfo(nullptr);
        card->setTrafficInfo(std::nullopt);
        card->setHintText(hint);
        return pulloutTrafficView(*card, animated, {});
    }
    card->setHintText(std::nullopt);
    card->setRouteInfo(nullptr);
    card->setTrafficInfo(std::nullopt);
    card->stopFlyIn();
    card->showStaticLoading();
    card->startLoading();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    pulloutTrafficView(*card, animated, [this, weak] {
        if (weak.lock()) updatePushInfo();
    });
    static constexpr int kSlideEvents[] = {19, 24, 26, 28};
    logEvent(kSlideEvents[card->tag() - kFirstCardTag]);
}

void ZVNewHomePageViewController::pulloutTrafficView(ZVCompositeTrafficView& card, bool animated,
                                                     std::function<void()> completion) {
    ZVCommonUseAddressButton* button = buttonWithTag(card.tag() - kFirstCardTag + kHomeTag);
    if (button) {
        view()->bringSubviewToFront(button);
        button->setSelected(true);
    }
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ZVCompositeTrafficView* shown = &card;
    card.pulloutAnimated(animated, [this, weak, shown, completion] {
        if (!weak.lock()) return;
        view()->bringSubviewToFront(shown);
        if (completion) completion();
    });
}

void ZVNewHomePageViewController::updatePushInfo() {
    stopTimer(locatingTimer_);
    if (!currentCoordinate()) return startLocatingTimer();
    onUserLocated();
}

void ZVNewHomePageViewController::onUserLocated() {
    if (isNearby(currentCoordinate())) {
        if (trafficView_) {
            trafficView_->stopAndRemoveLoadingView();
            trafficView_->setMessage(kNearbyText);
        }
        if (isLoading_) hideActivityLoading();
        return showTrafficViewAnimated(false, false, true);
    }
    updateRouteAndTimer();
}

void ZVNewHomePageViewController::startLocatingTimer() {
    locatingTryCount_ = 0;
    stopTimer(locatingTimer_);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    locatingTimer_ = ns::Timer::scheduled(1, true, [this, weak] {
        if (weak.lock()) tryLocate();
    });
}

void ZVNewHomePageViewController::tryLocate() {
    ++locatingTryCount_;
    if (currentCoordinate()) {
        stopTimer(locatingTimer_);
        return onUserLocated();
    }
    if (locatingTryCount_ < kLocateTries) return;
    stopTimer(locatingTimer_);
    hideTrafficViewAnimated(true);
    hideActivityLoading();
    toast("无法获得你的当前位置哦");
}

void ZVNewHomePageViewController::removeSearcher() {
    if (!searcher_) return;
    searcher_->setDelegate({});
    searcher_.reset();
}

void ZVNewHomePageViewController::updateRouteWithAnimation(bool animated) {
    routeCallbackNeedAnimation_ = animated;
    removeSearcher();
    routeInfo_.reset();
    searcher_ = std::make_shared<ZVHomePageRouteSearcher>();
    searcher_->setDelegate(std::dynamic_pointer_cast<ZVRouteSearcherDelegate>(shared_from_this()));
    CoordPtr origin = currentCoordinate();
    const double range = locationAccuracy();
    if (!origin || !poi_ || !poi_->coordinate()) return;
    if (poi_->name() == "我的家" || poi_->name() == "我的公司") {
        poi_->setType(poi_->name() == "我的公司" ? 1 : 0);
        ZuvoPreference::sharedInstance().addKeywordToHistory(poi_);
    }
    shareTraffic_ = false;
    searcher_->setSearchType(4);
    searcher_->searchRouteFromOrigin(*origin, *poi_->coordinate(), range);
}

void ZVNewHomePageViewController::updateRouteAndTimer() {
    updateRouteWithAnimation(true);
    stopTimer(routeQueryTimer_);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    routeQueryTimer_ = ns::Timer::scheduled(kRouteRefreshSeconds, true, [this, weak] {
        if (!weak.lock()) return;
        logEvent(31);
        if (poi_) updateRouteWithAnimation(false);
    });
}

void ZVNewHomePageViewController::successWithRouteSearcher(
    ZVRouteSearcher&, const DriveNavigationInfoPtr& route, const TrafficSegments& traffic,
    const std::vector<Json::Value>& summaries) {
    logEvent(trafficAuto_ ? 67 : 68);
    if (voiceSearchRoute_) {
        voiceSearchRoute_ = false;
        WebLogger::ZuvoLogger().sendSearchLogWithEvent(801, 2, 0, 3, 1);
    }
    routeInfo_ = route;
    trafficInfo_ = traffic;
    if (selected_) poi_ = destinationOf(*selected_);
    routeSummaries_ = summaries;
    if (isLoading_) {
        hideActivityLoading();
        return showRoute();
    }
    if (!trafficView_) return;
    trafficView_->setRouteInfo(route);
    trafficView_->setMessage(std::nullopt);
    trafficView_->setRouteInfo(route);
    trafficView_->setTrafficInfo(ZVCompositeTrafficView::verifiedTrafficInfo(traffic));
    if (dragCurlView_ && dragCurlView_->isDragging()) {
        ownFlyinAnimation_ = true;  // shown when the cover falls back
    } else if (routeCallbackNeedAnimation_) {
        trafficView_->stopAndRemoveLoadingView();
        trafficView_->flyInWithCompletionBlock({});
    }
    if (shareTraffic_) {
        shareTraffic_ = false;
        hideActivityLoading();
        openURL("Zuvo://trafficShare", shareQuery());
    }
}

void ZVNewHomePageViewController::failWithRouteSearcher(ZVRouteSearcher& searcher) {
    toast(routeErrorText(searcher.routeError()));
    hideTrafficViewAnimated(true);
    hideActivityLoading();
}

void ZVNewHomePageViewController::hideTrafficViewAnimated(bool animated,
                                                          std::function<void()> completion) {
    ZVCompositeTrafficView* card = selected_ ? trafficViewOfButton(*selected_) : nullptr;
    ZVCommonUseAddressButton* button = selected_;
    stopTimer(locatingTimer_);
    trafficInfo_.reset();
    routeInfo_.reset();
    if (!isLoading_) poi_.reset();
    trafficView_ = nullptr;
    if (removeRouteSearcher_) removeSearcher();
    selected_ = nullptr;
    if (!card) {
        if (completion) completion();
        return;
    }
    card->stopLoading();
    // Held by the completion: the page may let go of them before the slide ends.
    auto heldCard = std::static_pointer_cast<ZVCompositeTrafficView>(card->shared_from_this());
    std::shared_ptr<ZVCommonUseAddressButton> heldButton =
        button ? std::static_pointer_cast<ZVCommonUseAddressButton>(button->shared_from_this())
               : nullptr;
    card->pullinAnimated(animated, [card = heldCard, button = heldButton, completion] {
        card->stopAndRemoveLoadingView();
        card->clearContents();
        if (button) {
            if (button->actionType() == 0)
                button->setBackgroundColor(ZVCommonUseAddressButton::kUnpressed, false);
            button->setSelected(false);
        }
        if (completion) completion();
    });
}

void ZVNewHomePageViewController::hideTrafficViewAnimations() {
    for (auto& card : cards_)
        if (card && card.get() != trafficView_) {
            card->pullinAnimated(false, {});
            card->stopAndRemoveLoadingView();
            card->clearContents();
        }
    hideTrafficViewAnimated(false);
}

void ZVNewHomePageViewController::resetTrafficView() {
    if (!selected_) return hideTrafficViewAnimations();
    if (trafficView_) {
        trafficView_->clearContents();
        trafficView_->stopAndRemoveLoadingView();
    }
    onViewTrafficButtonClicked(*selected_);
}

void ZVNewHomePageViewController::pushTrafficWhenLoaded() {
    const std::time_t now = std::time_t(ns::Clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    const int weekday = local.tm_wday + 1;  // 1 is Sunday
    auto& favourites = ZVFavouritesManager::sharedInstance();
    if (weekday >= 2 && weekday <= 6) {
        for (const auto& w : commuteWindows()) {
            const bool inside = (local.tm_hour >= w.firstHour && local.tm_hour <= w.lastHour) ||
                                (local.tm_hour == w.endHour && local.tm_min == 0);
            if (!inside) continue;
            ZVCommonUseAddressButton* button = buttonWithTag(w.buttonTag);
            if (!button) return;
            auto destination = destinationOf(*button);
            CoordPtr here = currentCoordinate();
            if (!here && destination) {
                pushFlag_ = true;
                return;
            }
            if (destination && destination->coordinate() && here &&
                DistanceMer(here->x(), here->y(), destination->coordinate()->x(),
                            destination->coordinate()->y()) < kNearbyMetres)
                return;
            onViewTrafficButtonClicked(*button);
            trafficAuto_ = true;
            logEvent(w.event);
            return;
        }
    }
    if (!favourites.isHomeSet())
        if (auto* home = buttonWithTag(kHomeTag)) onViewTrafficButtonClicked(*home);
}

void ZVNewHomePageViewController::pushTrafficWhenFromBackground() {
    if (willEnterBackgroundDate_ &&
        ns::Clock::now() - *willEnterBackgroundDate_ >= kLongBackgroundSeconds)
        pushTrafficWhenLoaded();
}

// Hand-over to the route and share screens.

std::optional<std::string> ZVNewHomePageViewController::destination() const {
    if (!selected_) return std::nullopt;
    switch (selected_->tag()) {
        case kHomeTag:
            return "回家";
        case kCompanyTag:
            return "去公司";
        case kFirstHistoryTag:
        case kSecondHistoryTag:
            return "去" + (poi_ ? poi_->name() : std::string());
        default:
            return std::nullopt;
    }
}

void ZVNewHomePageViewController::showActivityLoading() {
    isLoading_ = true;
    if (loadingView_) loadingView_->hide();
    loadingView_ = std::make_shared<ZVActivityLoadingView>(nullptr, "正在查询，请稍侯", true, true);
    loadingView_->setDelegate(
        std::dynamic_pointer_cast<ZVActivityLoadingViewDelegate>(shared_from_this()));
    loadingView_->show();
}

void ZVNewHomePageViewController::hideActivityLoading() {
    isLoading_ = false;
    if (loadingView_) loadingView_->hide();
    loadingView_.reset();
}

void ZVNewHomePageViewController::touchCancelActivityLoadingView(ZVActivityLoadingView&) {
    isLoading_ = false;
    hideActivityLoading();
    hideTrafficViewAnimated(true);
}

void ZVNewHomePageViewController::touchUpInside(ZVCompositeTrafficView& card) {
    if (typeid(card) != typeid(ZVCompositeTrafficView)) return;
    if (card.message()) {
        updateRouteWithAnimation(false);
        card.stopLoading();
        return showActivityLoading();
    }
    if (card.isShowingSampleText()) {
        if (!selected_) return;
        if (selected_->tag() == kCompanyTag) {
            openURL("Zuvo://searchInput/2/1/1", std::nullopt);
            logEvent(21);
        } else if (selected_->tag() == kHomeTag) {
            openURL("Zuvo://searchInput/1/1/1", std::nullopt);
            logEvent(17);
        }
        return;
    }
    if (routeInfo_) return showRoute();
    if (&card == trafficView_ && searcher_) {
        card.stopLoading();
        showActivityLoading();
    }
}

void ZVNewHomePageViewController::showRoute() {
    ui::URLQuery query;
    query["map.type"] = 1;
    if (!endFuzzyWords_.empty()) query = {{"keywords", endFuzzyWords_}};
    auto opened = openURL("Zuvo://NavMap", query);
    std::string startName = userLocationSubtitle().value_or("未知道路");
    std::string endName;
    if (voiceDestName_) {
        endName = *voiceDestName_;
        voiceDestName_.reset();
    } else if (selected_) {
        switch (selected_->tag()) {
            case kHomeTag:
                endName = "家", logEvent(23);
                break;
            case kCompanyTag:
                endName = "公司", logEvent(25);
                break;
            case kFirstHistoryTag:
                endName = poi_ ? poi_->name() : "", logEvent(27);
                break;
            case kSecondHistoryTag:
                endName = poi_ ? poi_->name() : "", logEvent(29);
                break;
            default:
                break;
        }
    }
    auto start = std::make_shared<ZVPoi>();
    if (routeInfo_) {
        start->setDataID(routeInfo_->startUID);
        start->setAddress(routeInfo_->startCity);
        start->setCoordinate(routeInfo_->startCoord);
    }
    start->setName(startName);
    auto screen = std::dynamic_pointer_cast<ZVRouteViewController>(opened);
    if (!screen || !routeInfo_ || !poi_) return;
    ui::URLQuery params;
    params[kNavMapRouteParamStartName] = startName;
    params[kNavMapRouteParamEndName] = endName;
    params[kNavMapRouteParamStartPoi] = start;
    params[kNavMapRouteParamEndPoi] = poi_;
    // A route without a traffic record goes with an empty one: the route screen needs the key.
    params[kNavTrafficInfo] = trafficInfo_.value_or(TrafficSegments{});
    screen->setFirstRoute(routeInfo_, routeSummaries_, params);
    endFuzzyWords_.clear();
}

ui::URLQuery ZVNewHomePageViewController::shareQuery() const {
    ui::URLQuery query;
    query["route info"] = routeInfo_;
    query["traffic info"] = trafficInfo_.value_or(TrafficSegments{});
    query["destination"] = destination().value_or("");
    return query;
}

void ZVNewHomePageViewController::shareTrafficWithTrafficView(ZVCompositeTrafficView& card) {
    if (trafficInfo_ && routeInfo_) {
        openURL("Zuvo://trafficShare", shareQuery());
    } else {
        routeInfo_.reset();
        showActivityLoading();
        isLoading_ = false;
        // A fresh lookup, so that a reply surely comes to close the loading view; without a
        // place or a position none can start, and the loading view goes at once.
        updateRouteWithAnimation(false);
        if (searcher_ && !searcher_->requests().empty())
            shareTraffic_ = true;
        else
            hideActivityLoading();
    }
    const int index = card.tag() - kFirstCardTag;
    if (index >= 0 && index < 4) logEvent(32 + index);
}

void ZVNewHomePageViewController::touchesEnded(const ui::Touches& touches) {
    if (!touches.empty()) touchEndedAt(touches.front()->locationIn(view().get()));
}

void ZVNewHomePageViewController::touchEndedAt(ui::Point p) {
    for (auto& button : buttons_)
        if (button && button->pullout()) button->pullinAnimatedCompletion({});
    if (!trafficView_) return;
    const ui::Rect hit{trafficView_->trueOrigin().x, trafficView_->trueOrigin().y,
                       ZVCompositeTrafficView::kWidth, trafficView_->frame().height};
    if (hit.contains(p)) return touchUpInside(*trafficView_);
    hideTrafficViewAnimated(true);
    logEvent(30);
    setShowRate(true);
}
