#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/manager/CatalogueObserver.h"
#include "mapengine/framework/holder/SwapPtr.h"
#include "mapengine/map/camera/Camera.h"
#include "mapengine/map/core/CoordSysConvertor.h"
#include "mapengine/map/render/GLBitmapLoc.h"
#include "mapengine/map/render/RenderTask.h"
#include "mapengine/map/tile/TileCache.h"
#include "mapengine/map/view/EngineThreads.h"
#include "mapengine/map/view/GpsView.h"
#include "mapengine/map/view/MapClock.h"
#include "mapengine/map/view/MapController.h"
#include "mapengine/map/view/MapGesture.h"
#include "mapengine/map/view/Notifications.h"
#include "mapengine/map/view/Overlay.h"
#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/AutoRelease.h"
#include "mapengine/utility/core/String.h"

namespace vodiziva::engine::core {

// What the engine tells the map SDK; called on the refresh thread.
class MapViewListener : public zedor::core::AutoRelease {
  public:
    virtual void onPOIClick(const framework::Point3D<double>& position,
                            const zedor::core::String& name, const zedor::core::String& layerCode,
                            const zedor::core::String& geoUrl, const zedor::core::String& uid) {
        (void)position, (void)name, (void)layerCode, (void)geoUrl, (void)uid;
    }
    virtual void onTilesInScreenRenderd(long long timeMs) { (void)timeMs; }
    virtual void onTrafficRefresh(long long expireTimeMs) { (void)expireTimeMs; }
};

// Asks the host to draw frames again; called from whatever thread changed the view.
class UIDrawNotify : public zedor::core::AutoRelease {
  public:
    virtual void notifyDraw() {}
};

}  // namespace vodiziva::engine::core

