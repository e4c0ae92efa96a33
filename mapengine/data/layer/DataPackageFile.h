#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mapengine/data/io/CompoundFile.h"
#include "mapengine/data/io/PageStore.h"
#include "mapengine/data/io/TextMarkLoader.h"
#include "mapengine/data/layer/TilePackage.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/data/style/StylePackage.h"

namespace VodizIva {

class DownLoadTask;
class Feature;
class Geometry;
class GeometryLayer;
class LayerHeader;

// One offline city package as the geometry package sees it.
class DataPackage {
  public:
    virtual ~DataPackage() = default;
    virtual int open(const std::string& path) = 0;
    virtual int close() = 0;
    virtual bool queryGeometry(std::vector<GeometryLayer*>& out, const Bound& query, int level,
                               int styleLevel, Geometry* clip, SymbolizerCache& symbols,
                               DownLoadTask* task) = 0;
    virtual bool queryGeometryByBound(std::vector<GeometryLayer*>& out, const Bound& bound,
                                      int level, int styleLevel, Geometry* clip,
                                      SymbolizerCache& symbols) = 0;
    virtual int getImage(std::string& out, int level, int x, int y) = 0;
    virtual void getLayerNames(std::vector<std::string>& out) = 0;
    virtual int getSymbolizerBG() = 0;
    virtual const std::string& getFileName() const = 0;
    virtual int containBound(const Bound& bound, int level, bool flag) = 0;
    // 1 when the package holds features in the bound at the level, its boundary taking in any
    // of the bound rather than its centre.
    virtual int overlapsBound(const Bound& bound, int level) = 0;
    virtual int suspend() = 0;
    virtual bool isSuspend() = 0;
    virtual int resume() = 0;
    virtual GeometryLayer* queryGeometry(const Bound& query, int level, int styleLevel,
                                         LayerHeader* header, Geometry* clip,
                                         SymbolizerCache& symbols, DownLoadTask* task) = 0;
};

class DataPackageFile : public DataPackage {
  public:
    DataPackageFile() = default;
    DataPackageFile(const DataPackageFile&) = delete;
    DataPackageFile& operator=(const DataPackageFile&) = delete;
    ~DataPackageFile() override { close(); }

    int open(const std::string& path) override;
    int close() override;
    bool queryGeometry(std::vector<GeometryLayer*>& out, const Bound& query, int level,
                       int styleLevel, Geometry* clip, SymbolizerCache& symbols,
                       DownLoadTask* task) override;
    bool queryGeometryByBound(std::vector<GeometryLayer*>& out, const Bound& bound, int level,
                              int styleLevel, Geometry* clip, SymbolizerCache& symbols) override;
    bool queryGeometryKV(std::vector<GeometryLayer*>& out, const Bound& query, int level,
                         int styleLevel, Geometry* clip, SymbolizerCache& symbols);
    void getFeatures(std::vector<int>& offsets, std::vector<Feature*>& out, const Bound& query,
                     LayerHeader* header, int level, int styleLevel, Geometry* clip,
                     SymbolizerCache& symbols);
    int getImage(std::string& out, int level, int x, int y) override;
    void getLayerNames(std::vector<std::string>& out) override;
    int getSymbolizerBG() override { return 0; }
    const std::string& getFileName() const override { return fileName_; }
    int containBound(const Bound& bound, int level, bool flag) override;
    static int containBound(const std::string& path, const Bound& bound, int level, bool flag);
    int overlapsBound(const Bound& bound, int level) override;
    // Whether the boundary of the package at `path` shares any area with the bound.
    static int overlapsBound(const std::string& path, const Bound& bound, int level);
    int suspend() override { return container_.suspend(); }
    bool isSuspend() override { return container_.isSuspend(); }
    int resume() override { return container_.resume(); }
    GeometryLayer* queryGeometry(const Bound& query, int level, int styleLevel, LayerHeader* header,
                                 Geometry* clip, SymbolizerCache& symbols,
                                 DownLoadTask* task) override;

    const std::vector<LayerHeader*>& getLayerHeaders() const { return headers_; }
    const DataCacheManager& getAreaCache() const { return areaCache_; }
    // The page cache of the feature data (null without "city.idx").
    MemMgr* getFeatureCache() const { return featureData_.getCache(); }
    // Sub-file tried for a density class.
    static std::string symbolizerFile(const CompoundFile& file, int density);

  private:
    int openStyle(const std::string& path);
    int readLayerIndex(Stream* store);
    void fillSymbolizers(Feature* f, SymbolizerCache& symbols, int styleLevel);

    CacheIO featureData_;
    StylePackage style_;
    std::unordered_map<std::string, std::pair<int, int>> entries_;
    std::vector<LayerHeader*> headers_;
    std::string fileName_;
    DataCacheManager areaCache_;
    CityGeos city_;
    CompoundFile container_;
    TilePackage tilePackage_;
    TextMarkLoader textMarks_;
    VectorStream scratch_;
};

}  // namespace VodizIva
