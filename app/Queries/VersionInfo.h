#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "Common/Query/CMEngineQuery.h"

// The upgrade description file, kept as seven values in a fixed order without keys.
struct VersionInfo {
    std::string versionName;
    uint32_t versionCode = 0;
    std::string updateTime;
    std::string packageSize;
    std::optional<std::vector<std::string>> changeLogs;
    std::string updateUrl;
    std::string more;

    static std::shared_ptr<VersionInfo> fromJSON(const Json::Value& reply);

    std::string archivedData() const;
    // Nothing when the data is not such an archive.
    static std::shared_ptr<VersionInfo> unarchive(std::string_view data);

    bool operator==(const VersionInfo&) const = default;
};

class VersionInfoQuery;

class VersionInfoQueryDelegate {
  public:
    virtual ~VersionInfoQueryDelegate() = default;
    // Nothing on every kind of failure.
    virtual void versionInfoQuery(VersionInfoQuery& query, std::shared_ptr<VersionInfo> info) = 0;
};

// Fetches the upgrade file at the address the caller sets (the endpoint table's).
class VersionInfoQuery : public CMEngineJsonQuery {
  public:
    std::weak_ptr<VersionInfoQueryDelegate> versionInfoQueryDelegate;

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery& query,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery& query,
                                          const ns::Error& error) override;
};
