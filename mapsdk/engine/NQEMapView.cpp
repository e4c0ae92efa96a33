#include "mapsdk/engine/NQEMapView.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/EAGLView.h"
#include "mapsdk/engine/EngineBridges.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEEnvironment.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "mapsdk/engine/NQEOverlay.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ui/Window.h"

using zedor::core::AutoPtr;

namespace {

std::mutex& bundleLock() {
    static std::mutex m;
    return m;
}

// The SDK's resource bundle, held for the life of the process once found.
std::optional<ns::Bundle>& resourceBundle() {
    static std::optional<ns::Bundle> bundle;
    return bundle;
}

std::once_flag engineSetUp;

}  // namespace

void NQEMapView::setUpEngine() {
    // Outside the once: a host (or a test) that took its own environment away gets ours back,
    // and a map made after the home moved keeps its storage in the home it is made in, unless
    // the host chose the storage itself.
    NQEEnvironment::installIfAbsent();
    {
        static std::mutex lock;
        static std::string homeStorage;
        std::lock_guard<std::mutex> g(lock);
        const std::string documents = ns::paths::expandTilde(ns::paths::documents());
        const std::string now = mapengine::MapView::getStoragePath();
        if (now.empty() || now == homeStorage) mapengine::MapView::setStoragePath(documents);
        homeStorage = documents;
    }
    std::call_once(engineSetUp, [] {
        // The map data host the environment names (none unless the host installed one); the
        // application replaces it with the configured one.
        const std::string mapData =
            VodizIva::ServiceBases::serviceAddress(VodizIva::kServiceMapData);
        mapengine::MapView::setDefaultLayer(mapData + "/geometry", mapData + "/style", "0");
        {
            std::lock_guard<std::mutex> g(bundleLock());
            if (!resourceBundle()) resourceBundle() = ns::Bundle::main().bundle("VodizIva.bundle");
        }
        VodizIva::AppInfo& info = VodizIva::AppInfo::getInstance();
        info.platform = "ios";
        info.device = "phone";
        info.appName = "sdk_demo";
        if (resourceBundle())
            VodizIva::DataManager::getInstance().setResourcePath(resourceBundle()->root());
        VodizIva::DataManager::getInstance().setDensity(ui::Screen::main().scale() > 1.0 ? 0 : 2);
    });
}

bool NQEMapView::setDefaultLayerWithGeoHost(const char* geoHost, const char* styleHost,
                                            const char* layerType) {
    setUpEngine();
    return mapengine::MapView::setDefaultLayer(geoHost ? geoHost : "", styleHost ? styleHost : "",
                                               layerType ? layerType : "") != 0;
}

bool NQEMapView::setTranficLayerWithUrl(const char* url) {
    setUpEngine();
    return mapengine::MapView::setTranficLayer(url ? url : "") != 0;
}

void NQEMapView::setDebug(bool debug) {
    mapengine::MapView::setDebug(debug);
}

bool NQEMapView::isDebug() {
    return mapengine::MapView::isDebug();
}

NQEMapView::NQEMapView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<NQEMapView> NQEMapView::initWithFrame(const ui::Rect& frame) {
    setUpEngine();
    ns::Log::debug("mapview initWithFrame!");
    std::shared_ptr<NQEMapView> host(new NQEMapView(frame));
    host->setupMapView();
    return host;
}

void NQEMapView::setupMapView() {
    scale_ = ui::Screen::main().scale();
    const ui::Rect b = bounds();
    rizozuVovView()->setSize(int(b.width * scale_), int(b.height * scale_));
    mapengine::Camera* c = engine_->getCamera();
    engine_->setZoom(int((c->getZoomMax() + c->getZoomMin()) * 0.5));
    // Made now so that the gesture thread only ever reads it.
    camera();
    auto self = std::static_pointer_cast<NQEMapView>(shared_from_this());
    innerView_ = std::make_shared<EAGLView>(b);
    innerView_->setAutoresizingMask(ui::autoresizing::kFlexibleWidth |
                                    ui::autoresizing::kFlexibleHeight);
    innerView_->setMapView(self);
    innerView_->setContentScaleFactor(scale_);
    addSubview(innerView_);
    gestureRecognizer_ = NQEGestureRecognizer::initWidthMapView(self);
    gestureHost_ = innerView_;
    gestureHost_->addGestureRecognizer(gestureRecognizer_);
    innerView_->startAnimation();
}

