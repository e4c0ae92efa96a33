#include "app/Shell/ZVRouteLogUploader.h"

#include <mutex>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Util/QMDateExtensions.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"

namespace {

constexpr const char* kNoLogID = "non-exist-logid";
constexpr const char* kNoRouteID = "non-exist-routeid";

struct State {
    std::mutex mutex;
    std::optional<std::string> lastLogID = std::string(kNoLogID);
    std::optional<std::string> lastRouteID = std::string(kNoRouteID);
    ZVRouteLogUploader::Channel channel;
};

State& state() {
    static auto* s = [] {
        auto* st = new State;  // lives as long as the process
        platform::test::Sandbox::registerReset("route log uploader", [st] {
            std::lock_guard lock(st->mutex);
            st->lastLogID = std::string(kNoLogID);
            st->lastRouteID = std::string(kNoRouteID);
            st->channel = nullptr;
        });
        return st;
    }();
    return *s;
}

}  // namespace

void ZVRouteLogUploader::setChannel(Channel channel) {
    std::lock_guard lock(state().mutex);
    state().channel = std::move(channel);
}

void ZVRouteLogUploader::setLastUploadLogID(const std::optional<std::string>& id) {
    state().lastLogID = id;
}

void ZVRouteLogUploader::setLastUploadRouteID(const std::optional<std::string>& id) {
    state().lastRouteID = id;
}

std::string ZVRouteLogUploader::currentRouteLogID() {
    std::string id;
    if (auto delegate = ZuvoAppDelegate::shared())
        if (const auto& engine = delegate->naviEngine()) engine->getRouteLogID(id);
    return id;
}

std::string ZVRouteLogUploader::uploadText(const std::string& log) {
    return log + " Occur Time: " + dateToString(ns::Clock::now()) + "\n device UDID " +
           UIDeviceExtension::keychainUDID() + "\n";
}

void ZVRouteLogUploader::uploadLog(const std::string& log, const std::optional<std::string>& logID,
                                   const std::optional<std::string>& routeID) {
    // The engine is taken where the caller stands; the report itself waits on a global queue.
    std::shared_ptr<norvi::map::naviengine::NaviEngine> engine;
    if (auto delegate = ZuvoAppDelegate::shared()) engine = delegate->naviEngine();
    dispatch::globalQueue().async([log, logID, routeID, engine] {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        const bool nothingYet = s.lastLogID == std::optional<std::string>(kNoLogID) &&
                                s.lastRouteID == std::optional<std::string>(kNoRouteID);
        if (!nothingYet && logID == s.lastLogID && routeID == s.lastRouteID) return;
        setLastUploadLogID(logID);
        setLastUploadRouteID(routeID);
        const std::string text = uploadText(log);
        if (s.channel) {
            s.channel(logID.value_or(""), text);
        } else if (engine) {
            ns::Log::info("route error report: " + text);
            engine->uploadErrorStream(logID.value_or(""));
        }
    });
}
