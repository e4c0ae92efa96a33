#include "mapengine/map/view/MapView.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/map/annot/AnnotResolver.h"
#include "mapengine/map/annot/PackedTexture.h"
#include "mapengine/map/render/RenderNode.h"
#include "mapengine/utility/core/System.h"
#include "mapengine/utility/utils/Logger.h"

namespace mapengine {

using vodiziva::engine::model::Tile;
using zedor::core::AutoPtr;

std::string MapView::storagePath;
std::atomic<bool> MapView::debug{false};
thread_local framework::Point3D<double> screenCoord;
thread_local int lastRefreshLevel = 0;

namespace {

std::mutex& storageLock() {
    static std::mutex m;
    return m;
}

int layerClass(int type) {
    if (type == 1 || type == 2 || type == 5 || type == 6) return 1;
    if (type > 32) return 2;
    if (type == 3) return 3;
    if (type == 4 || type == 8) return 4;
    if (type == 7) return 5;
    return 0;
}

}  // namespace

int compareTile(const Tile& a, const Tile& b) {
    if (a.getType() != b.getType()) return a.getType() - b.getType();
    if (a.getLevel() != b.getLevel()) return b.getLevel() - a.getLevel();
    const double da = a.getGeoCenter().distanceTo(screenCoord),
                 db = b.getGeoCenter().distanceTo(screenCoord);
    return da < db ? -1 : (da > db ? 1 : 0);
}

namespace {

// A rectangle on the ground, in engine units, y upwards.
struct GroundRect {
    double left, bottom, right, top;
};

// Where an opaque, unturned, untrimmed tile picture lies on the ground; false for anything else.
bool opaqueTileRect(RenderNode* node, GroundRect& out) {
    if (node == nullptr || !node->visible || node->getNodeType() != 1) return false;
    auto* t = static_cast<Texture*>(node);
    const GLBitmapLoc& b = t->bitmap;
    if (!b.hasPixels() || b.type != 1 || t->rotation != 0 || t->drawRight >= 0 ||
        t->drawBottom >= 0 || t->drawLeft != 0 || t->drawTop != 0 || !(t->pixelGeoLength > 0))
        return false;
    const double g = t->pixelGeoLength;
    out = {t->origin.x - t->anchor.x * g, t->origin.y - (b.contentHeight - t->anchor.y) * g,
           t->origin.x + (b.contentWidth - t->anchor.x) * g, t->origin.y + t->anchor.y * g};
    return out.right > out.left && out.top > out.bottom;
}

}  // namespace

std::vector<bool> hiddenTilePictures(const std::vector<RenderNode*>& list, double viewLeft,
                                     double viewBottom, double viewRight, double viewTop) {
    std::vector<bool> hidden(list.size(), false);
    std::vector<GroundRect> rects(list.size());
    std::vector<bool> opaque(list.size());
    for (size_t i = 0; i < list.size(); ++i) opaque[i] = opaqueTileRect(list[i], rects[i]);
    std::vector<double> xs, ys;
    std::vector<const GroundRect*> over;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!opaque[i]) continue;
        const GroundRect& r = rects[i];
        const GroundRect in{std::max(r.left, viewLeft), std::max(r.bottom, viewBottom),
                            std::min(r.right, viewRight), std::min(r.top, viewTop)};
        if (in.left >= in.right || in.bottom >= in.top) {
            hidden[i] = true;  // wholly off the view
            continue;
        }
        over.clear();
        for (size_t j = i + 1; j < list.size(); ++j) {
            const GroundRect& o = rects[j];
            if (opaque[j] && o.left < in.right && o.right > in.left && o.bottom < in.top &&
                o.top > in.bottom)
                over.push_back(&o);
        }
        if (over.empty()) continue;
        // Edges that differ by a thousandth of a texel are one edge: neighbouring tiles meet
        // where their sums of doubles round.
        const double eps = 1e-3 * static_cast<Texture*>(list[i])->pixelGeoLength;
        xs = {in.left, in.right};
        ys = {in.bottom, in.top};
        for (const GroundRect* o : over) {
            for (double e : {o->left, o->right})
                if (e > in.left + eps && e < in.right - eps) xs.push_back(e);
            for (double e : {o->bottom, o->top})
                if (e > in.bottom + eps && e < in.top - eps) ys.push_back(e);
        }
        std::sort(xs.begin(), xs.end());
        std::sort(ys.begin(), ys.end());
        bool covered = true;
        for (size_t a = 0; covered && a + 1 < xs.size(); ++a) {
            if (xs[a + 1] - xs[a] <= eps) continue;
            for (size_t c = 0; covered && c + 1 < ys.size(); ++c) {
                if (ys[c + 1] - ys[c] <= eps) continue;
                const double x = (xs[a] + xs[a + 1]) / 2, y = (ys[c] + ys[c + 1]) / 2;
                covered = std::any_of(over.begin(), over.end(), [&](const GroundRect* o) {
                    return x > o->left - eps && x < o->right + eps && y > o->bottom - eps &&
                           y < o->top + eps;
                });
            }
        }
        hidden[i] = covered;
    }
    return hidden;
}

