#pragma once

#include <json/value.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CityPack/NVMCityPack.h"

namespace net {
class Request;
}
namespace ns {
struct Error;
}

// A GET to the city pack query service; the reply is parsed as JSON.
class NVMCityPackQuery : public std::enable_shared_from_this<NVMCityPackQuery> {
  public:
    static void setQueryPath(const std::string& path);
    static const std::string& queryPath();

    explicit NVMCityPackQuery(NVMCityPackService& service);
    virtual ~NVMCityPackQuery();

    // Parameters in the order added; an array value gives one pair per element.
    const std::vector<std::pair<std::string, Json::Value>>& params();
    void appendParamValue(const Json::Value& value, const std::string& key);
    // Every key and value is escaped, so "&" and "=" inside them cannot split a pair.
    std::string url();
    void start();
    void cancel();
    virtual void didResponseWithJSON(const Json::Value* json, const ns::Error* error);
    std::vector<NVMCityPackPtr> parseCityPacks(const Json::Value& reply);
    std::vector<NVMProvincePackPtr> parseProvincePacks(const Json::Value& reply);

  protected:
    NVMCityPackService& service_;

  private:
    std::optional<std::vector<std::pair<std::string, Json::Value>>> params_;
    std::shared_ptr<net::Request> request_;
};

class NVMUpgradableCityPackQuery;

class NVMUpgradableCityPackQueryDelegate {
  public:
    virtual ~NVMUpgradableCityPackQueryDelegate() = default;
    virtual void upgradableCityPackQuery(NVMUpgradableCityPackQuery& /*query*/,
                                         bool /*upgradeAvailable*/,
                                         const std::vector<NVMCityPackPtr>& /*packs*/) {}
};

// The update check: asks which newer versions of the given records exist, registers and links
// them, and answers the delegate on the thread that started it.
class NVMUpgradableCityPackQuery : public NVMCityPackQuery {
  public:
    NVMUpgradableCityPackQuery(NVMCityPackService& service, std::vector<NVMCityPackPtr> packs);
    void setUpgradableDelegate(std::weak_ptr<NVMUpgradableCityPackQueryDelegate> d) {
        delegate_ = std::move(d);
    }
    bool upgradable() const { return upgradable_; }
    void didResponseWithJSON(const Json::Value* json, const ns::Error* error) override;

  private:
    std::vector<NVMCityPackPtr> packs_;
    std::weak_ptr<NVMUpgradableCityPackQueryDelegate> delegate_;
    bool upgradable_ = false;
};
