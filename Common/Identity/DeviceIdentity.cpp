#include "Common/Identity/DeviceIdentity.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "platform/ns/Bundle.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Error.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Text.h"
#include "platform/ns/UserDefaults.h"

namespace {

constexpr const char* kKeychainItem = "KeyChainUDID";
constexpr const char* kNoDeviceId = "nodeviceid";
constexpr const char* kUvidKey = "user.uvid";

// What a process computes once; a test "restart" forgets it.
struct ProcessIds {
    std::mutex mutex;
    std::optional<std::string> deviceId;
    std::optional<std::string> prefixedId;
    bool channelParsed = false;
    std::optional<Json::Value> channel;
    Json::Value environments{Json::objectValue};
};

ProcessIds& ids() {
    static ProcessIds* made = [] {
        auto* p = new ProcessIds;
        platform::test::Sandbox::registerReset("device identity", [p] {
            std::lock_guard<std::mutex> g(p->mutex);
            p->deviceId.reset();
            p->prefixedId.reset();
            p->channelParsed = false;
            p->channel.reset();
            p->environments = Json::Value(Json::objectValue);
        });
        return p;
    }();
    return *made;
}

std::string makeDeviceId() {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%08x", ns::digest::Random::uniform(4294967295u));
    return ns::digest::md5Hex(ns::digest::uuidString()) + tail;
}

}  // namespace

std::string UIDeviceExtension::keychainUDID() {
    ProcessIds& p = ids();
    std::lock_guard<std::mutex> g(p.mutex);
    if (p.deviceId) return *p.deviceId;
    std::string damage;
    std::string id = ns::Keychain::deviceId(&damage).value_or("");
    if (id.empty()) {
        id = makeDeviceId();
        // Requests carry the id whole: one of any length would break them.
        if (!damage.empty())
            ns::Log::warning("keychain file " + ns::Keychain::filePath() + ": its device id " +
                             damage + "; a new one is made");
        // When the keychain cannot keep it, this process still uses the new id.
        ns::Keychain::set(kKeychainItem, id);
    }
    if (id.empty()) id = kNoDeviceId;
    p.deviceId = id;
    return id;
}

std::string UIDeviceExtension::prefixedUDID() {
    {
        std::lock_guard<std::mutex> g(ids().mutex);
        if (ids().prefixedId) return *ids().prefixedId;
    }
    std::string id;
    if (std::string dv = keychainUDID(); dv != kNoDeviceId) {
        id = "dv_" + dv;
    } else if (auto mac = MACAddress()) {
        id = "mc_" + *mac;
    } else if (std::string uv = UIApplicationExtension::UVID(); !uv.empty()) {
        id = "uv_" + uv;
    } else if (auto v = venderID()) {
        id = "v_" + *v;
    } else {
        id = kNoDeviceId;
    }
    std::lock_guard<std::mutex> g(ids().mutex);
    if (!ids().prefixedId) ids().prefixedId = id;
    return *ids().prefixedId;
}

std::optional<std::string> UIDeviceExtension::MACAddress() {
    return ns::Device::current().macAddress();
}

std::optional<std::string> UIDeviceExtension::venderID() {
    auto v = ns::Device::current().vendorId;
    if (v && v->empty()) return std::nullopt;
    return v;
}

std::string UIDeviceExtension::platform() {
    return ns::Device::current().machine;
}

std::string UIApplicationExtension::UVID() {
    auto& defaults = ns::UserDefaults::standard();
    if (std::string stored = defaults.string(kUvidKey); !stored.empty()) return stored;
    const auto ms = int64_t(ns::Clock::now() * 1000.0);
    const int tail = int(ns::digest::Random::uniform(UINT32_MAX) % 999) + 100;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%" PRId64 "%d", ms, tail);
    defaults.setString(kUvidKey, buf);
    defaults.synchronize();
    return buf;
}

uint32_t UIApplicationExtension::versionCode() {
    const int64_t v = ns::Bundle::main().versionNumber();
    return v > 0 ? uint32_t(v) : 0;
}

Json::Value& UIApplicationExtension::environments() {
    return ids().environments;
}

void UIApplicationExtension::setEnvironments(Json::Value dictionary) {
    if (!dictionary.isObject())
        throw ns::Exception("NSInternalInconsistencyException",
                            "'environments' should be NSMutableDictionary");
    ids().environments = std::move(dictionary);
}

std::optional<Json::Value> NSBundleExtension::channelDictionary() {
    ProcessIds& p = ids();
    {
        std::lock_guard<std::mutex> g(p.mutex);
        if (p.channelParsed) return p.channel;
    }
    auto parsed = _parseChannelDictionary(ns::Bundle::main().path("channel", "txt"));
    std::lock_guard<std::mutex> g(p.mutex);
    if (!p.channelParsed) {
        p.channel = std::move(parsed);
        p.channelParsed = true;
    }
    return p.channel;
}

std::optional<Json::Value> NSBundleExtension::_parseChannelDictionary(
    const std::optional<std::string>& path) {
    if (!path || !ns::files::exists(*path)) return std::nullopt;
    Json::Value out(Json::objectValue);
    // The bundle's channel list: a few lines.
    constexpr uint64_t kChannelFileLimitBytes = 64u << 10;
    auto text = ns::files::readAll(*path, kChannelFileLimitBytes);
    if (!text) return out;
    size_t start = 0;
    while (start <= text->size()) {
        size_t end = text->find_first_of("\r\n", start);
        if (end == std::string::npos) end = text->size();
        const std::string line =
            ns::text::trim(std::string_view(*text).substr(start, end - start), " \t");
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos || line.find(':', colon + 1) != std::string::npos) continue;
        out[ns::text::trim(std::string_view(line).substr(0, colon), " \t")] =
            ns::text::trim(std::string_view(line).substr(colon + 1), " \t");
    }
    return out;
}

std::string QMGenerateUUID() {
    return ns::digest::uuidString();
}
