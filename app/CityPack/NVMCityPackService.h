#pragma once

#include <json/value.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Kit/ZVPlaceholderViewController.h"

inline constexpr const char* kNVMCityPackListRefreshedNotification =
    "kNVMCityPackListRefreshedNotification";
inline constexpr const char* kNVMCityPackImportedNotification = "kNVMCityPackImportedNotification";

class NVMCityPack {
  public:
    explicit NVMCityPack(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

using NVMCityPackPtr = std::shared_ptr<NVMCityPack>;

// The offline city pack service. The catalogue, the downloads and the import come with the
// city pack subsystem; until then there is no catalogue and nothing on the device or
// downloading, and the service keeps the configuration it was given.
class NVMCityPackService {
  public:
    static void setMapVersion(int version);
    static int mapVersion();
    static void setCityListServerHost(const std::string& host);
    static const std::string& cityListServerHost();
    static NVMCityPackService& sharedInstance();

    void setExtraParams(const Json::Value& params) { extraParams_ = params; }
    const Json::Value& extraParams() const { return extraParams_; }
    // Rescans the data folder; the closure gets the packs imported from it and the number that
    // failed (none and 0 until packs can be imported).
    void refreshCityPacksWithResult(
        const std::function<void(const std::vector<NVMCityPackPtr>&, int failed)>& result);
    NVMCityPackPtr cityPackWithName(const std::string& name) const;
    std::vector<NVMCityPackPtr> downloadingCityPacksOrdered(bool ordered) const;
    std::vector<NVMCityPackPtr> downloadedCityPacks() const { return downloaded_; }
    int refreshes() const { return refreshes_; }

    // Tests and tools stand in for downloads with these.
    void setDownloading(std::vector<NVMCityPackPtr> packs) { downloading_ = std::move(packs); }
    void setDownloaded(std::vector<NVMCityPackPtr> packs) { downloaded_ = std::move(packs); }
    void reset();

  private:
    Json::Value extraParams_{Json::objectValue};
    std::vector<NVMCityPackPtr> downloading_, downloaded_;
    int refreshes_ = 0;
};

class NVMCityPackQuery {
  public:
    static void setQueryPath(const std::string& path);
    static const std::string& queryPath();
};

class NVMUpgradableCityPackQuery;

class NVMUpgradableCityPackQueryDelegate {
  public:
    virtual ~NVMUpgradableCityPackQueryDelegate() = default;
    virtual void upgradableCityPackQuery(NVMUpgradableCityPackQuery& /*query*/,
                                         bool /*upgradeAvailable*/,
                                         const std::vector<NVMCityPackPtr>& /*packs*/) {}
};

// Asks whether newer packs exist; with no catalogue the answer, on the main queue, is no.
class NVMUpgradableCityPackQuery : public std::enable_shared_from_this<NVMUpgradableCityPackQuery> {
  public:
    NVMUpgradableCityPackQuery(NVMCityPackService& service, std::vector<NVMCityPackPtr> packs)
        : service_(service), packs_(std::move(packs)) {}
    void setUpgradableDelegate(std::weak_ptr<NVMUpgradableCityPackQueryDelegate> d) {
        delegate_ = std::move(d);
    }
    void start();
    void cancel() { cancelled_ = true; }
    bool upgradable() const { return upgradable_; }

  private:
    NVMCityPackService& service_;
    std::vector<NVMCityPackPtr> packs_;
    std::weak_ptr<NVMUpgradableCityPackQueryDelegate> delegate_;
    bool cancelled_ = false;
    bool upgradable_ = false;
};

// The city pack screen ("Zuvo://city/(initWithUpdateAvailable:)").
class ZVCityViewController : public ZVPlaceholderViewController {
  public:
    explicit ZVCityViewController(bool updateAvailable)
        : ZVPlaceholderViewController("ZVCityViewController", "离线地图"),
          updateAvailable_(updateAvailable) {}
    bool updateAvailable() const { return updateAvailable_; }

  private:
    bool updateAvailable_;
};
