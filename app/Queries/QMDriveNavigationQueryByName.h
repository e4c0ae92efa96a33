#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "Common/Model/Poi.h"
#include "Common/Query/CMEngineQuery.h"

// A parameter object that knows its request address.
class QueryParams {
  public:
    virtual ~QueryParams() = default;
    virtual std::string makeUrl() const = 0;
};

// The names to look up before a route is planned.
class DriveQueryNameParams : public QueryParams {
  public:
    std::optional<std::string> startName;
    std::optional<std::string> endName;
    std::string uvid;
    BoundPtr bound;
    int32_t choicely = 1;
    bool moblog = true;
    std::string device;  // carried, not sent

    std::string makeUrl() const override;
};

struct DriveNavigationQueryNameResult {
    // Nothing when the reply names no candidates.
    std::optional<std::vector<QueryRecommendDetailPtr>> startResultArray;
    std::optional<std::vector<QueryRecommendDetailPtr>> endResultArray;
    std::string error_msg;
    int32_t error_id = 0;
};

std::shared_ptr<DriveNavigationQueryNameResult> parseDriveNavNameResult(
    const std::optional<Json::Value>& reply);

class QMDriveNavigationQueryByName;

class QMDriveNavigationQueryByNameDelegate {
  public:
    virtual ~QMDriveNavigationQueryByNameDelegate() = default;
    virtual void driveNavigationQueryByNameDidFinishWithResult(
        QMDriveNavigationQueryByName&, std::shared_ptr<DriveNavigationQueryNameResult>) {}
    virtual void driveNavigationQueryByNameDidFinishWithError(QMDriveNavigationQueryByName&,
                                                              const ns::Error&) {}
};

class QMDriveNavigationQueryByName : public CMEngineJsonQuery {
  public:
    explicit QMDriveNavigationQueryByName(std::shared_ptr<DriveQueryNameParams> params)
        : params(std::move(params)) {
        setNeedHandleEngineError(true);
    }

    std::shared_ptr<DriveQueryNameParams> params;
    std::weak_ptr<QMDriveNavigationQueryByNameDelegate> delegate;

    std::string url() const override { return params ? params->makeUrl() : std::string(); }

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) override;
};
