#pragma once

#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "mapengine/data/download/DecodedPayloads.h"
#include "mapengine/data/download/DownLoadTask.h"
#include "mapengine/data/style/StylePackage.h"
#include "mapengine/data/style/StylePackageNet.h"
#include "mapengine/utility/core/ThreadPool.h"

namespace VodizIva {

class Bound;
class DataPackage;
class Feature;
class Geometry;
class GeometryLayer;
class VectorStream;

// The data store's front door for one map view: picks a task per tile and queues it on the
// download pool (2 workers, each with its own HTTP client) or the local-load pool (1 worker).
class GeometryPackage {
  public:
    GeometryPackage();
    ~GeometryPackage();
    GeometryPackage(const GeometryPackage&) = delete;
    GeometryPackage& operator=(const GeometryPackage&) = delete;

    int close();
    // Stops both pools: queued tasks are dropped, running transfers are aborted, workers joined.
    void shutDown();
    // Loads queued or running in either pool.
    int tasksInHand() const { return downloadPool_.tasksInHand() + localPool_.tasksInHand(); }
    // Downloads queued that no worker has taken yet.
    int downloadsWaiting() { return downloadPool_.tasksWaiting(); }

    static int open(const std::string& folder, const std::string& boundsFile);
    static int openLocalStyleFile();
    static std::string getStyleCachePrev() { return "Style_Cache_"; }
    // Inspects a package file before it is imported: 0 usable, 1 missing, 7 not "vec",
    // 2 unreadable meta, 6 meta of another package, 3 version below 1, 5 version 2 or more.
    static int getPkgMeta(const std::string& path, PkgMetaInfo& meta);

    DataTaskHandler queryGeometryNet(const vodiziva::engine::model::Tile& tile,
                                     mapengine::DataReceivedNotify* notify, DownLoadResult* result);
    // Offline reads need an offline package reader; without one no package covers a tile.
    int queryGeometry(std::vector<GeometryLayer*>& layers, std::string& image,
                      const NetLayerInfoEx& info, DownLoadTask* task);
    // The same read for a tile the tile service could not deliver: any package whose boundary
    // reaches into the tile serves it, though the tile's centre lies outside the city, since
    // part of the city is better than a blank tile. Local-load worker only.
    int queryGeometryOverlapping(std::vector<GeometryLayer*>& layers, std::string& image,
                                 const NetLayerInfoEx& info, DownLoadTask* task);
    // Whether an offline package is catalogued for any of the tile (any thread).
    int mayHoldTile(const NetLayerInfoEx& info);
    // Queues a download task whose transfer failed on the local-load pool, to read its tile
    // from the packages there; 0 when the pool refused it.
    int readFromPackages(const zedor::core::AutoPtr<DownLoadTask>& task);
    int canGetFromPkg(const Bound& bound, int level, int level2, bool flag);
    DataPackage* getDataPackageInCache(const Bound& bound, int level, bool flag);
    DataPackage* getDataPackage(const std::vector<std::string>& names, const Bound& bound,
                                int level, bool flag);
    int isPkgOpen(const std::string& name);
    int supportPkg(const std::string&) { return 1; }

    void lock();
    void unLock();
    // Claims `url` for the caller, waiting while another task downloads it.
    int prepareDownLoad(const std::string& url);
    void releaseDownLoad(const std::string& url);
    int clipFeatures(std::vector<GeometryLayer*>& layers, const Bound& bound);
    // Into `layers`, one for each of `from`: copies of the features of `from` as clipFeatures
    // would keep them for `bound`.
    void clipFeaturesFrom(const DecodedPayload& from, const Bound& bound,
                          std::vector<GeometryLayer*>& layers);
    // The service's payloads last decoded, shared by the download workers.
    DecodedPayloads& decodedPayloads() { return decodedPayloads_; }
    int getSymbolizerLocalEx(const NetLayerInfoEx& info, std::vector<GeometryLayer*>& layers,
                             std::set<Feature*>& missing, const std::string& styleVersion);
    int getSymbolizerNetSpeEx(const NetLayerInfoEx& info, std::vector<GeometryLayer*>& layers,
                              std::set<Feature*>& missing, const std::string& styleUrl,
                              const std::string& styleVersion);
    int doHttpPost(const std::string& url, const std::string& key, const std::string& value,
                   VectorStream& out);
    // Reads a style reply (int32 count, then count entries of int32 length and bytes) into the
    // downloaded styles. 0 when a count or length runs past the reply.
    static int readStyleReply(VectorStream& body, const std::string& styleVersion);

    static StylePackage netCommonStylePkg;
    static StylePackageNet netSpecialStylePkg;

  private:
    void applyNetStyles(Feature* f, int level, const std::string& styleVersion);
    int readTile(std::vector<GeometryLayer*>& layers, std::string& image,
                 const NetLayerInfoEx& info, DownLoadTask* task, bool overlapping);
    DataPackage* openPackage(const std::string& path);
    DataPackage* packageOverlapping(const std::vector<std::string>& names, const Bound& bound,
                                    int level);

    Geometry* clipGeometry_ = nullptr;
    // Open offline packages; touched only by the local-load worker and by close().
    std::vector<DataPackage*> packages_;
    int maxPackages_ = 1;
    SymbolizerCache localSymbolizers_;
    SymbolizerCache downloadSymbolizers_;
    std::mutex inFlightLock_;
    std::unordered_map<std::string, int> inFlight_;
    // A view's tiles reach into at most four service tiles.
    DecodedPayloads decodedPayloads_{4};
    zedor::core::ThreadPool downloadPool_;
    zedor::core::ThreadPool localPool_;
};

}  // namespace VodizIva
