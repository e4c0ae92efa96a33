#include "naviengine/src/guidance/NaviControl.h"

#include "naviengine/src/guidance/Player.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"

namespace norvi::map::naviengine {

Location_info_t& Location_info_t::operator=(const Location_info_t& o) {
    if (this == &o) return *this;
    x = o.x;
    y = o.y;
    speed = o.speed;
    bearing = o.bearing;
    accuracy = o.accuracy;
    matchedPoint = o.matchedPoint;
    matchedBearing = o.matchedBearing;
    cleanBearing = o.cleanBearing;
    validity = o.validity;
    segIndex = o.segIndex;
    linkAttr = o.linkAttr;
    locStatus = o.locStatus;
    curLink = o.curLink;
    spareInt = o.spareInt;
    time = o.time;
    matchDist = o.matchDist;
    cleanSpeed = o.cleanSpeed;
    return *this;
}

DeviceModel DeviceModelFromPlatform(const std::string& platform) {
    if (platform == "iPhone1,2") return kDeviceIPhone1_2;
    if (platform == "iPhone2,1") return kDeviceIPhone2_1;
    if (platform.starts_with("iPhone3")) return kDeviceIPhone3;
    if (platform.starts_with("iPhone4")) return kDeviceIPhone4;
    if (platform.starts_with("iPhone5")) return kDeviceIPhone5;
    return kDeviceOther;
}

NaviControl_t::NaviControl_t() = default;

NaviControl_t::~NaviControl_t() {
    // Owned objects go before the locks they may be guarded by.
    player.reset();
    roadNet.reset();
    model.reset();
    if (syncReady_) {
        pthread_cond_destroy(&cond);
        pthread_mutex_destroy(&ctrlMutex);
        pthread_mutex_destroy(&dataMutex);
    }
}

std::unique_ptr<NaviControl_t> NaviControl_t::allocEngineBlock(int deviceModel) {
    auto block = std::make_unique<NaviControl_t>();
    block->deviceModel = deviceModel;
    block->spareWord = 0;
    block->matchRadius = 40.0;
    block->curFix.validity = 0.0;
    pthread_mutex_init(&block->ctrlMutex, nullptr);
    pthread_mutex_init(&block->dataMutex, nullptr);
    pthread_cond_init(&block->cond, nullptr);
    block->syncReady_ = true;
    return block;
}

void NaviControl_t::copySettingsFrom(const NaviControl_t& app) {
    uuid = app.uuid;
    dataPath = app.dataPath;
    picPath = app.picPath.empty() ? "./" : app.picPath;
    yawCountThreshold = app.yawCountThreshold;
    yawDistThreshold = app.yawDistThreshold;
    // The engine's matching is tuned for 40 m whatever the application asks.
    matchRadius = 40.0;
    netSearchDist = app.netSearchDist;
    mapMatchCallback = app.mapMatchCallback;
    naviInfoCallback = app.naviInfoCallback;
    ttsCallback = app.ttsCallback;
    ttsBckgCallback = app.ttsBckgCallback;
    stateCallback = app.stateCallback;
    yawCallback = app.yawCallback;
    routeCallback = app.routeCallback;
    arrivalCallback = app.arrivalCallback;
    trafficJamSwitchCallback = app.trafficJamSwitchCallback;
    errorCallback = app.errorCallback;
    trafficGuidanceCallback = app.trafficGuidanceCallback;
    routeInfoPBCallback = app.routeInfoPBCallback;
    options = app.options;
    context = app.context;
    if (player) player->setContext(context);
}

void NaviControl_t::setNaviMode(int mode) {
    pthread_mutex_lock(&ctrlMutex);
    naviMode = mode;
    pthread_mutex_unlock(&ctrlMutex);
}

}  // namespace norvi::map::naviengine