void loadCameraMatrices(Camera& frame) {
    frame.switchMode(1);
    float m[16];
    glViewport(0, 0, frame.getWidthByPixel(), frame.getHeightByPixel());
    glMatrixMode(GL_PROJECTION);
    frame.getGLProjection(m);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
    frame.getGLModelView(m);
    glLoadMatrixf(m);
}

int drawRenderNodes(const std::vector<RenderNode*>& list, framework::Projection& camera,
                    const std::vector<bool>* skip) {
    int more = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        RenderNode* node = list[i];
        if (skip != nullptr && i < skip->size() && (*skip)[i]) continue;
        glPushMatrix();
        const int r = node->visible ? node->draw_real(camera) : 0;
        glPopMatrix();
        if (r != 0) more = 1;
    }
    return more;
}

int renderNodeLessThan(RenderNode* const& a, RenderNode* const& b) {
    if (a->getNodeType() != b->getNodeType()) return a->getNodeType() - b->getNodeType();
    const int ca = layerClass(a->getLayerType()), cb = layerClass(b->getLayerType());
    if (ca != cb) return ca - cb;
    if (a->getLevel() == b->getLevel()) return 0;
    if (a->getLevel() == lastRefreshLevel) return 1;
    if (b->getLevel() == lastRefreshLevel) return -1;
    return a->getLevel() - b->getLevel();
}

MapView::MapView()
    : refreshThread(this),
      gpsView(this),
      camera(this),
      controller(this),
      gesture(this),
      overlayLayer(this),
      timer(180000, this) {
    for (auto& v : layerVisible) v = 0;
    for (auto& d : layerDirty) d = 0;
    setLayerVisable(1, true, false);
    setLayerVisable(7, true, false);
    timer.start();
    VodizIva::AppInfo::getInstance().platform = "ios";
    VodizIva::DataManager::getInstance().addObserver(this);
}

MapView::~MapView() {
    VodizIva::DataManager::getInstance().removeObserver(this);
    // Workers and threads hold pointers into this view: stop them all before any member goes.
    gesture.stop();
    timer.stop();
    if (started) refreshThread.stop();
    geometryPackage.shutDown();
    mapRender.shutDown();
    // The label cache outlives any one view but keeps tiles that point into this pyramid.
    if (AnnotProvider* labels = AnnotProvider::installed()) labels->forgetAll();
    dataTasks.clear();
    renderTasks.clear();
    annotTasks.clear();
    for (auto& [r, c] : heldResults) delete r;
    heldResults.clear();
    delete pendingNodes;
    renderNodeSwap.release();
}

void MapView::init() {
    if (camera.getCurrentPyramidLayer() == nullptr)
        camera.setCurrentLayer(pyramid.getBottomLayer());
    if (!started) {
        started = true;
        refreshThread.start();
        gesture.start();
    }
    camera.updateCameraHeightBaseOnDIP();
    gpsView.resetCircleData();
}

void MapView::setStoragePath(const zedor::core::String& path) {
    std::lock_guard<std::mutex> g(storageLock());
    storagePath = path;
}

std::string MapView::getStoragePath() {
    std::lock_guard<std::mutex> g(storageLock());
    return storagePath;
}

int MapView::setDefaultLayer(const std::string& geoUrl, const std::string& styleUrl,
                             const std::string& layerType) {
    return VodizIva::UrlConvertor::getInstance().setDefaultLayer(geoUrl, styleUrl, layerType);
}

int MapView::setTranficLayer(const std::string& url) {
    return VodizIva::UrlConvertor::getInstance().setTranficLayer(url);
}

AutoPtr<vodiziva::engine::core::MapViewListener> MapView::currentListener() {
    std::lock_guard<std::mutex> g(listenerLock);
    return listener;
}

AutoPtr<vodiziva::engine::core::UIDrawNotify> MapView::currentDrawNotify() {
    std::lock_guard<std::mutex> g(listenerLock);
    return drawNotify;
}

void MapView::setMapViewListener(AutoPtr<vodiziva::engine::core::MapViewListener> l) {
    std::lock_guard<std::mutex> g(listenerLock);
    listener = l;
}

void MapView::setUIDrawNotify(AutoPtr<vodiziva::engine::core::UIDrawNotify> n) {
    std::lock_guard<std::mutex> g(listenerLock);
    drawNotify = n;
}

int MapView::notifyDataRecived() {
    dataReceived = true;
    wakeUp();
    return 1;
}

int MapView::notifyRenderRecived() {
    renderReceived = true;
    wakeUp();
    return 1;
}

