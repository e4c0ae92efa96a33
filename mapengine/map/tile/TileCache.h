#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "mapengine/data/download/DownLoadResult.h"
#include "mapengine/framework/geometry/Clip.h"
#include "mapengine/framework/holder/PriorityCache.h"
#include "mapengine/map/view/Notifications.h"
#include "mapengine/utility/collection/Map.h"

namespace vodiziva::engine::core {
class OverlayLayer;
}

namespace VodizIva {
class GeometryLayer;
}

namespace mapengine {

class AnnotResult;
class Camera;
class MemoryManager;
class RenderNode;
class RenderResult;

class TileResultFactory {
  public:
    static TileResult* createTileResult(int kind, const vodiziva::engine::model::Tile& tile,
                                        vodiziva::engine::core::OverlayLayer* overlayLayer,
                                        int layerIndex, MemoryManager* memoryManager);
};

class RenderCallback {
  public:
    virtual void onRenderResultRecived(RenderResult*) = 0;

  protected:
    ~RenderCallback() = default;
};

class AnnotCallback {
  public:
    virtual void onAnnotResultRecived(AnnotResult*) = 0;

  protected:
    ~AnnotCallback() = default;
};

// Everything the engine produced for one display tile: data, render and label results per
// data tile. Refresh thread only.
class TileCache : public VodizIva::DownLoadCallBack, public RenderCallback, public AnnotCallback {
  public:
    using Tile = vodiziva::engine::model::Tile;
    using ResultMap = std::map<Tile, TileResult*>;

    TileCache(vodiziva::engine::core::OverlayLayer* overlayLayer, DataReceivedNotify* dataNotify,
              RenderReceivedNotify* renderNotify, ReleaseReceivedNotify* releaseNotify,
              LayersDisplay* layersDisplay, const Tile& tile, MemoryManager* memoryManager);
    // Deletes its results, the released ones too: the map view destroys a tile cache only once
    // no draw list can still refer to them.
    ~TileCache() override;

    int do_receive(VodizIva::DownLoadResult*) override;
    void onRenderResultRecived(RenderResult*) override;
    void onAnnotResultRecived(AnnotResult*) override;
    virtual int getRenderNodes(std::vector<RenderNode*>* out, bool& pending);
    virtual int getRenderTexture(std::vector<RenderNode*>* out, bool& pending);
    virtual int getAnnotTexture(std::vector<RenderNode*>* out);

    void reUseCache(vodiziva::engine::core::OverlayLayer* overlayLayer,
                    DataReceivedNotify* dataNotify, RenderReceivedNotify* renderNotify,
                    ReleaseReceivedNotify* releaseNotify, LayersDisplay* layersDisplay,
                    const Tile& tile, MemoryManager* memoryManager);
    TileResult* getLoadResult(const Tile& t) const { return find(loadResults, t); }
    TileResult* getRenderResult(const Tile& t) const { return find(renderResults, t); }
    TileResult* getAnnotResult(const Tile& t) const { return find(annotResults, t); }
    void checkLayerResult(int kind, int layerType, std::map<Tile, TileCache*>& need,
                          Camera& camera);
    void setResultUpdate(int layerType);
    void setAnnotUpdate(int zone);
    void releaseUnDisplayResult();
    bool isUsing() const;
    bool isDataLoading() const { return anyQueued(loadResults); }
    bool isRendering() const { return anyQueued(renderResults); }
    bool isAnnoting() const { return anyQueued(annotResults); }
    bool isGoodForDisplay() const;
    bool isRendered(int layerType) const;
    // Debug: writes what the cache holds into a text file at `path`.
    void dump(const char* path);
    static std::string getDataDescription(const std::vector<VodizIva::GeometryLayer*>& layers);

    LayersDisplay* layersDisplay;
    vodiziva::engine::core::OverlayLayer* overlayLayer;
    DataReceivedNotify* dataNotify;
    RenderReceivedNotify* renderNotify;
    ReleaseReceivedNotify* releaseNotify;
    Tile tile;
    ResultMap loadResults;
    ResultMap renderResults;
    ResultMap annotResults;
    std::vector<TileResult*> releasedResults;
    bool inDisplay = false;
    int glUseCount = 0;
    MemoryManager* memoryManager;

  private:
    static TileResult* find(const ResultMap& m, const Tile& t);
    static bool anyQueued(const ResultMap& m);
    void clearResults();
    void swapInNewer(ResultMap::iterator it);
};

// Every live tile cache of a map view, bounded by a priority cache; evicted ones wait in a
// reuse set to be recycled or destroyed.
class LevelCache : public framework::CacheListener<vodiziva::engine::model::Tile, TileCache*>,
                   public framework::Comparator<vodiziva::engine::model::Tile> {
  public:
    using Tile = vodiziva::engine::model::Tile;

    LevelCache();
    ~LevelCache() override;
    LevelCache(const LevelCache&) = delete;
    LevelCache& operator=(const LevelCache&) = delete;

    void onCacheNodeRemoved(Tile tile, TileCache* cache) override;
    virtual void ensureVolume(int volume);
    int compare(const Tile& a, const Tile& b) override;
    virtual void setRefreshCamera(Camera* camera);
    int addTile(TileCache* t);
    TileCache* getReuseTile();
    void addTileToReUse(TileCache* t);
    void releaseCache();
    void releaseUnDisplayResult();
    void prepareReadyMap();
    // Debug: one text file per live tile cache in `dir`.
    void dump(const char* dir);
    // The live tile caches by display tile.
    std::vector<std::pair<Tile, TileCache*>> entries();

    int reuseFloor = 1;
    framework::PriorityCache<Tile, TileCache*> cache;
    std::set<TileCache*> reuseTiles;
    framework::Point3D<double> groundCenter;
    int refreshLevel = 0;
    VodizIva::GeoQuad groundQuad;
    Camera* refreshCamera = nullptr;
    std::map<Tile, bool> readyMap;
};

}  // namespace mapengine
