#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mapengine/data/index/DPSTRtree.h"
#include "mapengine/data/manager/CatalogueObserver.h"
#include "mapengine/framework/geometry/Bound.h"

namespace VodizIva {

class Geometry;
class Stream;

// Reads well-known-binary geometries; the byte-order byte of each switches the stream's order.
class WKBReader {
  public:
    // Null for an unknown type or a body that does not read whole.
    static Geometry* readGeometry(Stream& s);
};

// One entry of the resource container's city list.
struct CityBound {
    int read(Stream& s);
    std::string name;
    Bound bound;
    unsigned char minLevel = 0;
    unsigned char maxLevel = 0;
};

// The boundary record of one package: one geometry per level from minLevel up.
class CityGeos {
  public:
    CityGeos() = default;
    CityGeos(const CityGeos&) = delete;
    CityGeos& operator=(const CityGeos&) = delete;
    ~CityGeos() { clear(); }

    // 0 when the record does not read whole (what was read is dropped).
    int read(Stream& s);
    int isInCity(const Bound& bound, int level, bool centreOnly);
    // 1 when the boundary at the level shares any area with the bound, wherever its centre is.
    int overlaps(const Bound& bound, int level);
    void clear();

    int minLevel = 100;
    int maxLevel = -1;
    std::vector<Geometry*> geometries;
    Bound bound;

  private:
    // The boundary a level is tested against (levels outside the record take the nearest one);
    // null when there is none.
    Geometry* atLevel(int level);
};

struct PackageInfo {
    int minLevel = 0;
    int maxLevel = 0;
    Bound bound;
    std::string fileName;
};

// The process-wide client description that forms the client part of request paths.
class AppInfo {
  public:
    static AppInfo& getInstance();
    std::string getRequestPart() const;

    std::string platform = "none";
    std::string device = "none";
    std::string appName = "none";
};
extern AppInfo& appInfo;

// The folders and names that package paths and request paths are built from. Published whole and
// never changed afterwards, so a loader or download worker that holds one reads a consistent set
// while the caller's thread imports packages or switches the e-city.
struct DataPaths {
    // The scanned data folder followed by "/"; empty before the first scan.
    std::string dataPath;
    // The folder that holds the resource container; empty until accepted.
    std::string resourcePath;
    std::string ecityName = "beijing";
    std::string densityName = "high";
};

// The process-wide catalogue of offline packages and the engine's resource folder.
class DataManager {
  public:
    static constexpr const char* kResourceFile = "libDataPkg.so";

    static DataManager& getInstance();

    void setDensity(int density);
    int getDensity() const { return density; }
    int setResourcePath(const std::string& folder);
    // A stream over the named sub-file of the resource container (caller owns), or null.
    Stream* getResource(const std::string& name, bool inMemory);
    int refresh(const std::string& folder, const std::string& unused);
    int scanFolder(const std::string& folder, const std::string& unused);
    int queryFile(std::vector<std::string>& out, const Bound& bound, int level);
    void clear();
    void buildIndex();

    // The current paths; hold the copy for as long as one set is wanted.
    std::shared_ptr<const DataPaths> getPaths() const;
    void setEcityName(const std::string& name);
    // Forgets the resource folder (tests start from none).
    void clearResourcePath();
    // An observer is told of every scan from adding to removing; removing waits for a telling
    // under way, so the observer may go right after. Any thread.
    void addObserver(CatalogueObserver* observer);
    void removeObserver(CatalogueObserver* observer);

    std::vector<PackageInfo> packages;
    std::vector<std::string> supportedFiles;
    std::vector<std::string> unsupportedFiles;
    DPSTRtree packageIndex;
    // Set by the map SDK and the map view, read by request builders on download threads.
    std::atomic<int> density{1};
    std::atomic<int> trafficStyle{0};
    // Set by a rescan on the caller's thread after it published the new paths, taken by the
    // package cache on a loader thread.
    std::atomic<bool> refreshed{false};
    std::recursive_mutex mutex;

  private:
    // Copies the current paths, lets `change` edit the copy and publishes it.
    template <class Change>
    void publish(Change change);

    // Guards only the pointer: readers hold it for one copy of the pointer, never while reading.
    mutable std::mutex pathsLock_;
    std::shared_ptr<const DataPaths> paths_ = std::make_shared<const DataPaths>();
    // Serialises publishers, so two changes never start from the same copy.
    std::mutex publishLock_;
    std::mutex observersLock_;
    std::vector<CatalogueObserver*> observers_;
};
extern DataManager& datamanager;

}  // namespace VodizIva