int MapView::notifyAdjustTaskRecived() {
    adjustPending = true;
    wakeUp();
    return 1;
}

// A tile asked for before its package was imported failed while the service was out of reach,
// and a map standing still asks for no tile again: without this pass it would stay blank.
void MapView::catalogueChanged() {
    packagesChanged = true;
    wakeUp();
}

int MapView::notifyReleaseRecived() {
    wakeUp();
    return 1;
}

int MapView::doTimeEvent(void*) {
    for (int id : {4, 8}) {
        if (!isLayerVisable(id)) continue;
        layerDirty[id] = 1;
        layerUpdatePending = true;
        wakeUp();
    }
    return 1;
}

void MapView::notifyViewportChanged() {
    viewportChanged = true;
    if (AutoPtr<vodiziva::engine::core::UIDrawNotify> n = currentDrawNotify(); n != nullptr)
        n->notifyDraw();
    wakeUp();
}

void MapView::notifyDraw() {
    wholeFrameDue_ = true;
    notifyMarkerDraw();
}

void MapView::notifyMarkerDraw() {
    if (AutoPtr<vodiziva::engine::core::UIDrawNotify> n = currentDrawNotify(); n != nullptr)
        n->notifyDraw();
}

int MapView::trigerClick(int x, int y) {
    // Cast on a snapshot: the main thread may be moving the live camera meanwhile.
    const Camera snapshot(camera);
    const framework::Point3D<double> ground = snapshot.rayGround(x, y);
    const double pixelGeoLength = snapshot.getPixelGeoLength();
    {
        std::lock_guard<std::mutex> g(clickLock);
        clickPoint = ground;
        clickPixelGeoLength = pixelGeoLength;
    }
    clickPending = true;
    wakeUp();
    return 0;
}

bool MapView::isLayerVisable(int id) {
    return id >= 1 && id <= 254 && layerVisible[id] != 0;
}

int MapView::getDisplayLevel() {
    return refreshCamera.getLevel();
}

void MapView::getDisplayLayers(std::vector<int>& out) {
    out.clear();
    for (int i = 0; i < 256; ++i)
        if (layerVisible[i] != 0) out.push_back(i);
}

void MapView::mercatorToEngine(framework::Point3D<double>& p) const {
    if (layerVisible[5] == 0) return;
    double ex = 0, ey = 0;
    vodiziva::engine::core::CoordSysConvertor::Mer2ECity(ecityInfo.getECityConvertParam(), p.x, p.y,
                                                         ex, ey);
    p.x = ex;
    p.y = -ey;
}

void MapView::engineToMercator(framework::Point3D<double>& p) const {
    if (layerVisible[5] == 0) return;
    double mx = 0, my = 0;
    vodiziva::engine::core::CoordSysConvertor::ECity2Mer(ecityInfo.getECityConvertParam(), p.x,
                                                         -p.y, mx, my);
    p.x = mx;
    p.y = my;
}

namespace {
template <class Convert>
void convertBound(VodizIva::Bound& b, Convert convert) {
    if (!b.isValid()) return;
    const double xs[2] = {b.minx, b.maxx}, ys[2] = {b.miny, b.maxy};
    VodizIva::Bound out;
    for (double x : xs)
        for (double y : ys) {
            framework::Point3D<double> p(x, y, 0);
            convert(p);
            out.merge(float(p.x), float(p.y));
        }
    b = out;
}
}  // namespace

void MapView::mercatorToEngine(VodizIva::Bound& b) const {
    if (layerVisible[5] == 0) return;
    convertBound(b, [this](framework::Point3D<double>& p) { mercatorToEngine(p); });
}

void MapView::engineToMercator(VodizIva::Bound& b) const {
    if (layerVisible[5] == 0) return;
    convertBound(b, [this](framework::Point3D<double>& p) { engineToMercator(p); });
}

int MapView::setZoom(int level) {
    const double hi = std::min(camera.getZoomMax(), double(pyramid.getLayerCount() - 1));
    const double lo = std::max(camera.getZoomMin(), 0.0);
    int target = level;
    if (level > hi) target = int(hi);
    if (level < lo) target = int(lo);
    const auto* layer = pyramid.getLayer(target);
    if (layer == nullptr) {
        zedor::utils::logger::error("MapView", "can not change to :" + std::to_string(target));
        return 1;
    }
    camera.setCurrentLayer(layer);
    camera.updateCameraHeightBaseOnDIP();
    notifyViewportChanged();
    return 1;
}

