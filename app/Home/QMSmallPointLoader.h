#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Home/SmallPoint.h"
#include "mapsdk/QMTile.h"
#include "platform/ns/Error.h"
#include "platform/ns/Geometry.h"

namespace net {
class Request;
}

class QMSmallPointLoader;

// What the screen that shows small points is told, tile by tile; all on the main thread.
class QMSmallPointLoaderDelegate {
  public:
    virtual ~QMSmallPointLoaderDelegate() = default;
    // Every point parsed from a reply, before filtering.
    virtual void smallPointLoaderDidLoadSmallPoint(QMSmallPointLoader&, const SmallPointPtr&,
                                                   const QMTileMetaData&) = 0;
    // The points delivered for the tile are to leave the map (none when none were).
    virtual void smallPointLoaderDidRemoveSmallPoints(QMSmallPointLoader&,
                                                      const std::optional<SmallPointList>&,
                                                      const QMTileMetaData&) = 0;
    // NO drops the tile's reply; the tile is asked again in a later batch.
    virtual bool smallPointLoaderShouldAddSmallPointsForTile(QMSmallPointLoader&,
                                                             const QMTileMetaData&) = 0;
    // The batch ended without a single point.
    virtual void smallPointLoaderDidFailedLoad(QMSmallPointLoader&,
                                               const std::optional<ns::Error>&) = 0;
    // The filtered points of a tile, to be drawn.
    virtual void smallPointLoaderDidLoadSmallPoints(QMSmallPointLoader&, const SmallPointList&,
                                                    const QMTileMetaData&) = 0;
    // The screen rectangle the point's marker would cover now; used for thinning.
    virtual ns::Rect pointsize(QMSmallPointLoader&, const SmallPoint&) = 0;
    // The batch ended with at least one point on the map.
    virtual void smallPointLoaderDidEndLoadSmallPoints(QMSmallPointLoader&) = 0;
};

inline constexpr const char* kSmallPointErrorDomain = "user";
inline constexpr int kSmallPointNothingFound = 505;
inline constexpr double kSmallPointTimeoutSeconds = 15;

// Asks the small-point tile service for one category, one request per visible tile, and
// tells its delegate what to draw and what to drop. A finished tile keeps its points while it
// stays in view. Main thread only.
class QMSmallPointLoader {
  public:
    QMSmallPointLoader();
    // The delegate is not told of what leaves with the loader.
    ~QMSmallPointLoader();
    QMSmallPointLoader(const QMSmallPointLoader&) = delete;
    QMSmallPointLoader& operator=(const QMSmallPointLoader&) = delete;

    // Starts a batch; `city` and `qid` (both or neither) ask the map-store service instead.
    void loadSmallPointsForTiles(const std::vector<std::shared_ptr<QMTileMetaData>>& tiles,
                                 const std::string& keyword,
                                 const std::optional<std::string>& city = std::nullopt,
                                 const std::optional<std::string>& qid = std::nullopt);
    void removeSmallPointsFromTileMeta(const QMTileMetaData& tile);
    void removeAllSmallPoints();
    // The points of `a` whose data id is in no point of `b`, then all of `b`.
    static SmallPointList createUnionArray(const SmallPointList& a, const SmallPointList& b);

    void setDelegate(std::weak_ptr<QMSmallPointLoaderDelegate> d) { delegate_ = std::move(d); }
    const std::string& keyword() const { return keyword_; }
    int32_t level() const { return level_; }
    void setLevel(int32_t level) { level_ = level; }
    const SmallPointList& savedPois() const { return savedPois_; }
    void setSavedPois(SmallPointList pois) { savedPois_ = std::move(pois); }

    // The number of tiles with a request, finished or not.
    size_t requestCount() const { return entries_.size(); }
    // The address a tile is asked at for a batch's document.
    static std::string tileURL(const QMTileMetaData& tile, const std::string& escapedDocument,
                               bool mapStore);

  private:
    struct Entry {
        std::shared_ptr<QMTileMetaData> tile;
        std::shared_ptr<net::Request> request;
        bool finished = false;
        std::optional<SmallPointList> points;  // what was delivered for the tile
    };
    using Table = std::unordered_map<QMTileMetaData, Entry, QMTileMetaDataHash>;

    void startRequest(const std::shared_ptr<QMTileMetaData>& tile, const std::string& document,
                      bool mapStore);
    void requestFinished(const std::shared_ptr<net::Request>& request);
    void requestFailed(const std::shared_ptr<net::Request>& request);
    Entry* entryOf(const std::shared_ptr<net::Request>& request);
    SmallPointList filterWithSourcePoints(const SmallPointList& points, const QMTileMetaData& tile);
    void tileHandled(const QMTileMetaData& tile, bool replied,
                     const std::optional<ns::Error>& error);
    static void cancelRequest(Entry& entry);

    Table entries_;
    QMTileMetaDataSet pending_;
    std::string keyword_;
    int32_t level_ = -1;
    int64_t batchTotal_ = 0;
    std::weak_ptr<QMSmallPointLoaderDelegate> delegate_;
    SmallPointList savedPois_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