namespace mapengine {

// The map engine of one map view. Built, configured and drawn on the main thread; tile
// bookkeeping runs in refresh passes on its refresh thread. Destroying it stops and joins its
// threads and pools first.
class MapView : public DataReceivedNotify,
                public VodizIva::CatalogueObserver,
                public TimerEvent,
                public RenderReceivedNotify,
                public ReleaseReceivedNotify,
                public LayersDisplay,
                public CameraHost {
  public:
    using Tile = vodiziva::engine::model::Tile;
    using NodeList = std::vector<RenderNode*>;

    MapView();
    virtual ~MapView();
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    void init();
    int draw();
    void refresh();
    // While nothing of the map can be seen (an opaque screen lies over all of it), its frames
    // still draw, but leave the raised buildings out: their lit walls cost the software driver
    // a shader and every frame of their rise. Once drawn again they rise from the ground, as
    // they do where they first come into view. Main thread, like draw().
    void setBuildingsDrawn(bool drawn) { buildingsDrawn_ = drawn; }
    bool buildingsDrawn() const { return buildingsDrawn_; }
    // How many tiles' buildings the last frame drew.
    int buildingNodesDrawn() const { return buildingNodesDrawn_; }

    // Notifications (any thread): each sets a flag and wakes the refresh thread.
    int notifyDataRecived() override;
    int doTimeEvent(void* data) override;
    int notifyRenderRecived() override;
    int notifyReleaseRecived() override;
    virtual int notifyAdjustTaskRecived();
    void catalogueChanged() override;
    void notifyViewportChanged() override;
    void notifyDraw();
    // Only the location marker changed: the next frame may draw anew only where it was and
    // is, and keep the rest of the last frame (any thread).
    void notifyMarkerDraw();
    // Frames drawn only around the location marker so far.
    uint64_t markerFrames() const { return markerFrames_; }
    // Where the last frame drew anew, in pixels as glScissor counts them: the whole frame
    // unless only the marker changed (main thread, as draw).
    const vodiziva::engine::core::GpsView::ScreenRect& lastDrawnRect() const { return lastDrawn_; }
    int trigerClick(int x, int y);
    void notifyDragOver() {}
    void notifyMapStilled() {}
    void dispatchEvent(void* key, zedor::core::AutoPtr<zedor::core::Runnable>& task) {
        eventThread.dispatch(key, task);
    }

    bool isLayerVisable(int layerType) override;
    int getDisplayLevel() override;
    virtual void setMapViewListener(
        zedor::core::AutoPtr<vodiziva::engine::core::MapViewListener> l);
    virtual void setUIDrawNotify(zedor::core::AutoPtr<vodiziva::engine::core::UIDrawNotify> n);

    // Coordinates: engine coordinates are map coordinates unless the e-city layer is shown.
    void mercatorToEngine(framework::Point3D<double>& p) const override;
    void engineToMercator(framework::Point3D<double>& p) const override;
    virtual void mercatorToEngine(VodizIva::Bound& b) const;
    virtual void engineToMercator(VodizIva::Bound& b) const;

    Camera* getCamera() { return &camera; }
    const Camera* getCamera() const override { return &camera; }
    MapController* getController() override { return &controller; }
    MapGesture* getGesture() { return &gesture; }
    vodiziva::engine::core::GpsView* getGpsView() { return &gpsView; }
    vodiziva::engine::model::Pyramid* getPyramid() { return &pyramid; }
    const vodiziva::engine::model::Pyramid* getPyramid() const override { return &pyramid; }
    vodiziva::engine::core::OverlayLayer* getOverlayLayer() { return &overlayLayer; }
    void getDisplayLayers(std::vector<int>& out);

    void setSize(int width, int height) { camera.setup(width, height); }
    int setZoom(int level);
    void setLayerVisable(int id, bool visible, bool exclusive);
    void setECityInfo(const vodiziva::engine::core::ECityInfo& info);
    int setLayerDirty(int id);
    int setTrafficStyle(int style);
    void dumpTileCache(const char* folder);

    static void setStoragePath(const zedor::core::String& path);
    static std::string getStoragePath();
    // Both answer the URL builder's result (1 when it took the address).
    static int setDefaultLayer(const std::string& geoUrl, const std::string& styleUrl,
                               const std::string& layerType);
    static int setTranficLayer(const std::string& url);
    static void setDebug(bool d) { debug = d; }
    static bool isDebug() { return debug; }
    static std::string getVersion() { return "1.0.1-beta6"; }

    // Refresh-pass steps (refresh thread).
    bool checkClick(framework::Point3D<double>& ground);
    void searchTileCachesInScreen(Camera& camera);
    void searchTilesInScreenInternal(Camera& camera, zedor::collection::Array<Tile>& out);
    void adjustDataTask(std::set<TileCache*>& caches);
    void adjustRenderTask(std::set<TileCache*>& caches);
    void sendRenderTask(Camera& camera);
    void resumeAnnotTask();
    void queryRenderTexture(Camera& camera);
    bool swapGlUseCache(std::set<TileCache*>& current);
    // Whether `nodes` are those of the list handed over last, in the same order.
    bool sameAsHanded(const NodeList& nodes) const;
    void updateTileResult(int layerType);
    void updateAnnotResult(int zone);
    void refreshEnd();

    // How many draw lists the refresh thread has handed to the GL thread so far.
    long long getHandOverCount() const { return handOverCount.load(); }
    // How many passes have left the GL thread with their draw list: handed over, or found to
    // hold the very nodes of the list it already had.
    long long getListedCount() const { return listedCount.load(); }
    // How many refresh passes have begun.
    long long getRefreshCount() const { return refreshCount.load(); }
    // Whether the view still has work under way: a refresh pass asked for or running, or a
    // tile being loaded, drawn or labelled. Any thread.
    bool working();
    size_t heldResultCount() const { return heldResults.size(); }
    // The data tasks the view holds in flight; read it while the view is not working.
    size_t dataTasksInFlight() const { return dataTasks.size(); }
    Timer& getTimer() { return timer; }

  private:
    // What the last frame drew from, to tell whether the next differs only in the marker.
    struct DrawnFrame {
        bool valid = false;
        float projection[16] = {}, modelView[16] = {};
        int width = 0, height = 0;
        const NodeList* list = nullptr;
        size_t listSize = 0;
        bool buildings = true;
        std::vector<uint64_t> overlays;
        vodiziva::engine::core::GpsView::ScreenRect marker;
    };
    DrawnFrame drawn_;
    // Set by every change but the marker's; the next frame is then drawn whole.
    std::atomic<bool> wholeFrameDue_{true};
    uint64_t markerFrames_ = 0;
    vodiziva::engine::core::GpsView::ScreenRect lastDrawn_;
    bool buildingsDrawn_ = true;
    int buildingNodesDrawn_ = 0;
    zedor::core::AutoPtr<vodiziva::engine::core::MapViewListener> currentListener();
    zedor::core::AutoPtr<vodiziva::engine::core::UIDrawNotify> currentDrawNotify();
    void wakeUp() { refreshThread.notifyRun(); }
    static bool testAndClear(std::atomic<bool>& flag) { return flag.exchange(false); }

    // Tiles everywhere below point into the pyramid's layers, so it outlives them all.
    vodiziva::engine::model::Pyramid pyramid;
    // Results give their pixels back to the pool when the tile caches delete them.
    MemoryManager memoryManager;
    std::mutex listenerLock;
    zedor::core::AutoPtr<vodiziva::engine::core::MapViewListener> listener;
    zedor::core::AutoPtr<vodiziva::engine::core::UIDrawNotify> drawNotify;
    std::atomic<bool> viewportChanged{false};
    std::atomic<bool> dataReceived{false};
    std::atomic<bool> adjustPending{false};
    std::atomic<bool> renderReceived{false};
    std::atomic<bool> layerUpdatePending{false};
    int annotZone = -1;
    std::atomic<bool> clickPending{false};
    std::atomic<bool> refreshAgain{false};
    // A draw list is waiting for a free slot of the swap buffer: the frame that takes a list
    // wakes the pass that hands it over.
    std::atomic<bool> handOverWaiting{false};
    std::mutex clickLock;
    framework::Point3D<double> clickPoint;
    // Map units per screen pixel of the camera the last tap was cast on; 0 before any tap.
    double clickPixelGeoLength = 0;
    framework::SwapPtr<NodeList> renderNodeSwap;
    LevelCache levelCache;
    std::set<TileCache*> olderDisplayCaches, lastDisplayCaches;
    std::map<TileResult*, TileCache*> heldResults;
    NodeList* pendingNodes = nullptr;
    // The nodes of the list handed over last, by serial, and whether one was handed over yet.
    std::vector<uint64_t> handedNodes;
    bool handedAny = false;
    // Raised on the drawing side when a layer switch frees the lists handed over.
    std::atomic<bool> listsReleased{false};
    std::set<TileCache*> displayCaches;
    std::set<VodizIva::DataTaskHandler> dataTasks;
    std::set<RenderTaskHandler> renderTasks, annotTasks;
    std::map<Tile, TileCache*> renderNeed;
    TextureBinder textureBinder;
    std::atomic<unsigned char> layerVisible[256];
    RefreshThread refreshThread;
    EventThread eventThread;
    vodiziva::engine::core::GpsView gpsView;
    Camera camera;
    MapController controller;
    MapGesture gesture;
    vodiziva::engine::core::OverlayLayer overlayLayer;
    vodiziva::engine::core::ECityInfo ecityInfo;
    std::atomic<unsigned char> layerDirty[256];
    std::atomic<bool> ecitySwitched{false};
    // A package came or went: tiles that could not be had before are asked for again.
    std::atomic<bool> packagesChanged{false};
    float renderScale = 1.0f;
    VodizIva::GeometryPackage geometryPackage;
    MapRender mapRender;
    std::set<TileCache*> screenTileCaches;
    zedor::collection::Array<Tile> screenTiles;
    Camera refreshCamera;
    std::atomic<long long> handOverCount{0};
    std::atomic<long long> listedCount{0};
    std::atomic<long long> refreshCount{0};
    bool started = false;
    Timer timer;

    static std::string storagePath;
    // Switched by the host on any thread, read by gestures and the controller on theirs.
    static std::atomic<bool> debug;
};

// The eye of the last refresh camera and its level, per refresh thread.
extern thread_local framework::Point3D<double> screenCoord;
extern thread_local int lastRefreshLevel;

int renderNodeLessThan(RenderNode* const& a, RenderNode* const& b);
// The frame's viewport and matrices for the map's draw, looking through `frame` in 3-D.
void loadCameraMatrices(Camera& frame);
// Draws the visible nodes of a draw list in order, less those `skip` marks; 1 when one of them
// asked for another frame.
int drawRenderNodes(const std::vector<RenderNode*>& list, framework::Projection& camera,
                    const std::vector<bool>* skip = nullptr);
// Which opaque tile pictures of a draw list draw nothing that stays on screen: wholly outside
// the view's ground rectangle (engine units), or wholly covered there by opaque tile pictures
// drawn after them.
std::vector<bool> hiddenTilePictures(const std::vector<RenderNode*>& list, double viewLeft,
                                     double viewBottom, double viewRight, double viewTop);

}  // namespace mapengine
