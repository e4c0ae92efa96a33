#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <json/value.h>

#include "Common/Model/Bound.h"
#include "Common/Model/Coord.h"
#include "platform/net/Request.h"

// The province and city a map rectangle lies in.
struct QMCityInfo {
    static constexpr uint32_t kNoLevel = 2147483647;

    std::optional<std::string> province;
    uint32_t provinceLevel = kNoLevel;
    CoordPtr provinceCenter;
    std::optional<std::string> city;
    uint32_t cityLevel = kNoLevel;
    CoordPtr cityCenter;

    // The city when set, else the province.
    std::optional<std::string> name() const { return city ? city : province; }
};

class QMCityInfoQuery;

class QMCityInfoQueryDelegate {
  public:
    virtual ~QMCityInfoQueryDelegate() = default;
    // Nothing when the request failed or the service reported an error without a place.
    virtual void cityInfoQuery(QMCityInfoQuery&, std::shared_ptr<QMCityInfo>) {}
};

// Asks the city-info service about one rectangle. Main thread only; freeing the query cancels
// its request, so no message reaches a freed delegate.
class QMCityInfoQuery {
  public:
    QMCityInfoQuery() = default;
    ~QMCityInfoQuery();
    QMCityInfoQuery(const QMCityInfoQuery&) = delete;
    QMCityInfoQuery& operator=(const QMCityInfoQuery&) = delete;

    BoundPtr bound;
    std::weak_ptr<QMCityInfoQueryDelegate> delegate;

    // Cancels the current request and sends a new one.
    void query();
    void cancel();
    std::string requestAddress() const;

    // The whole country, for replies that name no place.
    static std::shared_ptr<QMCityInfo> country();
    // One place object of a reply: name, and centre and level from a "c" of three entries.
    static void getCenter(CoordPtr& center, uint32_t& level, std::optional<std::string>& name,
                          const Json::Value& place);
    // The record a reply stands for; nothing for a reply that reports an error and no place.
    static std::shared_ptr<QMCityInfo> cityInfoFromReply(const std::optional<Json::Value>& json);

  private:
    void handle(net::Request& request, bool finished);

    std::shared_ptr<net::Request> request_;
};
