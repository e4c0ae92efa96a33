#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/Model/ZVFavourite.h"

// The home or company place record.
class ZVFavouriteMyPlace {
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

  private:
    std::string caption_, address_, dataId_;
    double latitude_ = 0, longitude_ = 0;
    int placeType_ = 0;
};

using ZVFavouriteMyPlacePtr = std::shared_ptr<ZVFavouriteMyPlace>;

// The favourites. The SQLite store and the synchronisation come with the favourites
// subsystem; until then the rows, home and company live in memory for the process's life.
class ZVFavouritesManager {
  public:
    static ZVFavouritesManager& sharedInstance();

    // A saved favourite with the same data id exists, neither deleted nor home or company.
    bool isFavourite(const ZVFavourite& row) const;
    void addFavourite(const ZVFavourite& row) { rows_.push_back(row); }

    bool isHomeSet() const { return home_ != nullptr; }
    bool isCompanySet() const { return company_ != nullptr; }
    // Copies of the stored records: callers may change them freely.
    ZVFavouriteMyPlacePtr home() const;
    ZVFavouriteMyPlacePtr company() const;
    // Store a copy as home or company; none clears it.
    void setHome(const ZVFavouriteMyPlacePtr& place);
    void setCompany(const ZVFavouriteMyPlacePtr& place);
    std::shared_ptr<ZVFavourite> homeFavourite() const;
    std::shared_ptr<ZVFavourite> companyFavourite() const;

    void reset();

  private:
    std::vector<ZVFavourite> rows_;
    ZVFavouriteMyPlacePtr home_, company_;
};

// The favourites shown on the map; the layer comes with the favourites subsystem.
class ZVFavoriteMapDelegate {
  public:
    virtual ~ZVFavoriteMapDelegate() = default;
};

class ZVFavoriteMap {
  public:
    static ZVFavoriteMap& sharedInstance();
    void setDelegate(std::weak_ptr<ZVFavoriteMapDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ZVFavoriteMapDelegate> delegate() const { return delegate_.lock(); }
    void removeFavorite(const ZVFavourite& /*row*/) {}

  private:
    std::weak_ptr<ZVFavoriteMapDelegate> delegate_;
};
