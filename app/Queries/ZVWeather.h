#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Common/Model/Coord.h"
#include "Common/Query/CMEngineQuery.h"
#include "platform/ns/KeyedArchive.h"

// Today's weather at a place, as the home page shows and keeps it.
class ZVWeather : public ns::Archivable {
  public:
    // The calendar texts are those of the moment the record is made.
    ZVWeather();

    // "fine" 0 ... "snow" 12, compared exactly; any other word (or none) is 0.
    static int32_t weatherTypeForWord(const std::optional<std::string>& word);

    int32_t weatherType = 0;
    std::string weatherDescription;
    float highestTemperature = 0;
    float lowestTemperature = 0;
    std::string windPower;
    std::string washIndicator;
    std::string calender;  // "MM/dd"
    std::string week;      // Chinese week-day name
    std::string city;
    double date = 0;  // the day the weather is for, wall seconds

    std::string archiveClassName() const override { return "ZVWeather"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// A leftover holder with no user.
struct WeatherQueryResult {
    explicit WeatherQueryResult(const std::string& /*responseString*/) {}
    std::shared_ptr<ZVWeather> weather;
};

class ZVWeatherQuery;

class ZVWeatherQueryDelegate {
  public:
    virtual ~ZVWeatherQueryDelegate() = default;
    virtual void weatherQueryDidFinishWithWeather(ZVWeatherQuery& query,
                                                  std::shared_ptr<ZVWeather> weather) = 0;
    virtual void weatherQueryDidFinishWithError(ZVWeatherQuery& query, const ns::Error& error) = 0;
};

// The weather at a map coordinate.
class ZVWeatherQuery : public CMEngineJsonQuery {
  public:
    CoordPtr coordinate;
    std::weak_ptr<ZVWeatherQueryDelegate> delegate;

    std::string url() const override;

    // A parsed reply as a record, or the error it carries.
    struct Parsed {
        std::shared_ptr<ZVWeather> weather;
        std::optional<ns::Error> error;
    };
    static Parsed parseReply(const std::optional<Json::Value>& json);

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery& query,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery& query,
                                          const ns::Error& error) override;
};
