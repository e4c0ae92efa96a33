#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "Common/Model/Coord.h"
#include "Common/Query/CMEngineQuery.h"
#include "Common/Query/EngineJSONQuery.h"
#include "app/Queries/DriveNavParser.h"
#include "app/Queries/QMDriveNavigationQueryByName.h"
#include "platform/ns/KeyedArchive.h"

// The older engine interface's route and taxi-fare queries and their parameter records.

class DriveQueryParams : public QueryParams {
  public:
    int32_t tactic = 0;
    int32_t exactRoute = 1;
    std::string startType, startDesc, endType, endDesc;
    BoundPtr bound;
    int32_t level = 0;
    bool navigate = false;

    std::string makeUrl() const override;
};

// The older place search's parameters; nothing sends them.
class PoiQueryParams : public QueryParams {
  public:
    static std::shared_ptr<PoiQueryParams> queryParamsWithKeywordUnderBound(
        const std::string& keyword, BoundPtr bound, uint32_t page);
    static std::shared_ptr<PoiQueryParams> queryParamsWithKeywordAroundCoordinate(
        const std::string& keyword, const Coord& center, uint32_t page);
    static std::shared_ptr<PoiQueryParams> queryParamsOfCategoryWithKeyword(
        const std::string& keyword, BoundPtr bound, uint32_t page);
    static std::shared_ptr<PoiQueryParams> queryParamsWithDataId(const std::string& dataId);
    // "minX%20minY,maxX%20maxY:MC".
    static std::string escapedBound(const Bound& bound);

    std::string featureDescType;
    std::string featureDesc;
    std::string keyword;
    std::string thisCity;
    std::string lastCity;
    int32_t type = 0;

    const BoundPtr& bound() const { return bound_; }
    // A category search describes itself by its bound, so a new bound is a new description.
    void setBound(BoundPtr bound);
    uint32_t pageSize() const { return pageSize_; }
    uint32_t pageNum() const { return pageNum_; }
    void setPageSize(uint32_t v) { pageSize_ = v == 0 ? 10 : v; }
    void setPageNum(uint32_t v) { pageNum_ = v == 0 ? 1 : v; }

    std::string makeUrl() const override;

  private:
    BoundPtr bound_;
    uint32_t pageSize_ = 10;
    uint32_t pageNum_ = 1;
};

class TaxiFeeDetail : public ns::Archivable {
  public:
    double oiltax = 0;
    double price = 0;
    std::string desc;
    std::string city;
    double startPrice = 0;
    float kmprice = 0;

    // One element of a fare reply; `desc` as the text form of whatever the reply holds.
    static std::shared_ptr<TaxiFeeDetail> fromJSON(const Json::Value& item);

    std::string archiveClassName() const override { return "TaxiFeeDetail"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class TaxiFee : public ns::Archivable {
  public:
    std::vector<std::shared_ptr<TaxiFeeDetail>> details;
    std::string remark;

    std::string archiveClassName() const override { return "TaxiFee"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class QMDriveNavigationQuery;

class QMDriveNavigationQueryDelegate {
  public:
    virtual ~QMDriveNavigationQueryDelegate() = default;
    virtual void driveNavigationQueryDidFinishWithResult(QMDriveNavigationQuery&,
                                                         std::shared_ptr<DriveNavigationResult>) {}
    virtual void driveNavigationQueryDidFinishWithError(QMDriveNavigationQuery&, const ns::Error&) {
    }
};

class QMDriveNavigationQuery : public CMEngineJsonQuery {
  public:
    explicit QMDriveNavigationQuery(std::shared_ptr<DriveQueryParams> params)
        : params(std::move(params)) {
        setNeedHandleEngineError(true);
    }

    std::shared_ptr<DriveQueryParams> params;
    std::weak_ptr<QMDriveNavigationQueryDelegate> delegate;

    std::string url() const override { return params ? params->makeUrl() : std::string(); }

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) override;
};

class QMTaxiFeeQuery;

class QMTaxiFeeQueryDelegate {
  public:
    virtual ~QMTaxiFeeQueryDelegate() = default;
    // Nothing when the reply holds no fares.
    virtual void taxiFeeQueryDidFinishWithResult(QMTaxiFeeQuery&, std::shared_ptr<TaxiFee>) {}
    virtual void taxiFeeQueryDidFinishWithError(QMTaxiFeeQuery&, const ns::Error&) {}
};

class QMTaxiFeeQuery : public CMEngineJsonQuery {
  public:
    QMTaxiFeeQuery(std::string city, double distance) : city(std::move(city)), distance(distance) {
        setNeedHandleEngineError(true);
    }

    std::string city;
    double distance = 0;
    std::weak_ptr<QMTaxiFeeQueryDelegate> delegate;

    std::string url() const override;
    static std::shared_ptr<TaxiFee> parseTaxiFee(const std::optional<Json::Value>& json);

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) override;
};

// The first generation, on the hook-based query: each query owns itself from `execute` until
// its one outcome has been delivered.
class NavigationQueryDelegate {
  public:
    virtual ~NavigationQueryDelegate() = default;
    virtual void navigationQueryResult(std::shared_ptr<DriveNavigationResult>,
                                       const std::shared_ptr<DriveQueryParams>&) {}
    virtual void navigationQueryFailed(const ns::Error&, const std::shared_ptr<DriveQueryParams>&) {
    }
};

class TaxiFeeQueryDelegate {
  public:
    virtual ~TaxiFeeQueryDelegate() = default;
    // Whether the delegate reads fares at all; without it the reply is not read.
    virtual bool answersTaxiFee() const { return true; }
    virtual void taxiFee(std::shared_ptr<TaxiFee>) {}
    virtual void taxiFeeQueryFailedWithMsg(const std::string&) {}
    virtual void taxiFeeQueryFailed(const ns::Error&) {}
};

class NavigationQuery : public EngineJSONQuery,
                        public std::enable_shared_from_this<NavigationQuery> {
  public:
    NavigationQuery(std::shared_ptr<DriveQueryParams> params,
                    std::shared_ptr<NavigationQueryDelegate> delegate);
    void execute();

    std::shared_ptr<DriveQueryParams> params;
    std::shared_ptr<NavigationQueryDelegate> delegate;  // held until the outcome

  protected:
    void handleError(const ns::Error& error) override;
    void handleJSON(const std::optional<Json::Value>& json) override;

  private:
    std::shared_ptr<NavigationQuery> self_;
};

class TaxiFeeQuery : public EngineJSONQuery, public std::enable_shared_from_this<TaxiFeeQuery> {
  public:
    TaxiFeeQuery(const std::string& city, double distance,
                 std::shared_ptr<TaxiFeeQueryDelegate> delegate);
    void execute();

    std::shared_ptr<TaxiFeeQueryDelegate> delegate;  // held until the outcome

  protected:
    void handleError(const ns::Error& error) override;
    void handleJSON(const std::optional<Json::Value>& json) override;

  private:
    std::shared_ptr<TaxiFeeQuery> self_;
};

struct DriveQuery {
    static void queryNavigation(std::shared_ptr<DriveQueryParams> params,
                                std::shared_ptr<NavigationQueryDelegate> delegate);
    static void queryTaxiFeeAtCity(const std::string& city, double distance,
                                   std::shared_ptr<TaxiFeeQueryDelegate> delegate);
};
