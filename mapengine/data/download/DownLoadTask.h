#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/data/download/DownLoadResult.h"
#include "mapengine/data/download/NetLayerInfoEx.h"
#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/Runnable.h"
#include "mapengine/utility/core/ThreadFactory.h"

namespace VodizIva {

class Bound;
class CHttpClient;
class GeometryLayer;
class GeometryPackage;
class VectorStream;

// Obtains one tile's data on a pool worker, fills its data result, sets the state last and
// then notifies the map view.
class DownLoadTask : public zedor::core::Runnable {
  public:
    DownLoadTask(mapengine::DataReceivedNotify* notify, DownLoadResult* result);
    ~DownLoadTask() override;

    int cancel() override;
    bool isCancel() override { return cancelled.load(); }
    void run(zedor::core::Thread* thread) override;
    virtual int beLocalTask() { return 0; }
    // 1 done, 0 failed, or kReadFromPackages: the task goes on to the local-load pool and is
    // not finished until the run there ends.
    virtual int real_run() = 0;
    static constexpr int kReadFromPackages = 2;
    virtual int before_run() { return 1; }
    virtual int after_run() { return 1; }

    // 1 when the client answered 200 (body in `out`); 0 without a client or on any other outcome.
    int doHttpGet(const std::string& url, VectorStream& out);
    int downLoadDataToCache(const std::string& url, const std::string& saveKey, VectorStream& out);
    void saveToDB(const std::string& saveKey, const std::string& payload);
    // The cached record under `key` into `out`; false when there is none.
    static bool readCache(const std::string& key, std::string& out);
    // Clips decoded layers to this task's tile and gives their features styles: from `pkg` where
    // it has them, else from the style service in one request for all that are missing.
    void clipAndStyle(GeometryPackage* pkg, std::vector<GeometryLayer*>& layers,
                      const std::string& styleVersion);
    // The bound of this task's tile, at its data level.
    Bound tileBound() const;
    // Gives the features of `layers` their styles as clipAndStyle does.
    void style(GeometryPackage* pkg, std::vector<GeometryLayer*>& layers,
               const std::string& styleVersion);
    const NetLayerInfoEx& getInfo() const { return info; }
    // Whether the task has ended (done, failed or cancelled) and told the map view so.
    bool isFinished() const { return finished.load(); }

    std::atomic<bool> cancelled{false};
    // Unique per task, so that a cancel aborts this task's transfer and no other.
    const int taskId;
    int64_t expiry = 0;
    std::string lastModified;
    std::string etag;
    NetLayerInfoEx info;
    std::atomic<CHttpClient*> http{nullptr};
    mapengine::DataReceivedNotify* notify;
    DownLoadResult* result;
    GeometryPackage* package = nullptr;

  private:
    void finish(int state);
    std::atomic<bool> finished{false};
};

// A tile from the tile service. A vector tile the service could not deliver, where an offline
// package reaches into the tile without holding its centre (so the factory asked the service),
// is then read from that package by the same task on the local-load pool: offline, the tiles on
// a city's edge, and all of a city smaller than its tiles, are drawn without waiting for the
// map to ask for them again.
class DownLoadGeoTask : public DownLoadTask {
  public:
    using DownLoadTask::DownLoadTask;
    int real_run() override;

  private:
    int download();
    // `payload` (stored under `key`) decoded and clipped to this task's tile into `geo`.
    bool decode(const std::string& payload, const std::string& key, GeoDownLoadResult& geo);
    // Set on the download worker before the task is queued on the local-load pool.
    std::atomic<bool> fromPackages_{false};
};

class DownLoadImageTask : public DownLoadTask {
  public:
    using DownLoadTask::DownLoadTask;
    int real_run() override;
};

class LoadLocalDataTask : public DownLoadTask {
  public:
    using DownLoadTask::DownLoadTask;
    int beLocalTask() override { return 1; }
    int real_run() override;
};

class DownLoadTaskFactory {
  public:
    static DownLoadTask* getDownLoadTask(const vodiziva::engine::model::Tile& tile,
                                         GeometryPackage* package,
                                         mapengine::DataReceivedNotify* notify,
                                         DownLoadResult* result);
};

// Makes download workers that each own one HTTP client for their whole life.
class NetThreadFactory : public zedor::core::ThreadFactory {
  public:
    zedor::core::AutoPtr<zedor::core::Thread> createThread() override;
};

void release_data(void* client);

// Keeps one queued data task alive; ordered by the task's address.
class DataTaskHandler {
  public:
    DataTaskHandler() = default;
    explicit DataTaskHandler(const zedor::core::AutoPtr<DownLoadTask>& t) : task(t) {}
    virtual ~DataTaskHandler() = default;
    DataTaskHandler(const DataTaskHandler&) = default;
    DataTaskHandler& operator=(const DataTaskHandler&) = default;
    virtual bool operator<(const DataTaskHandler& o) const {
        return task.getPointer() < o.task.getPointer();
    }

    zedor::core::AutoPtr<DownLoadTask> task;
};

}  // namespace VodizIva
