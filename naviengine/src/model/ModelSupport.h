#pragma once

// Small pieces the route model's request and reply code shares.
#include <pthread.h>

#include <iostream>
#include <string>
#include <string_view>

#include "naviengine/src/MD5.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/pb/route.pb.h"

namespace norvi::map::naviengine::model_support {

// Holds a POSIX mutex for a scope; a null mutex is no lock (callers may pass none).
class MutexGuard {
  public:
    explicit MutexGuard(pthread_mutex_t* m) : m_(m) {
        if (m_ != nullptr) pthread_mutex_lock(m_);
    }
    explicit MutexGuard(pthread_mutex_t& m) : MutexGuard(&m) {}
    ~MutexGuard() {
        if (m_ != nullptr) pthread_mutex_unlock(m_);
    }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

  private:
    pthread_mutex_t* m_;
};

// The whole reply stream as one buffer of its exact length.
inline std::string ReadAllBytes(std::iostream& stream) {
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff length = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (length <= 0) return {};
    std::string bytes(static_cast<size_t>(length), '\0');
    stream.read(bytes.data(), length);
    bytes.resize(static_cast<size_t>(stream.gcount()));
    return bytes;
}

inline std::string Md5Hex(std::string_view bytes) {
    MD5 md5;
    md5.update(bytes.data(), bytes.size());
    return md5.toString();
}

// The fields a reply's navi point gives alike to a route's points and to a jam-avoidance offer's
// fork point; each caller fills in the rest (segment, picture, fork pair) its own way.
inline void CopyNaviPointFields(const com::norvi::proto::NaviPoint& p, NaviPoint& np) {
    np.idx = p.idx();
    np.roadLevel = p.road_level();
    np.type = p.type();
    np.name = p.name();
    np.turnTo = p.turn_to();
    np.direction = p.direction();
    np.gotoRoad = p.goto_road();
    np.gotoRoadType = p.goto_road_type();
    np.distanceToNext = p.distance_to_next();
    np.distanceToTail = p.distance_to_tail();
    np.garmin = p.garmin();
}

}  // namespace norvi::map::naviengine::model_support