void MapView::setLayerVisable(int id, bool visible, bool exclusive) {
    if (debug) {
        char text[96];
        std::snprintf(text, sizeof text, "setLayerVisable { layerType=%d visable:%d exclusive:%d",
                      id, visible ? 1 : 0, exclusive ? 1 : 0);
        zedor::utils::logger::info("RizozuVovView", text);
        zedor::utils::logger::info("RizozuVovView", zedor::core::System::currentCallStack());
    }
    if (id < 1 || id > 254) return;
    const bool wasECity = isLayerVisable(5);
    const bool showsECity = id == 5 && visible;
    if (wasECity != showsECity) controller.stopAnimation();
    framework::Point3D<double> center = camera.rayGroundCenterInternal();
    engineToMercator(center);
    if (visible) {
        const auto hide = [this](std::initializer_list<int> ids) {
            for (int i : ids) layerVisible[i] = 0;
        };
        if (id == 1) hide({2, 3, 5, 6});
        if (id == 2) hide({1, 5, 6});
        if (id == 5) hide({1, 2, 3, 6});
        if (id == 6) hide({1, 2, 3, 5});
        if (id == 1 || id == 2 || id == 6) pyramid.ecity = false;
    }
    if (exclusive)
        for (auto& v : layerVisible) v = 0;
    layerVisible[id] = visible ? 1 : 0;
    if (id == 5) pyramid.ecity = visible;
    if (isLayerVisable(1) || isLayerVisable(2) || isLayerVisable(5)) {
        layerVisible[7] = 1;
    } else {
        layerVisible[7] = 0;
        layerVisible[8] = 0;
        renderNodeSwap.release();
        listsReleased = true;
        // A list made from now may take a freed one's address: it is no longer the last one.
        wholeFrameDue_ = true;
    }
    if (isLayerVisable(5) != wasECity) {
        controller.zoomTo(camera.getCurrentLayer(), false, 260);
        controller.moveTo(center,
                          framework::Point3D<double>(camera.getWidthByPixel() / 2,
                                                     camera.getHeightByPixel() / 2, 0),
                          false, 260);
        ecitySwitched = true;
        gpsView.resetCircleData();
    }
    if (id == 8 && visible)
        zedor::utils::logger::log(zedor::utils::logger::LEVEL_DEBUG, "tag",
                                  "DataPackage,message:vec traffic layer visable");
    notifyViewportChanged();
}

void MapView::setECityInfo(const vodiziva::engine::core::ECityInfo& info) {
    controller.stopAnimation();
    const framework::Point3D<double> center = camera.rayGroundCenter();
    ecityInfo = info;
    VodizIva::DataManager::getInstance().setEcityName(info.getPinyin());
    gpsView.resetCircleData();
    controller.zoomTo(camera.getCurrentLayer(), false, 260);
    controller.moveTo(
        center,
        framework::Point3D<double>(camera.getWidthByPixel() / 2, camera.getHeightByPixel() / 2, 0),
        false, 260);
}

int MapView::setLayerDirty(int id) {
    if (!isLayerVisable(id)) return 1;
    layerDirty[id] = 1;
    layerUpdatePending = true;
    wakeUp();
    return 1;
}

int MapView::setTrafficStyle(int style) {
    VodizIva::DataManager::getInstance().trafficStyle = style;
    return 1;
}

// Debug only: reads the tile caches from the caller's thread.
void MapView::dumpTileCache(const char* folder) {
    levelCache.dump(folder);
}

