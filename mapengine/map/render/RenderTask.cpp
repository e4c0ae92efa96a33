#include "mapengine/map/render/RenderTask.h"

#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/map/annot/AnnotResolver.h"
#include "mapengine/map/render/GLBitmap.h"
#include "mapengine/map/render/RenderNode.h"
#include "mapengine/map/render/TileRender.h"
#include "mapengine/map/view/Notifications.h"
#include "mapengine/map/view/Overlay.h"
#include "mapengine/utility/core/TimeCheck.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace mapengine {

using vodiziva::engine::model::Tile;

RenderResult::RenderResult(const Tile& t, int layerIndex, MemoryManager* memory) {
    tile = t;
    int level = t.getDisplayLevel();
    if (t.getLayer() != nullptr && t.getLayer()->isBottomLayer() && t.getLevel() == layerIndex)
        level = t.getLevel();
    texture = new Texture(level, memory);
    texture->setLayerType(t.getType());
    texture->origin = t.getGeoLeftTop();
    texture->anchor = Point3D(0, 0, 0);
    texture->rotation = 0;
    texture->pixelGeoLength = float(t.getPixelGeoLength());
}

RenderResult::~RenderResult() {
    delete texture;
    for (RenderNode* n : buildingNodes) delete n;
    buildingNodes.clear();
}

bool RenderResult::allocPixels() {
    const int type = tile.getType();
    if (texture == nullptr || type < 1 || type > 8) return false;
    const int format = (type == 1 || type == 2 || type == 5 || type == 6) ? 1 : 2;
    return texture->bitmap.allocPixels(format, tile.getPixelWidth(), tile.getPixelHeight());
}

RenderInfo::RenderInfo(int level, const Tile& tile, VodizIva::DownLoadResult* data,
                       RenderResult* renderResult, AnnotResult* annotResult,
                       RenderReceivedNotify* renderNotify, float scale,
                       RenderReceivedNotify* annotNotify)
    : scale(scale),
      level(level),
      tile(tile),
      data(data),
      renderResult(renderResult),
      annotResult(annotResult),
      renderNotify(renderNotify),
      annotNotify(annotNotify) {}

int compareRenderInfo(const RenderInfo& a, const RenderInfo& b) {
    return compareTile(a.tile, b.tile);
}

void RenderTask::run(zedor::core::Thread* worker) {
    thread = worker;
    if (info.renderNotify != nullptr) {
        if (cancelled) {
            info.renderResult->state = TileResult::STATE_CANCELLED;
            info.renderNotify->notifyRenderRecived();
            thread = nullptr;
            return;
        }
        do_render();
    }
    if (info.annotNotify != nullptr) {
        if (cancelled) {
            info.annotResult->state = TileResult::STATE_CANCELLED;
            info.annotNotify->notifyRenderRecived();
        } else {
            do_annot();
        }
    }
    thread = nullptr;
}

int RenderTask::do_render() {
    framework::TimeCheck check("RenderTile");
    RenderResult* result = info.renderResult;
    GLBitmapLoc* bitmap = result->texture->getGLBitmap();
    {
        TileCanvas tileCanvas(*bitmap);
        gfx::Canvas& canvas = tileCanvas.canvas();
        const int type = info.tile.getType();
        if (type == 1) canvas.setDrawFilter(getColorMatrix(1.0f, 1.0f, info.scale));
        TileRender render;
        const Point3D topLeft(0, 0, 0);
        const Point3D bottomRight(info.tile.getPixelWidth(), info.tile.getPixelHeight(), 0);
        if (type == 1 || type == 8) {
            if (info.data != nullptr && info.data->getType() == 1) {
                auto* geo = static_cast<VodizIva::GeoDownLoadResult*>(info.data);
                if (geo->imageBytes.empty())
                    render.renderGeo(&canvas, geo->layers, info.tile);
                else
                    render.renderImg(&canvas, geo->imageBytes, topLeft, bottomRight, info.tile);
                render.renderBuildings(geo->layers, info.tile, result->buildingNodes);
            }
        } else if (type == 7) {
            if (info.data != nullptr && info.data->getType() == 3) {
                auto* overlay = static_cast<VodizIva::OverlayResult*>(info.data);
                if (overlay->callback != nullptr)
                    overlay->callback->render(&canvas, info.tile, info.level);
            }
        } else if (info.data != nullptr && info.data->getType() == 2) {
            auto* image = static_cast<VodizIva::ImageDownLoadResult*>(info.data);
            if (!image->imageBytes.empty())
                render.renderImg(&canvas, image->imageBytes, topLeft, bottomRight, info.tile);
        }
    }
    result->texture->trimToContent();
    result->state = TileResult::STATE_DONE;
    info.renderNotify->notifyRenderRecived();
    return 1;
}

int RenderTask::do_annot() {
    framework::TimeCheck check("RenderTile");
    AnnotParam param;
    param.heading = float(info.heading);
    param.scale = info.scale;
    param.tiles = info.tiles;
    std::vector<AnnotInfo> infos(1);
    infos[0].tile = info.tile;
    auto* geo = dynamic_cast<VodizIva::GeoDownLoadResult*>(info.data);
    infos[0].layers = geo != nullptr ? &geo->layers : nullptr;
    infos[0].notify = info.annotNotify;
    infos[0].result = info.annotResult;
    // Without a label engine the tile's labels are done, and empty.
    if (AnnotProvider* labels = AnnotProvider::installed())
        labels->makeResolver(this)->resolve(param, infos);
    info.annotResult->state = TileResult::STATE_DONE;
    info.annotNotify->notifyRenderRecived();
    return 1;
}

bool RenderTask::isAnnotPause() {
    std::unique_lock<std::mutex> g(pauseLock_);
    pauseCondition_.wait(g, [this] { return !paused || thread.load() == nullptr; });
    return false;
}

void RenderTask::pause() {
    std::lock_guard<std::mutex> g(pauseLock_);
    paused = true;
}

void RenderTask::resume() {
    std::lock_guard<std::mutex> g(pauseLock_);
    paused = false;
    pauseCondition_.notify_all();
}

MapRender::MapRender() {
    for (auto* pool : {&annotPool_, &renderPool_}) {
        pool->setThreadSize(1);
        pool->setMaxTaskSize(1024);
    }
}

MapRender::~MapRender() {
    shutDown();
}

void MapRender::shutDown() {
    renderPool_.clearTaskQueue();
    renderPool_.shutDown();
    annotPool_.clearTaskQueue();
    annotPool_.shutDown();
}

RenderTaskHandler MapRender::executeRender(const RenderInfo& info) {
    zedor::core::AutoPtr<RenderTask> task(new RenderTask(info));
    renderPool_.execute(zedor::core::AutoPtr<zedor::core::Runnable>(task), 0);
    return RenderTaskHandler(task, info);
}

RenderTaskHandler MapRender::executeAnnot(const RenderInfo& info) {
    zedor::core::AutoPtr<RenderTask> task(new RenderTask(info));
    annotPool_.execute(zedor::core::AutoPtr<zedor::core::Runnable>(task), 0);
    return RenderTaskHandler(task, info);
}

}  // namespace mapengine
