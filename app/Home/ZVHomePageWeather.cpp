#include "app/Home/ZVHomePageWeather.h"

#include "app/Home/ZVNewWeatherView.h"
#include "app/Kit/ZVToastView.h"
#include "platform/ns/Timer.h"

namespace {
constexpr const char* kNetworkToast = "网络不给力哦";
constexpr double kToastSeconds = 3;
}  // namespace

ZVHomePageWeather::ZVHomePageWeather(std::shared_ptr<ZVNewWeatherView> card,
                                     std::function<CoordPtr()> currentCoordinate,
                                     Remembered remembered)
    : card_(std::move(card)),
      currentCoordinate_(std::move(currentCoordinate)),
      remembered_(std::move(remembered)) {}

ZVHomePageWeather::~ZVHomePageWeather() {
    if (weatherQueryTimer_) weatherQueryTimer_->invalidate();
    if (retryTimer_) retryTimer_->invalidate();
    removeWeatherQuery();
}

void ZVHomePageWeather::removeWeatherQuery() {
    if (!weatherQuery_) return;
    weatherQuery_->cancel();
    weatherQuery_->delegate.reset();
    weatherQuery_.reset();
}

void ZVHomePageWeather::removeQueryWeatherTimer() {
    if (retryTimer_) retryTimer_->invalidate();
    retryTimer_.reset();
    removeWeatherQuery();
}

void ZVHomePageWeather::runQuery(CoordPtr at) {
    removeWeatherQuery();
    weatherQuery_ = std::make_shared<ZVWeatherQuery>();
    weatherQuery_->delegate = weak_from_this();
    weatherQuery_->coordinate = std::move(at);
    weatherQuery_->executeAsynchronous();
}

void ZVHomePageWeather::queryWeather() {
    if (CoordPtr here = currentCoordinate_ ? currentCoordinate_() : nullptr)
        return runQuery(Coord::coordWithX(here->x(), here->y()));
    startQueryWeatherTimer();
}

void ZVHomePageWeather::startQueryWeatherTimer() {
    removeQueryWeatherTimer();
    queryWeatherCount_ = 0;
    std::weak_ptr<ZVHomePageWeather> weak = weak_from_this();
    retryTimer_ = ns::Timer::scheduled(kWeatherRetrySeconds, true, [weak] {
        if (auto self = weak.lock()) self->tryQueryWeather();
    });
}

void ZVHomePageWeather::tryQueryWeather() {
    if (queryWeatherCount_ < kWeatherRetriesBeforeFallback) {
        CoordPtr here = currentCoordinate_ ? currentCoordinate_() : nullptr;
        if (!here) {
            ++queryWeatherCount_;
            return;
        }
        removeQueryWeatherTimer();
        return runQuery(Coord::coordWithX(here->x(), here->y()));
    }
    removeQueryWeatherTimer();
    const double x = remembered_.longitude ? remembered_.longitude() : 0;
    const double y = remembered_.latitude ? remembered_.latitude() : 0;
    if (x > 1.0 && y > 1.0) return runQuery(Coord::coordWithX(x, y));
    showFailure(std::nullopt);
}

void ZVHomePageWeather::startQueryWeatherEveryPeriod() {
    queryWeather();
    if (weatherQueryTimer_) weatherQueryTimer_->invalidate();
    std::weak_ptr<ZVHomePageWeather> weak = weak_from_this();
    weatherQueryTimer_ = ns::Timer::scheduled(kWeatherRefreshSeconds, true, [weak] {
        if (auto self = weak.lock()) self->queryWeather();
    });
}

void ZVHomePageWeather::stop() {
    if (weatherQueryTimer_) weatherQueryTimer_->invalidate();
    weatherQueryTimer_.reset();
    removeQueryWeatherTimer();
}

void ZVHomePageWeather::showFailure(const std::optional<ns::Error>& error) {
    card_->setWeather(nullptr);
    card_->setError(error.value_or(ns::Error(kWeatherErrorDomain, 0)));
    ZVToastView::showToast(kNetworkToast, kToastSeconds, ui::Point{0, 0});
}

void ZVHomePageWeather::weatherQueryDidFinishWithWeather(ZVWeatherQuery& query,
                                                         std::shared_ptr<ZVWeather> weather) {
    card_->setWeather(std::move(weather));
    if (query.coordinate) {
        if (remembered_.setLongitude) remembered_.setLongitude(query.coordinate->x());
        if (remembered_.setLatitude) remembered_.setLatitude(query.coordinate->y());
    }
}

void ZVHomePageWeather::weatherQueryDidFinishWithError(ZVWeatherQuery&, const ns::Error& error) {
    showFailure(error);
}