int MapView::draw() {
    Camera frame(camera);
    const long long now = MapClock::currentTimeMillis();
    frame.setNow(now);
    NodeList* list = renderNodeSwap.get();
    // Taking a list freed a slot (both were full when a pass had to wait).
    if (handOverWaiting.exchange(false)) notifyRenderRecived();
    // Taken before anything of the frame is read: a change told while it draws is drawn whole
    // by the next.
    const bool whole = wholeFrameDue_.exchange(false);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearColor(0.949f, 0.9373f, 0.9137f, 1.0f);
    DrawnFrame drawing{};
    drawing.width = frame.getWidthByPixel();
    drawing.height = frame.getHeightByPixel();
    if (list != nullptr) {
        controller.update(now);
        loadCameraMatrices(frame);
        frame.getGLProjection(drawing.projection);
        frame.getGLModelView(drawing.modelView);
    }
    gpsView.step(now);
    // The blinking location marker and each fix of a standing user draw a frame a second in
    // which nothing else changed: those frames are drawn anew only where the marker was and
    // is (the framebuffer keeps the rest of the last one), which the software driver fills
    // in a fraction of the time of a whole frame, with the same pixels.
    drawing.list = list;
    drawing.listSize = list != nullptr ? list->size() : 0;
    drawing.buildings = buildingsDrawn_;
    overlayLayer.drawSignature(drawing.overlays);
    const bool markerKnown = gpsView.screenRect(frame, drawing.projection, drawing.modelView,
                                                drawing.width, drawing.height, drawing.marker);
    const bool onlyMarker =
        !whole && list != nullptr && markerKnown && drawn_.valid && drawn_.list == list &&
        drawn_.listSize == drawing.listSize && drawn_.width == drawing.width &&
        drawn_.height == drawing.height && drawn_.buildings == drawing.buildings &&
        std::memcmp(drawn_.projection, drawing.projection, sizeof drawing.projection) == 0 &&
        std::memcmp(drawn_.modelView, drawing.modelView, sizeof drawing.modelView) == 0 &&
        drawn_.overlays == drawing.overlays;
    lastDrawn_ = {0, 0, drawing.width, drawing.height};
    if (onlyMarker) {
        const auto r = lastDrawn_ = drawing.marker.united(drawn_.marker);
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.left, r.bottom, std::max(0, r.right - r.left), std::max(0, r.top - r.bottom));
        ++markerFrames_;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    int more = 0;
    if (list != nullptr) {
        textureBinder.bindGLTextures(list);
        // Tile pictures of other levels kept under the current ones cost a full quad of fill
        // each; looking straight down, the view's ground is a rectangle and those wholly under
        // later opaque pictures can be left out. Tilted, the ground seen is not, and all draw.
        std::vector<bool> hidden;
        if (frame.getRotateX() == 0) {
            const VodizIva::GeoQuad& q = frame.rayGroundBoundInternal();
            double l = q.getPointX(0), r = l, b = q.getPointY(0), t = b;
            for (int i = 1; i < 4; ++i) {
                l = std::min(l, q.getPointX(i)), r = std::max(r, q.getPointX(i));
                b = std::min(b, q.getPointY(i)), t = std::max(t, q.getPointY(i));
            }
            hidden = hiddenTilePictures(*list, l, b, r, t);
        }
        buildingNodesDrawn_ = 0;
        for (size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i]->getNodeType() != 2 || !(*list)[i]->visible) continue;
            if (buildingsDrawn_) {
                ++buildingNodesDrawn_;
                continue;
            }
            hidden.resize(list->size(), false);
            hidden[i] = true;
        }
        more = drawRenderNodes(*list, frame, hidden.empty() ? nullptr : &hidden);
    }
    overlayLayer.draw(frame);
    gpsView.render(frame);
    if (onlyMarker) glDisable(GL_SCISSOR_TEST);
    // A frame still under way (a node easing in) changes where the marker is not.
    drawing.valid = list != nullptr && markerKnown && more == 0;
    drawn_ = std::move(drawing);
    return more;
}

void MapView::refresh() {
    refreshCount.fetch_add(1);
    if (testAndClear(clickPending)) {
        framework::Point3D<double> p;
        {
            std::lock_guard<std::mutex> g(clickLock);
            p = clickPoint;
        }
        if (overlayLayer.trigerClick(p) == 0) checkClick(p);
    }
    if (testAndClear(ecitySwitched)) levelCache.cache.clear();
    if (testAndClear(viewportChanged)) {
        refreshCamera = camera;
        levelCache.setRefreshCamera(&refreshCamera);
        screenCoord = refreshCamera.getLocationInternal();
        searchTileCachesInScreen(refreshCamera);
        overlayLayer.refresh(refreshCamera);
        renderReceived = false;
        queryRenderTexture(refreshCamera);
        adjustPending = true;
    } else if (testAndClear(renderReceived)) {
        queryRenderTexture(refreshCamera);
        adjustPending = true;
    }
    if (testAndClear(layerUpdatePending)) {
        for (int id = 0; id < 256; ++id)
            if (layerDirty[id].exchange(0) != 0) updateTileResult(id);
        overlayLayer.refresh(refreshCamera);
        adjustPending = true;
    }
    // Without a label engine there are no labels to turn, so the zone stays 0.
    AnnotProvider* labels = AnnotProvider::installed();
    const int zone =
        labels != nullptr ? labels->getZoneByAngle(int(refreshCamera.getRotateZ())) : 0;
    if (zone != annotZone) {
        annotZone = zone;
        updateAnnotResult(zone);
        adjustPending = true;
    }
    if (testAndClear(packagesChanged)) adjustPending = true;
    if (testAndClear(adjustPending)) {
        adjustDataTask(screenTileCaches);
        adjustRenderTask(screenTileCaches);
        dataReceived = true;
    }
    if (testAndClear(dataReceived)) sendRenderTask(refreshCamera);
    levelCache.releaseCache();
    refreshEnd();
}

bool MapView::working() {
    // Read in this order, so that no hand-over falls between two reads: a task that ends asks
    // for a refresh pass before it is counted out, and a pass queues its tasks before it ends.
    const auto inPools = [this] {
        return geometryPackage.tasksInHand() + mapRender.tasksInHand() > 0;
    };
    return gesture.hasDueWork() || inPools() || refreshThread.runPending() || inPools();
}

void MapView::refreshEnd() {
    if (refreshAgain) {
        zedor::core::Thread::sleep(5);
        refreshAgain = false;
        wakeUp();
    }
}

