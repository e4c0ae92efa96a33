#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Home/SmallPoint.h"
#include "app/Queries/PoiSearch.h"
#include "platform/ns/Error.h"

namespace net {
class Request;
}

class ZVSmallPoiSearch;
using SmallPointsByTile = std::unordered_map<QMTileMetaData, SmallPointList, QMTileMetaDataHash>;

class ZVSmallPoiSearchDelegate {
  public:
    virtual ~ZVSmallPoiSearchDelegate() = default;
    virtual void ZVSmallPoiSearchSmallPoints(ZVSmallPoiSearch&, const SmallPointsByTile&) = 0;
    virtual void ZVSmallPoiSearchError(ZVSmallPoiSearch&, const std::optional<ns::Error>&) = 0;
};

// The small points of every tile collected and handed over at once, sorted by petrol brand
// when the caller asked for one. One search at a time: a new query cancels the last.
class ZVSmallPoiSearch {
  public:
    ZVSmallPoiSearch() = default;
    ~ZVSmallPoiSearch();
    ZVSmallPoiSearch(const ZVSmallPoiSearch&) = delete;
    ZVSmallPoiSearch& operator=(const ZVSmallPoiSearch&) = delete;

    void queryWithTiles(const std::vector<std::shared_ptr<QMTileMetaData>>& tiles,
                        const std::string& keyword);
    // Throws std::invalid_argument for an empty tile list or keyword.
    void startQueryWithTiles(const std::vector<std::shared_ptr<QMTileMetaData>>& tiles,
                             const std::string& requestKeyword);
    void cancel();

    void setDelegate(std::weak_ptr<ZVSmallPoiSearchDelegate> d) { delegate_ = std::move(d); }
    const std::string& keyword() const { return keyword_; }
    size_t runningRequests() const { return requests_.size(); }

  private:
    void requestFinished(const std::string& key, net::Request& request);
    void requestFailed(const std::string& key, net::Request& request);
    void finishIfDone(const std::string& requestKeyword);

    std::map<std::string, std::shared_ptr<net::Request>> requests_;
    std::map<std::string, std::shared_ptr<QMTileMetaData>> tileOfKey_;
    SmallPointsByTile pointsByTile_;
    std::vector<std::shared_ptr<QMTileMetaData>> tiles_;
    std::string keyword_;
    std::weak_ptr<ZVSmallPoiSearchDelegate> delegate_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ZVOtherGasSearch;

class ZVOtherGasSearchDelegate {
  public:
    virtual ~ZVOtherGasSearchDelegate() = default;
    virtual void ZVOtherGasSearchWithResult(ZVOtherGasSearch&, std::shared_ptr<PoiQueryResult>) = 0;
    virtual void ZVOtherGasSearchWithError(ZVOtherGasSearch&, const ns::Error&) = 0;
};

inline constexpr size_t kOtherGasShownStations = 10;
inline constexpr uint32_t kOtherGasPageSize = 100;

// Petrol stations of other brands inside a rectangle, through the ordinary place search:
// the first ten of a page of a hundred stations.
class ZVOtherGasSearch : public PoiSearchDelegate,
                         public std::enable_shared_from_this<ZVOtherGasSearch> {
  public:
    ZVOtherGasSearch();
    ~ZVOtherGasSearch() override;

    const BoundPtr& bound() const { return bound_; }
    void setBound(BoundPtr b) { bound_ = std::move(b); }
    void setDelegate(std::weak_ptr<ZVOtherGasSearchDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<PoiSearch>& poiSearch() const { return poiSearch_; }

    void query();
    void cancel();

    void poiSearchWithResult(PoiSearch&, std::shared_ptr<PoiQueryResult> result) override;
    void poiSearchWithError(PoiSearch&, const ns::Error& error,
                            std::shared_ptr<PoiQueryResult>) override;

  private:
    std::shared_ptr<PoiSearch> poiSearch_;
    BoundPtr bound_;
    std::weak_ptr<ZVOtherGasSearchDelegate> delegate_;
};
