#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "mapengine/data/download/DownLoadResult.h"
#include "mapengine/map/annot/AnnotTypes.h"
#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/Runnable.h"
#include "mapengine/utility/core/ThreadPool.h"

namespace mapengine {

class MemoryManager;
class RenderNode;
class RenderReceivedNotify;
class Texture;

// The tile result that receives a raster job's output: the tile texture and its buildings.
class RenderResult : public TileResult {
  public:
    RenderResult(const vodiziva::engine::model::Tile& tile, int layerIndex, MemoryManager* memory);
    ~RenderResult() override;
    // Refresh thread, before dispatch: pixels in the layer type's format.
    bool allocPixels();

    Texture* texture = nullptr;
    std::vector<RenderNode*> buildingNodes;
};

// One raster or label job.
struct RenderInfo {
    RenderInfo() = default;
    RenderInfo(int level, const vodiziva::engine::model::Tile& tile, VodizIva::DownLoadResult* data,
               RenderResult* renderResult, AnnotResult* annotResult,
               RenderReceivedNotify* renderNotify, float scale, RenderReceivedNotify* annotNotify);

    float scale = 0;
    double heading = 0;
    std::set<vodiziva::engine::model::Tile> tiles;
    int level = 0;
    vodiziva::engine::model::Tile tile;
    VodizIva::DownLoadResult* data = nullptr;
    RenderResult* renderResult = nullptr;
    AnnotResult* annotResult = nullptr;
    RenderReceivedNotify* renderNotify = nullptr;
    RenderReceivedNotify* annotNotify = nullptr;
};

// The order of data requests and jobs: finer levels first, then nearer the eye first.
int compareTile(const vodiziva::engine::model::Tile& a, const vodiziva::engine::model::Tile& b);
int compareRenderInfo(const RenderInfo& a, const RenderInfo& b);

class RenderTask : public zedor::core::Runnable, public AnnotControlCallback {
  public:
    explicit RenderTask(const RenderInfo& info) : info(info) {}
    void run(zedor::core::Thread* worker) override;
    bool isAnnotPause() override;
    void pause();
    void resume();
    void cancle() { cancelled = true; }

    RenderInfo info;
    std::atomic<zedor::core::Thread*> thread{nullptr};
    bool paused = false;  // guarded by pauseLock_
    std::atomic<bool> cancelled{false};

  private:
    int do_render();
    int do_annot();
    std::mutex pauseLock_;
    std::condition_variable pauseCondition_;
};

class RenderTaskHandler {
  public:
    RenderTaskHandler() = default;
    RenderTaskHandler(const zedor::core::AutoPtr<RenderTask>& t, const RenderInfo& i)
        : task(t), info(i) {}
    bool operator<(const RenderTaskHandler& o) const { return info.tile < o.info.tile; }

    zedor::core::AutoPtr<RenderTask> task;
    RenderInfo info;
};

// The raster pool and the label pool, one worker and 1024 queued jobs each.
class MapRender {
  public:
    MapRender();
    ~MapRender();
    MapRender(const MapRender&) = delete;
    MapRender& operator=(const MapRender&) = delete;

    RenderTaskHandler executeRender(const RenderInfo& info);
    RenderTaskHandler executeAnnot(const RenderInfo& info);
    // Drops queued jobs and joins the workers (the raster pool first).
    void shutDown();
    // Jobs queued or running in either pool.
    int tasksInHand() const { return annotPool_.tasksInHand() + renderPool_.tasksInHand(); }

  private:
    zedor::core::ThreadPool annotPool_;
    zedor::core::ThreadPool renderPool_;
};

}  // namespace mapengine