bool MapView::checkClick(framework::Point3D<double>& ground) {
    // Distances are measured in pixels of the camera the tap was cast on: the live camera belongs
    // to the GL thread and may have moved since.
    double g;
    {
        std::lock_guard<std::mutex> lock(clickLock);
        g = clickPixelGeoLength;
    }
    if (!(g > 0)) return false;
    const float px = float(ground.x), py = float(ground.y);
    NodeList nodes;
    for (TileCache* c : screenTileCaches) c->getAnnotTexture(&nodes);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if ((*it)->getNodeType() != 3) continue;
        auto* atlas = static_cast<PackedTexture*>(*it);
        for (const auto& [rect, info] : atlas->subTextures) {
            if (info == nullptr || info->feature == nullptr) continue;
            const float dx = px - float(info->position.x), dy = py - float(info->position.y);
            if (std::sqrt(double(dx) * dx + double(dy) * dy) / g >= 40) continue;
            if (AutoPtr<vodiziva::engine::core::MapViewListener> l = currentListener();
                l != nullptr) {
                const VodizIva::Attribute* a = info->feature->attribute;
                l->onPOIClick(info->position, a != nullptr ? a->labelText : "",
                              a != nullptr ? a->name : "", "", info->feature->getUID());
            }
            return true;
        }
    }
    return false;
}

void MapView::searchTilesInScreenInternal(Camera& cam, zedor::collection::Array<Tile>& out) {
    searchByLayerInCameraInternal(cam, cam.getCurrentPyramidLayer(), out,
                                  isLayerVisable(5) ? 5 : 0);
}

void MapView::searchTileCachesInScreen(Camera& cam) {
    screenTiles.clear();
    screenTileCaches.clear();
    searchTilesInScreenInternal(cam, screenTiles);
    levelCache.ensureVolume(screenTiles.size() + 2);
    for (int i = 0; i < screenTiles.size(); ++i) {
        const Tile t = screenTiles.get(i);
        TileCache* c = levelCache.cache.get(t);
        if (c == nullptr) {
            c = levelCache.getReuseTile();
            if (c != nullptr)
                c->reUseCache(&overlayLayer, this, this, this, this, t, &memoryManager);
            else
                c = new TileCache(&overlayLayer, this, this, this, this, t, &memoryManager);
            levelCache.addTile(c);
        }
        screenTileCaches.insert(c);
    }
}

void MapView::adjustDataTask(std::set<TileCache*>& caches) {
    std::map<Tile, TileCache*> need;
    std::vector<int> layers;
    getDisplayLayers(layers);
    for (int id : layers)
        for (TileCache* c : caches) c->checkLayerResult(RESULT_DATA, id, need, refreshCamera);
    for (auto it = dataTasks.begin(); it != dataTasks.end();) {
        // The set holds the tasks in flight. A tile whose download keeps failing is queued
        // again at every adjustment: kept past their end, its tasks would pile up here and
        // every later pass would walk them all.
        if (it->task->isFinished()) {
            it = dataTasks.erase(it);
            continue;
        }
        const Tile d = it->task->getInfo();
        auto n = need.find(d);
        bool drop = n == need.end();
        if (!drop) {
            TileResult* r = n->second->getLoadResult(d);
            drop = r != nullptr && r->state == TileResult::STATE_QUEUED &&
                   r->needUpdate(refreshCamera);
        }
        if (drop) {
            it->task->cancel();
            it = dataTasks.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<Tile> wanted;
    for (auto& [d, c] : need) {
        TileResult* r = c->getLoadResult(d);
        if (r == nullptr) continue;
        if (r->needUpdate(refreshCamera)) r = r->next;
        if (r == nullptr) continue;
        const int s = r->state;
        if (s == TileResult::STATE_NONE || s == TileResult::STATE_CANCELLED) wanted.push_back(d);
    }
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Tile& a, const Tile& b) { return compareTile(a, b) < 0; });
    for (const Tile& d : wanted) {
        TileCache* c = need[d];
        TileResult* r = c->getLoadResult(d);
        if (r->needUpdate(refreshCamera)) r = r->next;
        r->state = TileResult::STATE_QUEUED;
        dataTasks.insert(
            geometryPackage.queryGeometryNet(d, this, static_cast<VodizIva::DownLoadResult*>(r)));
    }
}

void MapView::adjustRenderTask(std::set<TileCache*>& caches) {
    renderNeed.clear();
    std::vector<int> layers;
    getDisplayLayers(layers);
    for (int id : layers)
        for (TileCache* c : caches) {
            c->checkLayerResult(RESULT_RENDER, id, renderNeed, refreshCamera);
            c->checkLayerResult(RESULT_ANNOT, id, renderNeed, refreshCamera);
        }
    const auto prune = [this](std::set<RenderTaskHandler>& tasks, bool annot) {
        for (auto it = tasks.begin(); it != tasks.end();) {
            auto n = renderNeed.find(it->info.tile);
            bool drop = n == renderNeed.end();
            if (!drop) {
                TileResult* r = annot ? n->second->getAnnotResult(it->info.tile)
                                      : n->second->getRenderResult(it->info.tile);
                drop = r != nullptr && r->state == TileResult::STATE_QUEUED &&
                       r->needUpdate(refreshCamera);
            }
            if (drop) {
                if (annot) it->task->resume();
                it->task->cancle();
                it = tasks.erase(it);
            } else {
                ++it;
            }
        }
    };
    prune(renderTasks, false);
    prune(annotTasks, true);
}

