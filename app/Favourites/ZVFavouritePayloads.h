#pragma once

// What a favourite is about, archived into its record's data under fixed keys that every
// stored favourite carries.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/Model/ZVFavourite.h"
#include "platform/ns/KeyedArchive.h"

class DriveNavigationInfo;

// A place (favourite type 0). longitude and latitude hold map x and y.
class ZVFavouritePoi : public ns::Archivable, public ZVFavouriteConvertible {
  public:
    std::string dataId, caption, telephone, address, city, stationId, mid;
    double longitude = 0, latitude = 0;

    std::shared_ptr<ZVFavourite> favourite() override;
    std::string archiveClassName() const override { return "ZVFavouritePoi"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    Json::Value unread_;  // another build's keys, written back with ours
};

// A point marked on the map (type 1).
class ZVFavouriteMarker : public ns::Archivable, public ZVFavouriteConvertible {
  public:
    std::string dataId, caption, city, remarker;
    double longitude = 0, latitude = 0;

    std::shared_ptr<ZVFavourite> favourite() override;
    std::string archiveClassName() const override { return "ZVFavouriteMarker"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    Json::Value unread_;  // another build's keys, written back with ours
};

// Home or company (type 2).
class ZVFavouriteMyPlace : public ns::Archivable, public ZVFavouriteConvertible {
  public:
    void setCaption(const std::string& v) { caption_ = v; }
    void setAddress(const std::string& v) { address_ = v; }
    void setLatitude(double v) { latitude_ = v; }    // map y
    void setLongitude(double v) { longitude_ = v; }  // map x
    void setPlaceType(int v) { placeType_ = v; }     // 0 home, 1 company
    void setDataId(const std::string& v) { dataId_ = v; }
    const std::string& caption() const { return caption_; }
    const std::string& address() const { return address_; }
    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    int placeType() const { return placeType_; }
    const std::string& dataId() const { return dataId_; }

    std::shared_ptr<ZVFavourite> favourite() override;
    std::string archiveClassName() const override { return "ZVFavouriteMyPlace"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    Json::Value unread_;  // another build's keys, written back with ours
    std::string dataId_, caption_, address_;
    double longitude_ = 0, latitude_ = 0;
    int placeType_ = 0;
};

using ZVFavouriteMyPlacePtr = std::shared_ptr<ZVFavouriteMyPlace>;

// A via point of a saved route.
class ZVNaviViaInfo : public ns::Archivable {
  public:
    std::string ID, name, address;
    double longitude = 0, latitude = 0;

    std::string archiveClassName() const override { return "ZVNaviViaInfo"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    Json::Value unread_;  // another build's keys, written back with ours
};

// The names the user centre keeps for a saved route; each via group is an archived object.
class ZVNavigationExtra : public ns::Archivable {
  public:
    std::string startName, endName;
    std::vector<std::shared_ptr<ns::Archivable>> vias;

    std::string archiveClassName() const override { return "ZVNavigationExtra"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    Json::Value unread_;  // another build's keys, written back with ours
};

// A saved driving route (type 4).
class ZVFavouriteNavi : public ns::Archivable {
  public:
    std::string requestURL, fromURL, tinyURL;
    std::shared_ptr<DriveNavigationInfo> driveNaviInfo;
    std::shared_ptr<ZVNavigationExtra> extra;
    std::string name;

    std::string archiveClassName() const override { return "ZVFavouriteNavi"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    Json::Value unread_;  // another build's keys, written back with ours
};

// A travel book (type 5).
class ZVFavouriteTravelBook : public ns::Archivable {
  public:
    std::string requestURL, fromURL, detail, name, tinyURL;

    std::string archiveClassName() const override { return "ZVFavouriteTravelBook"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    Json::Value unread_;  // another build's keys, written back with ours
};
