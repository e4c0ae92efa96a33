#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Common/Model/Bound.h"
#include "Common/Model/Coord.h"
#include "Common/Query/CMEngineQuery.h"
#include "app/Queries/PoiFeature.h"
#include "platform/net/Request.h"
#include "platform/ns/Error.h"

// Under this key the user info of a server-reported search error carries the page the reply
// held (its "response" object; an empty dictionary when there is none).
inline constexpr const char* kPoiSearchErrorUserInfoResultKey = "kPoiSearchErrorUserInfoResultKey";
// The engine error id sent when a reply says "error" but holds no error record.
inline constexpr int32_t kPoiSearchUnknownEngineErrorId = -1;

class PoiSearch;

// The most places one result page keeps.
inline constexpr size_t kMaxPoiFeaturesPerPage = 100;

// Both messages are optional: a delegate says which it takes, and nothing is sent that it
// does not take.
class PoiSearchDelegate {
  public:
    virtual ~PoiSearchDelegate() = default;
    virtual bool answersResult() const { return true; }
    virtual bool answersError() const { return true; }
    // The page, or nothing for a reply that was no JSON or had no "response".
    virtual void poiSearchWithResult(PoiSearch&, std::shared_ptr<PoiQueryResult>) {}
    // `page` is the page a server-reported error came with (none for other failures).
    virtual void poiSearchWithError(PoiSearch&, const ns::Error&,
                                    std::shared_ptr<PoiQueryResult> /*page*/) {}
};

// The application's place search: one request at a time, each start replacing the last.
// Main thread only. Created through std::make_shared so that pages can keep their search.
class PoiSearch : public std::enable_shared_from_this<PoiSearch> {
  public:
    // 0: keyword in a bound or a city; 1: keyword around a centre; 2: one place by data id.
    explicit PoiSearch(int32_t type = 0) : type(type) {}  // initWithType:
    ~PoiSearch();
    PoiSearch(const PoiSearch&) = delete;
    PoiSearch& operator=(const PoiSearch&) = delete;

    std::weak_ptr<PoiSearchDelegate> delegate;
    int32_t type = 0;
    std::string keyword;
    std::string city;
    BoundPtr bound;
    int32_t boundFlag = 0;
    CoordPtr center;
    std::string dataId;
    int32_t level = -1;  // sent only above 0
    uint32_t pageNum = 1;
    uint32_t numPerPage = 10;
    int32_t choicely = 0;
    int32_t location_sort = 0;

    void startQuery();
    void startQueryHasMoblog(bool moblog);
    void startMoveQuery();
    void queryWithMoveSearch(bool move);
    // Throws ns::Exception for a type other than 0, 1 and 2.
    std::string urlWithMoveSearch(bool move) const;
    // Stops the request in flight; no delegate message follows.
    void cancel();
    bool isMoveQuery() const { return move_; }
    bool isRunning() const { return request_ != nullptr; }

    // Nothing without a reply or without its "response" object.
    std::shared_ptr<PoiQueryResult> parseResultFromJson(const std::optional<Json::Value>& json);

  private:
    void didFinishRequest(net::Request& request);
    void didFailRequest(net::Request& request);
    void handleJson(const std::optional<Json::Value>& json);
    void handleError(const ns::Error& error);
    void hideIndicator();

    bool moblog_ = false;
    bool move_ = false;
    bool indicatorShown_ = false;
    std::shared_ptr<net::Request> request_;
};

class PoiDetailQuery;

class PoiDetailQueryDelegate {
  public:
    virtual ~PoiDetailQueryDelegate() = default;
    // Whether the delegate takes the message at all; nothing is sent when it does not.
    virtual bool answersDetail() const { return true; }
    // The parsed reply, or nothing after a failure.
    virtual void poiDetailQuery(PoiDetailQuery&, const std::optional<Json::Value>& /*detail*/,
                                const PoiFeaturePtr& /*feature*/) {}
};

// The details of one place; engine errors inside the reply stay in the reply.
class PoiDetailQuery : public CMEngineJsonQuery {
  public:
    explicit PoiDetailQuery(PoiFeaturePtr feature) : feature(std::move(feature)) {}

    PoiFeaturePtr feature;
    std::weak_ptr<PoiDetailQueryDelegate> detailQueryDelegate;

    // Empty without a feature.
    std::string url() const override;

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error&) override;
};