void MapView::sendRenderTask(Camera& cam) {
    std::set<Tile> tiles;
    for (auto& [t, c] : levelCache.entries()) {
        Tile x = t;
        x.setType(1);
        tiles.insert(x);
    }
    const double heading = cam.getRotateZ();
    const int level = cam.getLevel();
    std::vector<RenderInfo> jobs;
    for (auto& [d, c] : renderNeed) {
        auto* lr = static_cast<VodizIva::DownLoadResult*>(c->getLoadResult(d));
        auto* rr = static_cast<RenderResult*>(c->getRenderResult(d));
        if (lr == nullptr || rr == nullptr) continue;
        const int type = lr->tile.getType();
        const long long expire = lr->expireTime;
        if ((type == 8 || type == 4) && expire != 0 && timer.addEvent(expire, this) == 1)
            if (AutoPtr<vodiziva::engine::core::MapViewListener> l = currentListener();
                l != nullptr)
                l->onTrafficRefresh(expire);
        VodizIva::DownLoadResult* dr = lr;
        if (lr->state != TileResult::STATE_QUEUED && lr->next != nullptr &&
            lr->next->state == TileResult::STATE_DONE) {
            c->releasedResults.push_back(lr);
            dr = static_cast<VodizIva::DownLoadResult*>(lr->next);
            lr->next = nullptr;
            c->loadResults[d] = dr;
            if (rr->updateFlag && rr->next != nullptr) rr = static_cast<RenderResult*>(rr->next);
        } else if (!lr->updateFlag && rr->updateFlag && rr->next != nullptr) {
            rr = static_cast<RenderResult*>(rr->next);
        }
        if (dr->state != TileResult::STATE_DONE) continue;
        const int rs = rr->state;
        if (rs == TileResult::STATE_NONE || rs == TileResult::STATE_CANCELLED) {
            rr->allocPixels();
            rr->state = TileResult::STATE_QUEUED;
            jobs.emplace_back(level, d, dr, rr, nullptr, this, renderScale, nullptr);
        }
        auto* ar = static_cast<AnnotResult*>(c->getAnnotResult(d));
        if (ar != nullptr && ar->needUpdate(cam)) ar = static_cast<AnnotResult*>(ar->next);
        if (ar != nullptr &&
            (ar->state == TileResult::STATE_NONE || ar->state == TileResult::STATE_CANCELLED)) {
            ar->heading = heading;
            if (!dr->isAnnotEnable()) {
                ar->state = TileResult::STATE_DONE;
            } else {
                ar->state = TileResult::STATE_QUEUED;
                jobs.emplace_back(level, d, dr, nullptr, ar, nullptr, renderScale, this);
            }
        }
    }
    std::stable_sort(jobs.begin(), jobs.end(), [](const RenderInfo& a, const RenderInfo& b) {
        return compareRenderInfo(a, b) < 0;
    });
    for (RenderInfo& job : jobs) {
        job.heading = heading;
        if (job.annotNotify == nullptr) {
            RenderTaskHandler h = mapRender.executeRender(job);
            renderTasks.erase(h);
            renderTasks.insert(h);
        } else {
            job.tiles = tiles;
            RenderTaskHandler h = mapRender.executeAnnot(job);
            annotTasks.erase(h);
            annotTasks.insert(h);
        }
    }
    resumeAnnotTask();
}

void MapView::resumeAnnotTask() {
    for (const RenderTaskHandler& h : annotTasks) h.task->resume();
}

