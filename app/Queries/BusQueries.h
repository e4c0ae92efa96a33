#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "Common/Query/CMEngineQuery.h"
#include "app/Queries/BusModels.h"
#include "app/Queries/QMDriveNavigationQueryByName.h"

// The bus queries; no screen runs them any more, but their requests stay as they were.

inline constexpr const char* kBusQueryErrorDomain = "BusQueryErrorDomain";
// A line query with neither a line id nor a station id has nothing to ask.
inline constexpr int kBusQueryErrorNothingToAsk = 1;

class BusTransferQueryParams : public QueryParams {
  public:
    int32_t swLimit = 0, maxNum = 0, searchCount = 0;
    std::string city, maxDist, startType, endType, startDesc, endDesc, start, end;
    std::vector<std::string> startLineUids, endLineUids;
    BoundPtr bound;  // not sent

    // Reads 8 while nothing else is stored; the address sends what is stored.
    int32_t tactic() const { return tactic_ == 0 ? 8 : tactic_; }
    void setTactic(int32_t t) { tactic_ = t; }

    std::string makeUrl() const override;

  private:
    int32_t tactic_ = 0;
};

class QMAroundBusQuery;
class QMBusLineQuery;
class QMBusTransferQuery;
class QMBusTransferDetailQuery;

class QMAroundBusQueryDelegate {
  public:
    virtual ~QMAroundBusQueryDelegate() = default;
    // Nothing when the reply names no station.
    virtual void aroundBusQueryDidFinishWithResult(
        QMAroundBusQuery&,
        const std::optional<std::vector<std::shared_ptr<AroundBusStation>>>&) = 0;
    virtual void aroundBusQueryDidFinishWithError(QMAroundBusQuery&, const ns::Error&) {}
};

class QMBusLineQueryDelegate {
  public:
    virtual ~QMBusLineQueryDelegate() = default;
    virtual void busLineQueryDidFinishWithResult(QMBusLineQuery&, std::shared_ptr<BusLine>) = 0;
    virtual void busLineQueryDidFinishWithError(QMBusLineQuery&, const ns::Error&) = 0;
};

class QMBusTransferQueryDelegate {
  public:
    virtual ~QMBusTransferQueryDelegate() = default;
    virtual void busTransferQueryDidFinishWithResult(QMBusTransferQuery&,
                                                     std::shared_ptr<BusTransferResult>) {}
    virtual void busTransferQueryDidFinishWithError(QMBusTransferQuery&, const ns::Error&) {}
};

class QMBusTransferDetailQueryDelegate {
  public:
    virtual ~QMBusTransferDetailQueryDelegate() = default;
    virtual void busTransferDetailQueryDidFinishWithResult(QMBusTransferDetailQuery&,
                                                           std::shared_ptr<BusTransferDetail>) {}
    virtual void busTransferDetailQueryDidFinishWithError(QMBusTransferDetailQuery&,
                                                          const ns::Error&) {}
};

// Stations around a data id or, without one, a coordinate; with neither a run does nothing.
class QMAroundBusQuery : public CMEngineJsonQuery {
  public:
    std::string dataId;
    CoordPtr coordinate;
    std::weak_ptr<QMAroundBusQueryDelegate> delegate;

    std::string url() const override;
    void executeAsynchronous();

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) override;
};

class QMBusLineQuery : public CMEngineJsonQuery {
  public:
    int64_t lineUID = 0;
    std::string stationId;
    std::weak_ptr<QMBusLineQueryDelegate> delegate;

    std::string url() const override;
    // With neither a line id nor a station id the delegate hears kBusQueryErrorNothingToAsk.
    void executeAsynchronous();

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) override;
};

class QMBusTransferQuery : public CMEngineJsonQuery {
  public:
    explicit QMBusTransferQuery(std::shared_ptr<BusTransferQueryParams> params)
        : params(std::move(params)) {
        setNeedHandleEngineError(true);
    }

    std::shared_ptr<BusTransferQueryParams> params;
    std::weak_ptr<QMBusTransferQueryDelegate> delegate;

    std::string url() const override { return params ? params->makeUrl() : std::string(); }

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) override;
};

class QMBusTransferDetailQuery : public CMEngineJsonQuery {
  public:
    QMBusTransferDetailQuery(std::shared_ptr<BusTransferRoute> route, int32_t index)
        : route(std::move(route)), index(index) {
        setNeedHandleEngineError(true);
    }

    std::shared_ptr<BusTransferRoute> route;
    int32_t index = 0;
    std::weak_ptr<QMBusTransferDetailQueryDelegate> delegate;

    // Empty when the route has no group at `index`.
    std::string url() const override;

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) override;
};
