#include "app/Guidance/ZVNavBridge.h"

#include <json/value.h>

#include <atomic>
#include <string>
#include <utility>

#include "app/Guidance/ZVNaviInfo.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Json.h"
#include "platform/ns/Notification.h"

namespace {

std::atomic<bool> gTTSPlaying{false};
std::atomic<bool> gFirstNavInfo{false};

// Every hop is asynchronous: nothing is delivered on the engine's thread, and one thread's
// notifications arrive in the order its callbacks ran.
void post(const char* name, Json::Value info = Json::Value(Json::objectValue)) {
    dispatch::mainQueue().async([name, info = std::move(info)]() mutable {
        ns::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
    });
}

// A C string as text; none for a null pointer or bytes that are not UTF-8.
std::optional<std::string> text(const char* s) {
    if (s == nullptr) return std::nullopt;
    std::string out(s);
    if (!ZVIsValidUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace

bool isTTSPlaying() {
    return gTTSPlaying.load();
}
void setIsTTSPlaying(bool playing) {
    gTTSPlaying.store(playing);
}
bool isFirstNavInfo() {
    return gFirstNavInfo.load();
}
void setIsFirstNavInfo(bool first) {
    gFirstNavInfo.store(first);
}

namespace navbridge {

Json::Value boxLocation(const ne::Location_info_t& f) {
    Json::Value v(Json::objectValue);
    v["x"] = f.x;
    v["y"] = f.y;
    v["speed"] = f.speed;
    v["bearing"] = f.bearing;
    v["accuracy"] = f.accuracy;
    v["time"] = f.time;
    v["matchedX"] = f.matchedPoint.x;
    v["matchedY"] = f.matchedPoint.y;
    v["matchedBearing"] = f.matchedBearing;
    v["locStatus"] = f.locStatus;
    v["naviSt"] = f.naviSt;
    v["mapState"] = f.mapState;
    v["guidIndex"] = f.guidIndex;
    v["distToNaviPoint"] = f.distToNaviPoint;
    return v;
}

ne::Location_info_t unboxLocation(const Json::Value& v) {
    ne::Location_info_t f;
    if (!v.isObject()) return f;
    const auto num = [&](const char* k, double fallback) {
        return v[k].isNumeric() ? v[k].asDouble() : fallback;
    };
    const auto whole = [&](const char* k, int fallback) {
        return ns::json::integerOf<int>(v[k]).value_or(fallback);
    };
    f.x = num("x", 0);
    f.y = num("y", 0);
    f.speed = num("speed", 0);
    f.bearing = num("bearing", 0);
    f.accuracy = num("accuracy", 0);
    f.time = whole("time", 0);
    f.matchedPoint = {num("matchedX", 0), num("matchedY", 0)};
    f.matchedBearing = num("matchedBearing", 0);
    f.locStatus = whole("locStatus", 0);
    f.naviSt = whole("naviSt", 1);
    f.mapState = whole("mapState", -1);
    f.guidIndex = whole("guidIndex", -1);
    f.distToNaviPoint = whole("distToNaviPoint", -1);
    return f;
}

int driveYawCallback(void*, int* result) {
    Json::Value info(Json::objectValue);
    info[kNavCallBackError] = result != nullptr ? *result : 0;
    post(kNotifyYawCallback, std::move(info));
    return 0;
}

int driveTTSCallback(void*, int type, const char* utf8) {
    switch (type) {
        case kTTSStop:
            post(kNotifyStopTTS);
            setIsTTSPlaying(false);
            return 0;
        case kTTSBusy:
            return isTTSPlaying() ? 1 : 0;
        case kTTSSpeak: {
            // Taken even when empty (or unreadable): the player then moves on to the next.
            const auto s = text(utf8);
            if (s && !s->empty()) {
                // Busy before the hop, so a query made before the main thread sees the prompt
                // already answers busy.
                setIsTTSPlaying(true);
                Json::Value info(Json::objectValue);
                info[kNavCallBackTTSText] = *s;
                post(kNotifyPlayTTS, std::move(info));
            }
            return 1;
        }
        default:
            return 0;
    }
}

int driveNaviInfoCallback(void*, ne::Location_info_t*, ne::_Nav_info_t* record) {
    if (record == nullptr) return 0;
    const ne::_Nav_info_t copy(*record);
    Json::Value info(Json::objectValue);
    info[kNavCallBackNavinfo] = ZVNaviInfo(copy).toUserInfo();
    post(kNotifyNaviInfoCallback, std::move(info));
    return 0;
}

int driveMapMatchCallback(void*, ne::Location_info_t* fix) {
    if (fix == nullptr) return 0;
    const ne::Location_info_t copy(*fix);
    // Also false for NaN: such a fix is not shown.
    if (!(copy.x >= kMinMatchedCoordinate && copy.y >= kMinMatchedCoordinate)) return 0;
    Json::Value info(Json::objectValue);
    info[kNavCallBackLocation] = boxLocation(copy);
    post(kNotifyMapMatchCallback, std::move(info));
    return 0;
}

int driveArrivalCallback(void*, void*) {
    post(kNotifyArrivalCallback);
    return 0;
}

int driveStateCallBack(void*, int state, const char* message) {
    Json::Value info(Json::objectValue);
    info[kNavCallBackState] = state;
    if (const auto s = text(message)) info[kNavCallBackStateMsg] = *s;
    post(kNotifyStateCallback, std::move(info));
    return 0;
}

int driveTrafficJamSwitchCallback(void*, int*) {
    post(kNotifyJamSwitchCallback);
    return 0;
}

int driveTrafficGuidanceCallback(void*, int jamLevel, int jamDistance) {
    Json::Value info(Json::objectValue);
    info[kNavCallBackJamDistance] = jamDistance;
    info[kNavCallBackJamlevel] = jamLevel;
    post(kNotifyJamGuidenceCallback, std::move(info));
    return 0;
}

int driveTTSBckgCallback(void* context, int type, const char* utf8, ne::_Nav_info_t record) {
    Json::Value info(Json::objectValue);
    if (const auto g = text(record.guidance.c_str())) info[kNavCallBackNotiTTSText] = *g;
    post(kNotifyTTSBgCallback, std::move(info));
    return driveTTSCallback(context, type, utf8);
}

int routeInfoPBCallback(void*, void*) {
    return 0;
}

}  // namespace navbridge
