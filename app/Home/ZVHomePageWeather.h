#pragma once

#include <functional>
#include <memory>

#include "Common/Model/Coord.h"
#include "app/Queries/ZVWeather.h"

class ZVNewWeatherView;
namespace ns {
class Timer;
}

inline constexpr double kWeatherRefreshSeconds = 7200;
inline constexpr double kWeatherRetrySeconds = 1;
inline constexpr int kWeatherRetriesBeforeFallback = 5;
inline constexpr const char* kWeatherErrorDomain = "domain.queryweather";

// The home page's weather lookups: at the user's position, waiting up to six 1 s ticks for a
// first fix before falling back to the last place the weather arrived for, and again every
// 7200 s while the page shows. Main thread only.
class ZVHomePageWeather : public ZVWeatherQueryDelegate,
                          public std::enable_shared_from_this<ZVHomePageWeather> {
  public:
    // Where the last weather arrived for, in map units; read and written through the
    // preferences ("longitude" and "latitude" hold map x and y).
    struct Remembered {
        std::function<double()> longitude, latitude;
        std::function<void(double)> setLongitude, setLatitude;
    };

    ZVHomePageWeather(std::shared_ptr<ZVNewWeatherView> card,
                      std::function<CoordPtr()> currentCoordinate, Remembered remembered);
    ~ZVHomePageWeather() override;

    // A lookup now.
    void queryWeather();
    // Appearance and return to the foreground: a lookup and a fresh 7200 s timer.
    void startQueryWeatherEveryPeriod();
    // Disappearance and background: no timer, no query, no retries.
    void stop();

    void weatherQueryDidFinishWithWeather(ZVWeatherQuery& query,
                                          std::shared_ptr<ZVWeather> weather) override;
    void weatherQueryDidFinishWithError(ZVWeatherQuery& query, const ns::Error& error) override;

    const std::shared_ptr<ZVWeatherQuery>& weatherQuery() const { return weatherQuery_; }
    bool isWaitingForPosition() const { return retryTimer_ != nullptr; }
    bool isRefreshing() const { return weatherQueryTimer_ != nullptr; }

  private:
    void removeWeatherQuery();
    void removeQueryWeatherTimer();
    void startQueryWeatherTimer();
    void tryQueryWeather();
    void runQuery(CoordPtr at);
    void showFailure(const std::optional<ns::Error>& error);

    std::shared_ptr<ZVNewWeatherView> card_;
    std::function<CoordPtr()> currentCoordinate_;
    Remembered remembered_;
    std::shared_ptr<ZVWeatherQuery> weatherQuery_;
    std::shared_ptr<ns::Timer> weatherQueryTimer_;
    std::shared_ptr<ns::Timer> retryTimer_;
    int queryWeatherCount_ = 0;
};
