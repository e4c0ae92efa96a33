#include "app/Guidance/ZVNaviInfo.h"
#include "platform/ns/Json.h"

#include <cstdint>

namespace {

std::optional<std::string> utf8(const std::string& s) {
    if (!ZVIsValidUtf8(s)) return std::nullopt;
    return s;
}

Json::Value point(const ZVNaviInfo::Point& p) {
    Json::Value v(Json::arrayValue);
    v.append(p.x);
    v.append(p.y);
    return v;
}

ZVNaviInfo::Point readPoint(const Json::Value& v) {
    if (!v.isArray() || v.size() != 2 || !v[0].isNumeric() || !v[1].isNumeric()) return {};
    return {v[0].asDouble(), v[1].asDouble()};
}

// The members, once, for both directions.
template <typename Visit>
void eachField(ZVNaviInfo& n, Visit&& visit) {
    visit("bYawed", n.bYawed);
    visit("iCameraState", n.iCameraState);
    visit("iArrowState", n.iArrowState);
    visit("iMapState", n.iMapState);
    visit("speed", n.speed);
    visit("turnTo", n.turnTo);
    visit("type", n.type);
    visit("distToNaviPoint", n.distToNaviPoint);
    visit("distToEnd", n.distToEnd);
    visit("distToNextNaviPoint", n.distToNextNaviPoint);
    visit("roadLevel", n.roadLevel);
    visit("percent", n.percent);
    visit("speedLimit", n.speedLimit);
    visit("camSpeedLimit", n.camSpeedLimit);
    visit("timeToEnd", n.timeToEnd);
    visit("nFork", n.nFork);
    visit("idxFork", n.idxFork);
    visit("guidanceLevel", n.guidanceLevel);
    visit("iGuidOption", n.iGuidOption);
    visit("iIdxNaviPoint", n.iIdxNaviPoint);
    visit("bIsCallbacked", n.bIsCallbacked);
    visit("bIsArriveTimePlayed", n.bIsArriveTimePlayed);
    visit("guidance", n.guidance);
    visit("curRoadName", n.curRoadName);
    visit("nextRoadName", n.nextRoadName);
    visit("nextDirection", n.nextDirection);
    visit("IntersectName", n.IntersectName);
    visit("garmin", n.garmin);
    visit("picSource", n.picSource);
    visit("picType", n.picType);
    visit("cameraPoint", n.cameraPoint);
    visit("location", n.location);
    visit("turnArrowPoint", n.turnArrowPoint);
}

struct Writer {
    Json::Value& out;
    void operator()(const char* k, bool v) { out[k] = v; }
    void operator()(const char* k, int v) { out[k] = v; }
    void operator()(const char* k, float v) { out[k] = double(v); }
    void operator()(const char* k, const std::optional<std::string>& v) {
        if (v) out[k] = *v;
    }
    void operator()(const char* k, const ZVNaviInfo::Point& v) { out[k] = point(v); }
};

struct Reader {
    const Json::Value& in;
    void operator()(const char* k, bool& v) {
        if (in[k].isBool()) v = in[k].asBool();
    }
    void operator()(const char* k, int& v) {
        if (const auto n = ns::json::integerOf<int>(in[k])) v = *n;
    }
    void operator()(const char* k, float& v) {
        if (in[k].isNumeric()) v = float(in[k].asDouble());
    }
    void operator()(const char* k, std::optional<std::string>& v) {
        if (in[k].isString()) v = in[k].asString();
    }
    void operator()(const char* k, ZVNaviInfo::Point& v) { v = readPoint(in[k]); }
};

}  // namespace

bool ZVIsValidUtf8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

ZVNaviInfo::ZVNaviInfo(const norvi::map::naviengine::_Nav_info_t& r)
    : bYawed(r.bYawed),
      iCameraState(r.iCameraState),
      iArrowState(r.iArrowState),
      iMapState(r.iMapState),
      speed(r.speed),
      turnTo(r.turnTo),
      type(r.type),
      distToNaviPoint(r.distToNaviPoint),
      distToEnd(r.distToEnd),
      distToNextNaviPoint(r.distToNextNaviPoint),
      roadLevel(r.roadLevel),
      percent(r.percent),
      speedLimit(r.speedLimit),
      camSpeedLimit(r.camSpeedLimit),
      timeToEnd(r.timeToEnd),
      nFork(r.nFork),
      idxFork(r.idxFork),
      guidanceLevel(r.guidanceLevel),
      iGuidOption(r.iGuidOption),
      iIdxNaviPoint(r.iIdxNaviPoint),
      bIsCallbacked(r.bIsCallbacked),
      bIsArriveTimePlayed(r.bIsArriveTimePlayed),
      guidance(utf8(r.guidance)),
      curRoadName(utf8(r.curRoadName)),
      nextRoadName(utf8(r.nextRoadName)),
      nextDirection(utf8(r.nextDirection)),
      IntersectName(utf8(r.IntersectName)),
      garmin(utf8(r.garmin)),
      picSource(r.picSource),
      picType(r.picType),
      cameraPoint(r.cameraPoint),
      location(r.location),
      turnArrowPoint(r.turnArrowPoint) {}

Json::Value ZVNaviInfo::toUserInfo() const {
    Json::Value out(Json::objectValue);
    eachField(const_cast<ZVNaviInfo&>(*this), Writer{out});
    return out;
}

ZVNaviInfo ZVNaviInfo::fromUserInfo(const Json::Value& v) {
    ZVNaviInfo n;
    if (v.isObject()) eachField(n, Reader{v});
    return n;
}