NQEMapView::~NQEMapView() {
    if (gestureHost_ && gestureRecognizer_)
        gestureHost_->removeGestureRecognizer(gestureRecognizer_.get());
    if (innerView_) {
        innerView_->stopAnimation();
        // GL objects of the engine go with the host's context current. A map never drawn made
        // none, and loading the GL driver only to release nothing costs a tenth of a second.
        if (innerView_->hasContext()) innerView_->makeCurrent();
    }
    // The engine goes first: its threads may still reach the wrappers below until it is gone.
    engine_.reset();
    mapController_.reset();
    camera_.reset();
    pyramid_.reset();
    overlayLayer_.reset();
    gpsView_.reset();
}

mapengine::MapView* NQEMapView::rizozuVovView() {
    if (!engine_) {
        engine_ = std::make_unique<mapengine::MapView>();
        engine_->setUIDrawNotify(AutoPtr<vodiziva::engine::core::UIDrawNotify>(
            new OCUIDrawNotify(std::static_pointer_cast<NQEMapView>(shared_from_this()))));
    }
    return engine_.get();
}

NQEMapController* NQEMapView::mapController() {
    if (!mapController_) mapController_ = std::make_unique<NQEMapController>(this);
    return mapController_.get();
}

NQECamera* NQEMapView::camera() {
    if (!camera_) camera_ = std::make_unique<NQECamera>(this);
    return camera_.get();
}

NQEOverlayLayer* NQEMapView::overlayLayer() {
    if (!overlayLayer_) overlayLayer_ = std::make_shared<NQEOverlayLayer>(this);
    return overlayLayer_.get();
}

NQEGpsView* NQEMapView::gpsView() {
    if (!gpsView_) gpsView_ = std::make_unique<NQEGpsView>(this);
    return gpsView_.get();
}

NQEPyramid* NQEMapView::pyramid() {
    if (!pyramid_) pyramid_ = std::make_unique<NQEPyramid>(this);
    return pyramid_.get();
}

void NQEMapView::startAnimation() {
    if (innerView_) innerView_->startAnimation();
}

void NQEMapView::stopAnimation() {
    if (innerView_) innerView_->stopAnimation();
}

void NQEMapView::notifyDraw() {
    dirty_ = true;
    startAnimation();
}

bool NQEMapView::drawGlFrame(int, int) {
    mapengine::MapView* engine = rizozuVovView();
    if (!inited_) {
        engine->init();
        inited_ = true;
    }
    dirty_ = false;
    if (engine->draw() != 0) return true;
    if (engine->getGesture()->isTouching()) return true;
    if (!engine->getController()->isAnimating() && !dirty_) {
        stopAnimation();
        return false;
    }
    return true;
}

void NQEMapView::onTouch(int type, int touchCount, int x, int y) {
    const int px = int(x * scale_), py = int(y * scale_);
    mapengine::MapGesture* g = rizozuVovView()->getGesture();
    switch (type) {
        case 0:
            ++touchesDown_;
            g->touchDown(px, py, touchCount);
            break;
        case 1:
            g->touchMove(px, py);
            break;
        case 2:
            g->touchUp(px, py);
            break;
        default:
            break;
    }
}

bool NQEMapView::isTouching() {
    return rizozuVovView()->getGesture()->isTouching();
}

void NQEMapView::setLayer(int layerId, bool visible) {
    rizozuVovView()->setLayerVisable(layerId, visible, false);
}

bool NQEMapView::isLayerVisable(int layerId) {
    return rizozuVovView()->isLayerVisable(layerId);
}

void NQEMapView::setTrafficStyle(int style) {
    rizozuVovView()->setTrafficStyle(style);
}

void NQEMapView::setEcityInfo(const std::string* description) {
    if (description == nullptr) return;
    rizozuVovView()->setECityInfo(vodiziva::engine::core::ECityInfo(*description));
}

void NQEMapView::dumpTo(const char* path) {
    rizozuVovView()->dumpTileCache(path);
}

void NQEMapView::setGestureHost(std::shared_ptr<ui::View> host) {
    if (host == gestureHost_) return;
    if (gestureHost_) gestureHost_->removeGestureRecognizer(gestureRecognizer_.get());
    gestureHost_ = std::move(host);
    if (gestureHost_) gestureHost_->addGestureRecognizer(gestureRecognizer_);
}