void MapView::queryRenderTexture(Camera& cam) {
    // Results of hidden layers leave the tile caches before the list is built, not after it is
    // handed over. Visibility is switched on the main thread at any moment: a layer switched off
    // after this pass had taken its nodes into the list, and back on once the pass was over, let a
    // release after the hand-over take results that the list just handed over still draws, and
    // the next hand-over deleted them while the GL thread drew that list. Released before the
    // build, a result is in no list from this one on; the lists that hold it are older, and the GL
    // thread has let go of them by the hand-over after the next, the earliest that deletes it.
    levelCache.releaseUnDisplayResult();
    if (pendingNodes == nullptr)
        pendingNodes = new NodeList();
    else
        pendingNodes->clear();
    displayCaches.clear();
    bool anyPending = false;
    const int level = cam.getLevel();
    for (auto& [t, c] : levelCache.entries()) {
        if (c == nullptr || !cam.intersetsInternal(t)) continue;
        bool pending = false;
        if (c->getRenderNodes(pendingNodes, pending) == 1) displayCaches.insert(c);
        // A tile in view that has no render result yet is not rendered either.
        if (c->renderResults.empty() &&
            (isLayerVisable(1) || isLayerVisable(2) || isLayerVisable(5)))
            pending = true;
        if (pending && t.getLevel() == level) anyPending = true;
    }
    if (!anyPending)
        if (AutoPtr<vodiziva::engine::core::MapViewListener> l = currentListener(); l != nullptr)
            l->onTilesInScreenRenderd(zedor::core::System::currentTimeMillis());
    lastRefreshLevel = level;
    std::stable_sort(pendingNodes->begin(), pendingNodes->end(),
                     [](RenderNode* a, RenderNode* b) { return renderNodeLessThan(a, b) < 0; });
    // The very nodes of the list handed over last draw the same picture: handing them over again
    // would only cost the GL thread a frame. The pass repeated below while released results wait
    // for their tiles' tasks found nothing else, and drew the same picture every few
    // milliseconds for as long as tiles were still being drawn anywhere. Those results are freed
    // with the next list that differs. The GL thread has this pass's list all the same.
    // Lists freed on the drawing side leave it nothing to draw: the next list goes over again,
    // whatever it holds.
    if (listsReleased.exchange(false)) handedAny = false;
    if (sameAsHanded(*pendingNodes)) {
        handOverWaiting = false;
        listedCount.fetch_add(1);
        return;
    }
    // Both slots full: the list waits until a frame takes one. A pass repeated meanwhile would
    // find them full all the same, and while nothing draws (the application in the
    // background, a headless run between its frames) it would re-plan every tile and ask again
    // for every tile that failed, hundreds of times a second. The flag is raised before the
    // attempt, so that a frame taking a list between a failed attempt and the flag is not missed.
    handOverWaiting = true;
    // Read before the hand-over: once put, the list is the drawing side's, and a layer switch
    // on that side frees it at any moment.
    std::vector<uint64_t> serials;
    serials.reserve(pendingNodes->size());
    for (const RenderNode* n : *pendingNodes) serials.push_back(n->serial);
    if (!renderNodeSwap.put(pendingNodes)) return;
    handOverWaiting = false;
    handOverCount.fetch_add(1);
    listedCount.fetch_add(1);
    handedAny = true;
    handedNodes = std::move(serials);
    notifyDraw();
    pendingNodes = nullptr;
    if (swapGlUseCache(displayCaches)) {
        refreshAgain = true;
        notifyRenderRecived();
    }
}

bool MapView::sameAsHanded(const NodeList& nodes) const {
    if (!handedAny || nodes.size() != handedNodes.size()) return false;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]->serial != handedNodes[i]) return false;
    return true;
}

bool MapView::swapGlUseCache(std::set<TileCache*>& current) {
    const auto queuedChain = [](const TileResult* r) {
        for (; r != nullptr; r = r->next)
            if (r->state == TileResult::STATE_QUEUED) return true;
        return false;
    };
    for (auto it = heldResults.begin(); it != heldResults.end();) {
        TileResult* r = it->first;
        TileCache* c = it->second;
        if (queuedChain(c->getRenderResult(r->tile)) || queuedChain(c->getAnnotResult(r->tile)) ||
            queuedChain(r)) {
            ++it;
            continue;
        }
        delete r;
        // Whichever cache held it last, the count goes down where it went up.
        --c->glUseCount;
        it = heldResults.erase(it);
    }
    bool changed = false;
    for (TileCache* c : olderDisplayCaches) {
        if (lastDisplayCaches.count(c) == 0) {
            c->inDisplay = false;
            changed = true;
        }
        for (TileResult* r : c->releasedResults) {
            auto held = heldResults.find(r);
            if (held == heldResults.end()) {
                heldResults[r] = c;
                ++c->glUseCount;
            } else if (held->second != c) {
                // Moving to another cache moves the use count with it, so the old cache is
                // not kept in use for ever.
                --held->second->glUseCount;
                held->second = c;
                ++c->glUseCount;
            }
        }
        c->releasedResults.clear();
    }
    olderDisplayCaches = lastDisplayCaches;
    lastDisplayCaches = current;
    for (TileCache* c : current) c->inDisplay = true;
    if (changed) notifyReleaseRecived();
    return !heldResults.empty();
}

void MapView::updateTileResult(int layerType) {
    for (auto& [t, c] : levelCache.entries()) c->setResultUpdate(layerType);
}

void MapView::updateAnnotResult(int zone) {
    for (auto& [t, c] : levelCache.entries()) c->setAnnotUpdate(zone);
}

}  // namespace mapengine