void NQEMapView::fire() {
    mapengine::Camera* c = rizozuVovView()->getCamera();
    const auto old = c->getLocation();
    const auto screen = c->rayScreen(old);
    const auto back = c->rayGround(screen);
    char line[160];
    std::snprintf(line, sizeof line, "==> old(%d,%d) <=> new(%d,%d)   p(%d,%d)", int(old.x),
                  int(old.y), int(back.x), int(back.y), int(screen.x), int(screen.y));
    ns::Log::info(line);
}

void NQEMapView::setGestureListener(std::weak_ptr<NQEMapViewGestureListener> listener) {
    gestureListener_ = listener;
    rizozuVovView()->getGesture()->setListener(
        AutoPtr<mapengine::GestureListener>(new OCGestureListener(
            std::static_pointer_cast<NQEMapView>(shared_from_this()), std::move(listener))));
}

void NQEMapView::setViewportListener(std::weak_ptr<NQEMapViewportListener> listener) {
    rizozuVovView()->getController()->listener =
        AutoPtr<mapengine::MapControllerListener>(new OCMapControllerListener(
            std::static_pointer_cast<NQEMapView>(shared_from_this()), std::move(listener)));
}

void NQEMapView::setMapViewListener(std::weak_ptr<NQEMapViewListener> listener) {
    rizozuVovView()->setMapViewListener(
        AutoPtr<vodiziva::engine::core::MapViewListener>(new OCMapViewListener(
            std::static_pointer_cast<NQEMapView>(shared_from_this()), std::move(listener))));
}

void NQEMapView::setEnableScroll(bool on) {
    rizozuVovView()->getGesture()->setEnableScroll(on);
}
void NQEMapView::setEnableZoom(bool on) {
    rizozuVovView()->getGesture()->setEnableZoom(on);
}
void NQEMapView::setEnableRotateZ(bool on) {
    rizozuVovView()->getGesture()->setEnableRotateZ(on);
}
void NQEMapView::setEnableRotateX(bool on) {
    rizozuVovView()->getGesture()->setEnableRotateX(on);
}
void NQEMapView::setEnableZoomCenter(bool on) {
    rizozuVovView()->getGesture()->setEnableZoomCenter(on);
}
bool NQEMapView::enableScroll() {
    return rizozuVovView()->getGesture()->isScrollEnabled();
}
bool NQEMapView::enableZoom() {
    return rizozuVovView()->getGesture()->isZoomEnabled();
}
bool NQEMapView::enableRotateZ() {
    return rizozuVovView()->getGesture()->isRotateZEnabled();
}
bool NQEMapView::enableRotateX() {
    return rizozuVovView()->getGesture()->isRotateXEnabled();
}
bool NQEMapView::enableZoomCenter() {
    return rizozuVovView()->getGesture()->isZoomCenterEnabled();
}

void NQEMapView::setZoomCenter(ui::Point p) {
    rizozuVovView()->getGesture()->setZoomCenter(
        framework::Point3D<double>(p.x * scale_, p.y * scale_, 0));
}

ui::Point NQEMapView::zoomCenter() {
    const auto& c = rizozuVovView()->getGesture()->getZoomCenter();
    return {c.x / scale_, c.y / scale_};
}

bool NQEMapView::tapHitsLocationMarker(NQEMapPoint ground) {
    auto listener = gpsView()->clickListener();
    if (!listener || !gpsView()->intersets(ground)) return false;
    listener->mapPointDidClickAt(ground);
    return true;
}

std::shared_ptr<NQEGestureRecognizer> NQEGestureRecognizer::initWidthMapView(
    std::weak_ptr<NQEMapView> host) {
    std::shared_ptr<NQEGestureRecognizer> r(new NQEGestureRecognizer());
    r->mMapView = std::move(host);
    r->cancelsTouchesInView = false;
    r->setDelegate(r);
    return r;
}

bool NQEGestureRecognizer::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
    auto host = mMapView.lock();
    if (!host) return true;
    auto listener = host->gestureListener();
    if (!listener) return true;
    return listener->shouldReceiveTouch(touch).value_or(true);
}

void NQEGestureRecognizer::trackEvent(ui::TouchPhase phase, const ui::Touches& changed) {
    auto host = mMapView.lock();
    if (!host) return;
    // Every finger on the screen counts, also the ones that stay still.
    const int count = int(std::max(touches().size(), changed.size()));
    const int type = phase == ui::TouchPhase::kBegan ? 0 : phase == ui::TouchPhase::kMoved ? 1 : 2;
    for (const ui::Touch* t : changed) {
        if (t->phase != phase) continue;
        const ui::Point p = t->locationIn(host.get());
        host->onTouch(type, count, int(p.x), int(p.y));
    }
}
